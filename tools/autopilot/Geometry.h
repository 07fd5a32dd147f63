#pragma once
// Oriented rectangles on the ground plane (world x and z, seen from above): the footprints the
// planner and the follower test the car against.
#include <algorithm>
#include <array>
#include <cmath>

namespace autopilot {

struct P2 {
  double x = 0, y = 0;
};
inline P2 operator+(P2 a, P2 b) { return {a.x + b.x, a.y + b.y}; }
inline P2 operator-(P2 a, P2 b) { return {a.x - b.x, a.y - b.y}; }
inline P2 operator*(P2 a, double s) { return {a.x * s, a.y * s}; }
inline double Dot(P2 a, P2 b) { return a.x * b.x + a.y * b.y; }
inline double Len(P2 a) { return std::sqrt(Dot(a, a)); }

// Centre, unit axis `u` (the rectangle's local x), half sizes along u and its left normal.
struct Rect {
  P2 c;
  P2 u{1, 0};
  double hu = 0, hv = 0;

  P2 v() const { return {-u.y, u.x}; }
  std::array<P2, 4> Corners() const {
    const P2 a = u * hu, b = v() * hv;
    return {c + a + b, c - a + b, c - a - b, c + a - b};
  }
  double Radius() const { return std::sqrt(hu * hu + hv * hv); }
  Rect Inflated(double m) const { return Rect{c, u, hu + m, hv + m}; }
};

inline Rect RectAt(P2 c, double yaw, double hu, double hv) { return Rect{c, {std::cos(yaw), std::sin(yaw)}, hu, hv}; }

// Separating axes: true when the two rectangles share any area.
inline bool Overlap(const Rect& a, const Rect& b) {
  const P2 d = b.c - a.c;
  const double r = a.Radius() + b.Radius();
  if (Dot(d, d) > r * r) return false;
  const P2 axes[4] = {a.u, a.v(), b.u, b.v()};
  for (const P2& ax : axes) {
    const double ra = a.hu * std::abs(Dot(a.u, ax)) + a.hv * std::abs(Dot(a.v(), ax));
    const double rb = b.hu * std::abs(Dot(b.u, ax)) + b.hv * std::abs(Dot(b.v(), ax));
    if (std::abs(Dot(d, ax)) > ra + rb) return false;
  }
  return true;
}

inline double PointSegment(P2 p, P2 a, P2 b) {
  const P2 ab = b - a;
  const double l2 = Dot(ab, ab);
  const double t = l2 > 0 ? std::clamp(Dot(p - a, ab) / l2, 0.0, 1.0) : 0.0;
  return Len(p - (a + ab * t));
}

// Gap between two rectangles; 0 when they touch or overlap.
inline double Distance(const Rect& a, const Rect& b) {
  if (Overlap(a, b)) return 0;
  const auto ca = a.Corners(), cb = b.Corners();
  double best = 1e18;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      best = std::min(best, PointSegment(ca[i], cb[j], cb[(j + 1) % 4]));
      best = std::min(best, PointSegment(cb[i], ca[j], ca[(j + 1) % 4]));
    }
  return best;
}

inline double WrapAngle(double a) {
  while (a > M_PI) a -= 2 * M_PI;
  while (a < -M_PI) a += 2 * M_PI;
  return a;
}

}  // namespace autopilot
