/*
 * Evaluates a Catmull-Rom spline so that equal steps of the fraction cover nearly equal distances.
 * The constructor divides each segment into chords and stores the running arc length; PointAt
 * finds the chord holding the wanted distance, solves for the parameter inside it and evaluates
 * the segment there. Both use the same speed model from ChordSpeeds, so the table and the lookup
 * agree.
 */
#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/tween/Tween.h"

namespace engine {

// The curve passes through p1 at t = 0 and p2 at t = 1; the outer points only shape the tangents.
Vec3 CatmullRomPath::PointOnCurve(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float t) {
  const float t2 = t * t, t3 = t2 * t;
  return 0.5f * ((-t3 + 2 * t2 - t) * p0 + (3 * t3 - 5 * t2 + 2) * p1 + (-3 * t3 + 4 * t2 + t) * p2 + (t3 - t2) * p3);
}

CatmullRomPath::CatmullRomPath(std::vector<Vec3> points, int samplesPerSegment)
    : points_(std::move(points)), samples_(samplesPerSegment) {
  if (samples_ < 1) {
    Debug::Log("CatmullRomPath: samples per segment " + std::to_string(samples_) + " below 1, using 10");
    samples_ = 10;
  }
  // The leading 0 makes entry k the distance at the start of chord k, so the table holds one entry
  // more than there are chords.
  cumulative_.assign(1, 0.0f);
  if (points_.size() < 2) return;
  const float step = 1.0f / static_cast<float>(samples_);
  for (size_t s = 0; s < SegmentCount(); ++s)
    for (int j = 0; j < samples_; ++j) {
      // Speeds are per unit of segment parameter, so the chord's integral is scaled by its
      // parameter width.
      length_ += step * ChordSpeeds(s, static_cast<float>(j) * step).Distance(1);
      cumulative_.push_back(length_);
    }
}

// Needs at least two points; a segment past the end is clamped to the last.
void CatmullRomPath::Controls(size_t segment, Vec3 out[4]) const {
  segment = std::min(segment, SegmentCount() - 1);
  out[1] = points_[segment];
  out[2] = points_[segment + 1];
  // The missing outer neighbours are mirrored, so the end tangents point along the first and
  // last segments.
  out[0] = segment > 0 ? points_[segment - 1] : 2.0f * out[1] - out[2];
  out[3] = segment + 2 < points_.size() ? points_[segment + 2] : 2.0f * out[2] - out[1];
}

Vec3 CatmullRomPath::PointOnSegment(size_t segment, float t) const {
  if (points_.empty()) return Vec3(0);
  if (points_.size() == 1) return points_[0];
  Vec3 p[4];
  Controls(segment, p);
  return PointOnCurve(p[0], p[1], p[2], p[3], t);
}

CatmullRomPath::ChordModel CatmullRomPath::ChordSpeeds(size_t segment, float t0) const {
  const float step = 1.0f / static_cast<float>(samples_);
  const float v0 = SpeedOnSegment(segment, t0);
  const float vm = SpeedOnSegment(segment, t0 + 0.5f * step);
  const float v1 = SpeedOnSegment(segment, t0 + step);
  // The quadratic through the three speeds; its integral over the chord is Simpson's rule.
  return ChordModel{v0, -3 * v0 + 4 * vm - v1, 2 * v0 - 4 * vm + 2 * v1};
}

// The length of the derivative of PointOnCurve, so the two sets of coefficients must change
// together.
float CatmullRomPath::SpeedOnSegment(size_t segment, float t) const {
  Vec3 p[4];
  Controls(segment, p);
  const float t2 = t * t;
  const Vec3 d = 0.5f * ((-3 * t2 + 4 * t - 1) * p[0] + (9 * t2 - 10 * t) * p[1] + (-9 * t2 + 8 * t + 1) * p[2] +
                         (3 * t2 - 2 * t) * p[3]);
  return glm::length(d);
}

Vec3 CatmullRomPath::PointAt(float fraction) const {
  if (points_.empty()) return Vec3(0);
  // Coinciding points leave no length to divide by, so the path stays at its first point.
  if (points_.size() == 1 || !(length_ > kNoLength)) return points_[0];
  const float d = std::clamp(fraction, 0.0f, 1.0f) * length_;
  // With distances 0, 2, 5 and d = 3 this finds index 2: the chord from 2 to 5, a third of the way
  // in. At the full length the search runs off the end, hence the clamp.
  size_t i = static_cast<size_t>(std::upper_bound(cumulative_.begin(), cumulative_.end(), d) - cumulative_.begin());
  i = std::clamp<size_t>(i, 1, cumulative_.size() - 1);
  const float a = cumulative_[i - 1], b = cumulative_[i];
  const float within = b > a ? std::clamp((d - a) / (b - a), 0.0f, 1.0f) : 0.0f;
  const size_t chord = i - 1;  // counted from the start of the path
  const size_t segment = std::min(chord / static_cast<size_t>(samples_), SegmentCount() - 1);
  const float step = 1.0f / static_cast<float>(samples_);
  // With 10 samples, chord 23 is in segment 2 and starts at parameter 0.3.
  const float t0 = static_cast<float>(chord - segment * samples_) * step;
  // Within a chord the curve's speed changes too (a long segment that bends): find the parameter
  // at which the modelled distance reaches the wanted share of the chord.
  const ChordModel m = ChordSpeeds(segment, t0);
  const float total = m.Distance(1);
  float x = within;
  if (total > 0)
    for (int k = 0; k < 4; ++k) {
      // Newton's method, starting from the share that would be exact at constant speed. Near-zero
      // speed ends it early, as the division would blow up.
      const float v = m.Speed(x);
      if (v <= 1e-6f) break;
      x = std::clamp(x - (m.Distance(x) - within * total) / v, 0.0f, 1.0f);
    }
  return PointOnSegment(segment, std::clamp(t0 + x * step, 0.0f, 1.0f));
}

}  // namespace engine
