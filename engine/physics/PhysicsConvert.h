#pragma once
// Conversions between our glm types and Bullet's, and small transform helpers (physics only).
#include <btBulletDynamicsCommon.h>

#include <cmath>

#include "engine/Math.h"
#include "engine/Node.h"

namespace engine::physics {

inline btVector3 ToBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 ToVec3(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat ToQuat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform MakeTransform(const Vec3& p, const Quat& q) { return btTransform(ToBt(q), ToBt(p)); }

inline bool Finite(float v) { return std::isfinite(v); }
inline bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool Finite(const Quat& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
bool Finite(const Mat4& m);

// A matrix split into position, rotation and (signed) scale; shear is dropped.
struct Frame {
  Vec3 position{0};
  Quat rotation{1, 0, 0, 0};
  Vec3 scale{1};
};
Frame Decompose(const Mat4& m);

// The frame of `n` relative to the unscaled frame of its ancestor `body`: the body node's scale
// times the local transforms on the way down. Built from local values only, so it stays bitwise
// the same while they do, wherever the body moves.
Mat4 BodyLocalMatrix(const Node* n, const Node* body);

inline btTransform FrameTransform(const Frame& f) { return MakeTransform(f.position, f.rotation); }

inline bool SameTransform(const btTransform& a, const btTransform& b) {
  return a.getOrigin() == b.getOrigin() && a.getBasis()[0] == b.getBasis()[0] && a.getBasis()[1] == b.getBasis()[1] &&
         a.getBasis()[2] == b.getBasis()[2];
}

}  // namespace engine::physics
