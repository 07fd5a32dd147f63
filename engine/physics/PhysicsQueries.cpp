// Ray queries against the world (game code and the wheels).
#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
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
  // The ray goes into the shape's own frame, where a box is aligned with the axes and a sphere
  // sits at the origin. The transform is rigid, so the fraction found there holds in the world
  // too.
  const btTransform inv = t.inverse();
  const btVector3 o = inv * from;
  const btVector3 d = inv.getBasis() * (to - from);
  if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
    const btVector3 h = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
    // The ray is inside the box between the latest entry and the earliest exit over the three
    // pairs of faces. With h = 1, o.y = 5 and d.y = -10, the y faces are crossed at 0.4 and 0.6,
    // so the hit is at 0.4 with axis 1.
    btScalar enter = -BT_LARGE_FLOAT, exit = BT_LARGE_FLOAT;
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
      // A ray parallel to a pair of faces never crosses them: it misses if it starts outside them,
      // and otherwise this axis sets no limit. Dividing by d[i] would blow up here.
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
    // A negative enter means the ray starts inside the box or has it behind, and neither counts as
    // a hit. axis stays -1 when the ray has no length on any axis.
    if (axis < 0 || enter > exit || enter < 0 || enter > 1) return false;
    btVector3 n(0, 0, 0);
    // The normal points against the ray: going down in y, the top face is hit and n is (0, 1, 0).
    n[axis] = d[axis] > 0 ? -1 : 1;
    fraction = enter;
    normal = t.getBasis() * n;
    return true;
  }
  if (shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
    const btScalar r = static_cast<const btSphereShape*>(shape)->getRadius();
    const btScalar a = d.dot(d), b = o.dot(d), c = o.dot(o) - r * r;
    // Quadratic for |o + d * s| = r with half of the middle term. For r = 1, o.y = 5 and d.y =
    // -10: a = 100, b = -50, c = 24, disc = 100, and the nearer root is (50 - 10) / 100 = 0.4.
    const btScalar disc = b * b - a * c;
    if (a <= 0 || disc < 0) return false;
    const btScalar hit = (-b - std::sqrt(disc)) / a;
    // A start inside the sphere makes the nearer root negative and gives no hit, as for the box.
    if (hit < 0 || hit > 1) return false;
    fraction = hit;
    normal = t.getBasis() * (o + d * hit).normalized();
    return true;
  }
  return false;
}

// Keeps the nearest hit that passes the filters. needsCollision screens whole objects before their
// shapes are tested, and addSingleResult screens the one collider that was hit. Returning
// m_closestHitFraction unchanged turns a hit down and leaves the search range as it was.
struct RayCallback : btCollisionWorld::RayResultCallback {
  unsigned mask = ~0u;
  bool hitTriggers = false;
  const BodyState* exclude = nullptr;
  int queryLayer = -1;
  ColliderState* hit = nullptr;
  btVector3 normal{0, 0, 0};
  btVector3 from{0, 0, 0}, to{0, 0, 0};
  bool exactGiven = false;  // the result being added is already the exact one

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const ObjectRec* rec = RecOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
    // exclude is tested for null first, because static objects have a null body and would
    // otherwise all match it.
    if (!rec || (exclude && rec->body == exclude)) return false;
    if (rec->trigger && !hitTriggers) return false;
    // An object may hold colliders of several layers, so passing here only says that one of them
    // may count.
    return (rec->layerBits & mask) != 0;
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const ObjectRec* rec = RecOf(r.m_collisionObject);
    if (!rec) return m_closestHitFraction;
    // For a compound this is the child's index. An object with a single collider resolves to it
    // whatever the index is.
    const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderState* cs = rec->Resolve(index);
    if (!cs || !(Layers::Mask(cs->layer) & mask) || (cs->trigger && !hitTriggers)) return m_closestHitFraction;
    // A negative queryLayer switches this test off. Otherwise the ray obeys the layer matrix as if
    // it were a collider on that layer.
    if (queryLayer >= 0 && !Layers::Collides(queryLayer, cs->layer)) return m_closestHitFraction;
    btScalar fraction = r.m_hitFraction;
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                     : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (cs->shape && !exactGiven) {
      // ExactRayHit needs the frame of the shape itself, so a compound's child adds its own
      // transform to the object's.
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
    // The exact fraction can lie beyond the nearest hit so far even when Bullet's rough one did
    // not, so it is compared again. On a tie the later hit wins.
    if (fraction > m_closestHitFraction) return m_closestHitFraction;
    m_closestHitFraction = fraction;
    m_collisionObject = r.m_collisionObject;
    hit = cs;
    normal = n;
    return fraction;
  }
};
bool HasExactHit(const btCollisionShape* shape) {
  return shape->getShapeType() == BOX_SHAPE_PROXYTYPE || shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE;
}

// Hands the callback a child's hit with the child's index, as Bullet does for compounds.
struct ChildResult : btCollisionWorld::RayResultCallback {
  RayCallback& user;
  int child;
  // Starting from the user's nearest hit lets Bullet skip whatever lies behind it.
  ChildResult(RayCallback& u, int i) : user(u), child(i) { m_closestHitFraction = u.m_closestHitFraction; }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    btCollisionWorld::LocalShapeInfo info{-1, child};
    btCollisionWorld::LocalShapeInfo* given = r.m_localShapeInfo;
    // info lives on this stack frame, so the old pointer goes back into r before the function
    // returns. Shape info that Bullet already supplied is left in place.
    if (!given) r.m_localShapeInfo = &info;
    m_closestHitFraction = user.addSingleResult(r, normalInWorldSpace);
    r.m_localShapeInfo = given;
    return m_closestHitFraction;
  }
};

