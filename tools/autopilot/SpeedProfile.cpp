#include "tools/autopilot/SpeedProfile.h"

#include <algorithm>
#include <cmath>

namespace autopilot {

namespace {
constexpr double kSettle = 1.5;  // metres of straight after an arc before the car speeds up
constexpr size_t kGapStride = 5;  // points between two gap measurements (0.2 m)
}  // namespace

std::vector<double> SpeedProfile(const Piece& piece, double turningRadius, const SpeedLimits& lim, const GapAt& gap) {
  const auto& pts = piece.points;
  const size_t n = pts.size();
  std::vector<double> v(n, 0.0);
  if (n == 0) return v;
  const double top = piece.dir < 0 ? std::min(lim.straight, lim.reverse) : lim.straight;
  const double onArc = piece.dir < 0 ? std::min(lim.arc, lim.reverseArc) : lim.arc;
  // A point is on an arc when the heading turns there at more than half the planner's full lock.
  const double turning = 0.5 / std::max(0.5, turningRadius);
  double lastArc = -1e9;  // where the path last turned
  for (size_t k = 0; k < n; ++k) {
    const size_t j = std::min(n - 1, k + 1), i = j > 0 ? j - 1 : 0;
    const double ds = pts[j].s - pts[i].s;
    const bool arc = ds > 1e-9 && std::abs(WrapAngle(pts[j].yaw - pts[i].yaw)) / ds > turning;
    if (arc) lastArc = pts[k].s;
    v[k] = arc || pts[k].s - lastArc < kSettle ? onArc : top;
  }
  if (gap) {
    const double near = piece.dir < 0 ? lim.reverseNearBase : lim.nearBase;
    // Each measurement holds for the points on either side of it.
    for (size_t k = 0; k < n; k += kGapStride) {
      const double cap = near + lim.nearGain * gap(Pose{pts[k].x, pts[k].y, pts[k].yaw});
      for (size_t j = k >= kGapStride ? k - kGapStride : 0; j < std::min(n, k + kGapStride); ++j) v[j] = std::min(v[j], cap);
    }
  }
  // Brake in time: for each arc ahead and for the end of the stretch.
  v[n - 1] = std::min(v[n - 1], lim.end);
  for (size_t k = n - 1; k-- > 0;) {
    const double ds = std::max(0.0, pts[k + 1].s - pts[k].s);
    v[k] = std::min(v[k], std::sqrt(v[k + 1] * v[k + 1] + 2 * lim.brake * ds));
  }
  return v;
}

double DriveTime(const Plan& plan, double turningRadius, const SpeedLimits& lim, double perChange, const GapAt& gap) {
  double t = perChange * plan.directionChanges;
  for (const Piece& piece : plan.pieces) {
    const std::vector<double> cap = SpeedProfile(piece, turningRadius, lim, gap);
    double speed = 0;
    for (size_t k = 0; k + 1 < piece.points.size(); ++k) {
      const double ds = std::max(0.0, piece.points[k + 1].s - piece.points[k].s);
      const double next = std::min(cap[k + 1], std::sqrt(speed * speed + 2 * lim.accel * ds));
      // The creep the car never drops below while it drives.
      t += ds / std::max(0.3, (speed + next) / 2);
      speed = next;
    }
  }
  return t;
}

}  // namespace autopilot
