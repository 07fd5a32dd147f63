// Ray queries against the world (game code and the wheels).
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

#include "engine/Layers.h"
#include "engine/physics/PhysicsConvert.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine::physics {

// ---- queries

namespace {
// Bullet's ray tests against convex shapes are iterative and leave millimetres of noise in the
// distance and the normal; boxes and spheres (the ground, walls and kerbs) get an exact answer.
bool ExactRayHit(const btCollisionShape* shape, const btTransform& t, const btVector3& from, const btVector3& to,
                 btScalar& fraction, btVector3& normal) {
  const btTransform inv = t.inverse();
  const btVector3 o = inv * from;
  const btVector3 d = inv.getBasis() * (to - from);
  if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
    const btVector3 h = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
    btScalar enter = -BT_LARGE_FLOAT, exit = BT_LARGE_FLOAT;
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
      if (std::fabs(d[i]) < 1e-12f) {
        if (o[i] < -h[i] || o[i] > h[i]) return false;
        continue;
      }
      btScalar t0 = (-h[i] - o[i]) / d[i], t1 = (h[i] - o[i]) / d[i];
      if (t0 > t1) std::swap(t0, t1);
      if (t0 > enter) {
        enter = t0;
        axis = i;
      }
      exit = std::min(exit, t1);
    }
    if (axis < 0 || enter > exit || enter < 0 || enter > 1) return false;
    btVector3 n(0, 0, 0);
    n[axis] = d[axis] > 0 ? -1 : 1;
    fraction = enter;
    normal = t.getBasis() * n;
    return true;
  }
  if (shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
    const btScalar r = static_cast<const btSphereShape*>(shape)->getRadius();
    const btScalar a = d.dot(d), b = o.dot(d), c = o.dot(o) - r * r;
    const btScalar disc = b * b - a * c;
    if (a <= 0 || disc < 0) return false;
    const btScalar hit = (-b - std::sqrt(disc)) / a;
    if (hit < 0 || hit > 1) return false;
    fraction = hit;
    normal = t.getBasis() * (o + d * hit).normalized();
    return true;
  }
  return false;
}

struct RayCallback : btCollisionWorld::RayResultCallback {
  unsigned mask = ~0u;
  bool hitTriggers = false;
  const BodyState* exclude = nullptr;
  int queryLayer = -1;
  ColliderState* hit = nullptr;
  btVector3 normal{0, 0, 0};
  btVector3 from{0, 0, 0}, to{0, 0, 0};

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const ObjectRec* rec = RecOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
    if (!rec || (exclude && rec->body == exclude)) return false;
    if (rec->trigger && !hitTriggers) return false;
    return (rec->layerBits & mask) != 0;
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const ObjectRec* rec = RecOf(r.m_collisionObject);
    if (!rec) return m_closestHitFraction;
    const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderState* cs = rec->Resolve(index);
    if (!cs || !(Layers::Mask(cs->layer) & mask) || (cs->trigger && !hitTriggers)) return m_closestHitFraction;
    if (queryLayer >= 0 && !Layers::Collides(queryLayer, cs->layer)) return m_closestHitFraction;
    btScalar fraction = r.m_hitFraction;
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                     : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (cs->shape) {
      btTransform t = r.m_collisionObject->getWorldTransform();
      const auto* compound = r.m_collisionObject->getCollisionShape();
      if (compound->isCompound() && index >= 0 && index < static_cast<const btCompoundShape*>(compound)->getNumChildShapes())
        t = t * static_cast<const btCompoundShape*>(compound)->getChildTransform(index);
      btScalar exact;
      btVector3 exactNormal;
      if (ExactRayHit(cs->shape.get(), t, from, to, exact, exactNormal)) {
        fraction = exact;
        n = exactNormal;
      }
    }
    if (fraction > m_closestHitFraction) return m_closestHitFraction;
    m_closestHitFraction = fraction;
    m_collisionObject = r.m_collisionObject;
    hit = cs;
    normal = n;
    return fraction;
  }
};
}  // namespace

bool World::Raycast(const Vec3& origin, const Vec3& dir, float maxDistance, unsigned layerMask, bool hitTriggers,
                    RaycastHit& out, const BodyState* exclude, int queryLayer) {
  if (!Finite(origin) || !Finite(dir) || std::isnan(maxDistance) || maxDistance < 0) return false;
  const float len = glm::length(dir);
  if (!(len > 1e-12f)) return false;
  Sync();
  const Vec3 d = dir / len;
  const float dist = std::min(maxDistance, 1e6f);
  const btVector3 from = ToBt(origin), to = ToBt(origin + d * dist);
  RayCallback cb;
  // The default convex ray test is off by up to the shape margin; wheels stand on these hits.
  cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  cb.mask = layerMask;
  cb.hitTriggers = hitTriggers;
  cb.exclude = exclude;
  cb.queryLayer = queryLayer;
  cb.from = from;
  cb.to = to;
  world_->rayTest(from, to, cb);
  if (!cb.hit) return false;
  out.distance = cb.m_closestHitFraction * dist;
  out.point = origin + d * out.distance;
  out.normal = glm::normalize(ToVec3(cb.normal));
  out.collider = cb.hit->collider;
  return true;
}

}  // namespace engine::physics
