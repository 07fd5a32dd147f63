/*
 * Converts Euler degrees to quaternions and back, wraps angles into one turn and builds transform
 * matrices. QuatToEuler reads its angles from matrix cells, so its formulas hold only for the axis
 * order that EulerToQuat multiplies in.
 */
#include "engine/Math.h"

#include <cmath>

namespace engine {

Quat EulerToQuat(const Vec3& d) {
  const Vec3 r = glm::radians(d);
  const Quat qx = glm::angleAxis(r.x, Vec3(1, 0, 0));
  const Quat qy = glm::angleAxis(r.y, Vec3(0, 1, 0));
  const Quat qz = glm::angleAxis(r.z, Vec3(0, 0, 1));
  return qy * qx * qz;
}

float Repeat360(float a) {
  float r = std::fmod(a, 360.0f);
  if (r < 0) r += 360.0f;
  // A tiny negative remainder plus 360 can round to exactly 360.0f, which this turns into 0.
  if (r >= 360.0f) r -= 360.0f;
  return r == 0.0f ? 0.0f : r;  // no "-0"
}

Vec3 QuatToEuler(const Quat& qIn) {
  const Quat q = glm::normalize(qIn);
  // Matrix of Ry*Rx*Rz; m[col][row] in glm.
  const glm::mat3 m = glm::mat3_cast(q);
  // Row 1, column 2 holds -sin(x).
  const float sx = -m[2][1];
  float x, y, z;
  if (std::fabs(sx) < 0.9999999f) {
    x = std::asin(sx);
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Gimbal lock: fold z into y.
    x = sx > 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0;
  }
  return Vec3(Repeat360(glm::degrees(x)), Repeat360(glm::degrees(y)), Repeat360(glm::degrees(z)));
}

Mat4 TRS(const Vec3& p, const Quat& r, const Vec3& s) {
  Mat4 m = glm::mat4_cast(r);
  // Scaling the columns gives rotation times scale, so a point is scaled first, then rotated, then
  // moved.
  m[0] *= s.x;
  m[1] *= s.y;
  m[2] *= s.z;
  m[3] = Vec4(p, 1.0f);
  return m;
}

bool IsFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace engine