// The world's ray test with one query per shape: boxes and spheres (the ground, walls, kerbs and
// parked cars, alone or in a compound) answered exactly at once, any other shape through Bullet.
struct ExactRayTest : btBroadphaseRayCallback {
  RayCallback& cb;
  btTransform fromT, toT;
  explicit ExactRayTest(RayCallback& c) : cb(c) {
    fromT.setIdentity();
    fromT.setOrigin(c.from);
    toT.setIdentity();
    toT.setOrigin(c.to);
    // As Bullet's own world ray test sets up its broadphase walk.
    btVector3 dir = (c.to - c.from).normalized();
    // An axis along which the ray does not move gets a huge inverse in place of a division by
    // zero.
    for (int i = 0; i < 3; ++i) m_rayDirectionInverse[i] = dir[i] == 0 ? BT_LARGE_FLOAT : 1 / dir[i];
    m_signs[0] = m_rayDirectionInverse[0] < 0;
    m_signs[1] = m_rayDirectionInverse[1] < 0;
    m_signs[2] = m_rayDirectionInverse[2] < 0;
    // dir has unit length, so this is the ray's length. The broadphase walk measures distance,
    // whereas hits are fractions from 0 to 1.
    m_lambda_max = dir.dot(c.to - c.from);
  }

  // The hit still goes through addSingleResult, so the layer and trigger filters apply to it.
  // exactGiven only stops that method from computing the same hit twice. A child of -1 stands for
  // an object that is no compound.
  void Exact(const btCollisionObject* obj, const btCollisionShape* shape, const btTransform& t, int child) {
    btScalar fraction;
    btVector3 normal;
    if (!ExactRayHit(shape, t, cb.from, cb.to, fraction, normal) || fraction > cb.m_closestHitFraction) return;
    btCollisionWorld::LocalShapeInfo info{-1, child};
    btCollisionWorld::LocalRayResult r(obj, child >= 0 ? &info : nullptr, normal, fraction);
    cb.exactGiven = true;
    cb.addSingleResult(r, true);
    cb.exactGiven = false;
  }

  void Child(const btCollisionObject* obj, const btCompoundShape* compound, int i) {
    const btCollisionShape* shape = compound->getChildShape(i);
    const btTransform t = obj->getWorldTransform() * compound->getChildTransform(i);
    if (HasExactHit(shape)) return Exact(obj, shape, t, i);
    // wrap refers to t without copying it, so t has to live until the ray test returns.
    btCollisionObjectWrapper wrap(nullptr, shape, obj, t, -1, i);
    ChildResult forward(cb, i);
    btCollisionWorld::rayTestSingleInternal(fromT, toT, &wrap, forward);
  }

  bool process(const btBroadphaseProxy* proxy) override {
    // Nothing can be nearer than a hit at fraction 0, so the remaining objects are passed over.
    if (cb.m_closestHitFraction == btScalar(0)) return false;
    auto* obj = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (!cb.needsCollision(obj->getBroadphaseHandle())) return true;
    const btCollisionShape* shape = obj->getCollisionShape();
    if (HasExactHit(shape)) {
      Exact(obj, shape, obj->getWorldTransform(), -1);
    } else if (shape->isCompound()) {
      const auto* compound = static_cast<const btCompoundShape*>(shape);
      // The compound's tree yields only the children whose bounds the ray crosses. It is built in
      // the object's own space, so both ray ends are taken there first. Child still gets world
      // coordinates through cb.
      if (const btDbvt* tree = compound->getDynamicAabbTree()) {
        struct Leaves : btDbvt::ICollide {
          ExactRayTest* test;
          const btCollisionObject* obj;
          const btCompoundShape* compound;
          void Process(const btDbvtNode* leaf) override { test->Child(obj, compound, leaf->dataAsInt); }
        } leaves;
        leaves.test = this;
        leaves.obj = obj;
        leaves.compound = compound;
        const btTransform inv = obj->getWorldTransform().inverse();
        btDbvt::rayTest(tree->m_root, inv * cb.from, inv * cb.to, leaves);
      } else {
        for (int i = 0; i < compound->getNumChildShapes(); ++i) Child(obj, compound, i);
      }
    } else {
      btCollisionWorld::rayTestSingle(fromT, toT, obj, shape, obj->getWorldTransform(), cb);
    }
    return true;
  }
};
}  // namespace

bool World::Raycast(const Vec3& origin, const Vec3& dir, float maxDistance, unsigned layerMask, bool hitTriggers,
                    RaycastHit& out, const BodyState* exclude, int queryLayer) {
  // An infinite maxDistance is allowed and cut to 1e6 below, while NaN and negative lengths are
  // refused. On each false return out stays untouched.
  if (!Finite(origin) || !Finite(dir) || std::isnan(maxDistance) || maxDistance < 0) return false;
  const float len = glm::length(dir);
  // Written as a negated comparison so that a NaN length fails too. dir need not have unit length,
  // since it is divided by len.
  if (!(len > 1e-12f)) return false;
  // Takes in scene changes made since the last step, so the ray sees colliders where their nodes
  // are now.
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
  ExactRayTest test(cb);
  world_->getBroadphase()->rayTest(from, to, test);
  if (!cb.hit) return false;
  // The fraction is of the shortened ray: 0.25 of a dist of 20 is 5 units from the origin.
  out.distance = cb.m_closestHitFraction * dist;
  out.point = origin + d * out.distance;
  out.normal = glm::normalize(ToVec3(cb.normal));
  out.collider = cb.hit->collider;
  return true;
}

}  // namespace engine::physics
