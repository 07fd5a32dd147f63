/*
 * Keeps a Bullet world matched to the scene's colliders and rigidbodies and steps it. Registration
 * only records a component; Sync later compares the records with components and nodes and rebuilds
 * what differs. Its order matters: layer matrix, bodies, colliders, body shapes, body poses and
 * last the static batches, because each stage sets flags such as rebuild and ownersDirty_ that
 * later ones act on. Step runs Sync, handles pending input and wheels, simulates, writes results
 * back and then dispatches hooks. colliders_ and sweep_ run in parallel and must change together.
 */
#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/Layers.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/physics/PhysicsConvert.h"

namespace engine::physics {

// ---- helpers

bool Finite(const Mat4& m) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (!std::isfinite(m[c][r])) return false;
  return true;
}

// The column lengths are the scale and what remains is the rotation. Columns (0, 2, 0), (-3, 0, 0)
// and (0, 0, 1) give scale (2, 3, 1) and a quarter turn about z.
Frame Decompose(const Mat4& m) {
  Frame f;
  Vec3 c0(m[0]), c1(m[1]), c2(m[2]);
  f.scale = Vec3(glm::length(c0), glm::length(c1), glm::length(c2));
  f.position = Vec3(m[3]);
  // A column of no length has no direction, so the rotation keeps its default. PlaceCollider turns
  // such a scale down afterwards.
  if (f.scale.x <= 0 || f.scale.y <= 0 || f.scale.z <= 0) return f;
  glm::mat3 r(c0 / f.scale.x, c1 / f.scale.y, c2 / f.scale.z);
  // A quaternion can't hold a mirror image, so the sign goes into scale.x whichever axis was
  // mirrored. A scale of (1, -1, 1) comes out as (-1, 1, 1) with half a turn about z.
  if (glm::determinant(r) < 0) {
    f.scale.x = -f.scale.x;
    r[0] = -r[0];
  }
  // Re-orthonormalise so a sheared parent still gives a valid rotation.
  r[0] = glm::normalize(r[0]);
  r[1] = glm::normalize(r[1] - r[0] * glm::dot(r[0], r[1]));
  r[2] = glm::cross(r[0], r[1]);
  f.rotation = glm::normalize(glm::quat_cast(r));
  return f;
}

// Gives n's frame relative to the body's position and rotation. The body's own scale goes in front
// because a rigid body has none: a child at (1, 0, 0) under a body scaled by 2 sits at (2, 0, 0).
// When n is the body itself, only that scale remains.
Mat4 BodyLocalMatrix(const Node* n, const Node* body) {
  Mat4 m(1);
  for (const Node* p = n; p && p != body; p = p->parent())
    m = TRS(p->localPosition(), p->localRotation(), p->localScale()) * m;
  return glm::scale(Mat4(1), body->lossyScale()) * m;
}

namespace {

// Sizes and radii up to this count as degenerate, both as set on the component and after the
// node's scale.
constexpr float kMinExtent = 1e-4f;

// Whether any layer of one set collides with any layer of the other (read fresh: the matrix may
// change at run time).
bool LayersMeet(unsigned a, unsigned b) {
  // One colliding pair of layers is enough to let two objects through. Sets {0, 2} and {1} test 0
  // with 1 and 2 with 1; ChildPairAllowed then sorts out the single children.
  for (int i = 0; a >> i; ++i) {
    if (!((a >> i) & 1u)) continue;
    for (int k = 0; b >> k; ++k)
      if (((b >> k) & 1u) && Layers::Collides(i, k)) return true;
  }
  return false;
}


bool KindsMeet(const ObjectRec& a, const ObjectRec& b) {
  // Static objects have a null body, so the null test keeps two of them from passing for parts of
  // one body.
  if (a.body && a.body == b.body) return false;
  if (a.kind == Kind::Dynamic || b.kind == Kind::Dynamic) return true;
  // Without a moving dynamic side only triggers report, and only when one side has a body.
  if (!a.trigger && !b.trigger) return false;
  // A static trigger meets a kinematic body, but two static triggers never report each other.
  return a.kind == Kind::Kinematic || b.kind == Kind::Kinematic;
}

struct PairFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    const ObjectRec* a = RecOf(static_cast<btCollisionObject*>(p0->m_clientObject));
    const ObjectRec* b = RecOf(static_cast<btCollisionObject*>(p1->m_clientObject));
    // An object without a record pairs with nothing, so the user pointer has to be set before the
    // object enters the world.
    if (!a || !b || !KindsMeet(*a, *b)) return false;
    return LayersMeet(a->layerBits, b->layerBits);
  }
};

// Child shapes of compounds carry their collider's record: pairs of children are filtered by the
// layer matrix, since a body's colliders may sit on different layers.
bool ChildPairAllowed(const btCollisionShape* s0, const btCollisionShape* s1) {
  const auto* c0 = static_cast<const ColliderState*>(s0->getUserPointer());
  const auto* c1 = static_cast<const ColliderState*>(s1->getUserPointer());
  // A shape whose user pointer is null has no collider to ask, so the pair is left to the object
  // filter.
  if (!c0 || !c1) return true;
  return Layers::Collides(c0->layer, c1->layer);
}

std::string Describe3(const Vec3& v) {
  // Three floats printed with %g take at most 12 characters each and the punctuation 6, so 42
  // characters and the end mark fit easily.
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%g, %g, %g)", static_cast<double>(v.x), static_cast<double>(v.y),
                static_cast<double>(v.z));
  return buf;
}

// Returns the first fault found, or an empty string for a usable wheel. Finiteness is tested first
// because comparisons with NaN are false and would let it through the range tests. In the friction
// curves only extremumSlip has to be above zero; the other values may be zero.
std::string WheelProblem(const WheelCollider& w) {
  auto curveOk = [](const WheelFrictionCurve& c) {
    return Finite(c.extremumSlip) && Finite(c.extremumValue) && Finite(c.asymptoteSlip) && Finite(c.asymptoteValue) &&
           Finite(c.stiffness) && c.extremumSlip > 0 && c.asymptoteSlip >= 0 && c.extremumValue >= 0 &&
           c.asymptoteValue >= 0 && c.stiffness >= 0;
  };
  if (!Finite(w.mass) || !Finite(w.radius) || !Finite(w.wheelDampingRate) || !Finite(w.suspensionDistance) ||
      !Finite(w.center) || !Finite(w.suspensionSpring.spring) || !Finite(w.suspensionSpring.damper) ||
      !Finite(w.suspensionSpring.targetPosition))
    return "a setting is not a finite number";
  if (w.radius <= kMinExtent) return "radius must be above zero";
  if (w.mass <= 0) return "mass must be above zero";
  if (w.suspensionDistance < 0) return "suspensionDistance must not be negative";
  if (w.wheelDampingRate < 0 || w.suspensionSpring.spring < 0 || w.suspensionSpring.damper < 0)
    return "spring, damper and wheelDampingRate must not be negative";
  if (w.suspensionSpring.targetPosition < 0 || w.suspensionSpring.targetPosition > 1)
    return "targetPosition must be within 0..1";
  if (!curveOk(w.forwardFriction) || !curveOk(w.sidewaysFriction)) return "a friction curve is invalid";
  return {};
}

// Looks at the settings alone, before any node scale. A size of 0.01 passes here and can still be
// refused by BuildShape under a scale of 0.005. Wheels pass because PlaceCollider has already put
// them through WheelProblem.
std::string ShapeProblem(const ColliderShapeDesc& d) {
  if (!Finite(d.center)) return "center is not finite";
  switch (d.type) {
    case ColliderShapeDesc::Type::Box:
      if (!Finite(d.size)) return "size is not finite";
      if (d.size.x <= kMinExtent || d.size.y <= kMinExtent || d.size.z <= kMinExtent)
        return "degenerate size " + Describe3(d.size);
      return {};
    case ColliderShapeDesc::Type::Sphere:
      if (!Finite(d.radius)) return "radius is not finite";
      if (d.radius <= kMinExtent) return "degenerate radius";
      return {};
    case ColliderShapeDesc::Type::Mesh:
      if (d.mesh.empty()) return "no mesh given";
      return {};
    case ColliderShapeDesc::Type::Wheel:
      return {};
  }
  return {};
}


}  // namespace

ColliderState* ObjectRec::Resolve(int childIndex) const {
  // An object of one collider ignores the index, which may be -1 or the number of a triangle.
  // Batches and bodies look it up in children, and an index out of range gives null.
  if (single) return single;
  if (children && childIndex >= 0 && static_cast<size_t>(childIndex) < children->size()) return (*children)[childIndex];
  return nullptr;
}

// ---- world lifetime

constexpr int kManifoldPool = 256;
constexpr int kAlgorithmPool = 256;

World& World::Get() {
  // Never destroyed: at exit the scene may already be gone, and Bullet would walk freed objects.
  static World* w = new World();
  return *w;
}

World::World() = default;

void World::CreateBullet() {
  // Bullet's default pools hold 4096 contact manifolds and 4096 pair algorithms (4.4 MB, all of
  // it touched at construction). A stage needs a few dozen at its busiest; past the
  // pool Bullet takes more from the heap, so a crowded scene still works.
  btDefaultCollisionConstructionInfo pools;
  pools.m_defaultMaxPersistentManifoldPoolSize = kManifoldPool;
  pools.m_defaultMaxCollisionAlgorithmPoolSize = kAlgorithmPool;
  config_ = std::make_unique<btDefaultCollisionConfiguration>(pools);
  dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
  broadphase_ = std::make_unique<btDbvtBroadphase>();
  solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
  // The world keeps raw pointers to the four objects above it, so DestroyBullet lets the world go
  // before them.
  world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get());
  world_->setGravity(ToBt(gravity));
  // Static objects are updated by hand when they change.
  world_->setForceUpdateAllAabbs(false);
  filter_ = std::make_unique<PairFilter>();
  // The pair cache doesn't own the filter, so filter_ keeps it alive for as long as the world uses
  // it.
  world_->getPairCache()->setOverlapFilterCallback(filter_.get());
  // These two callbacks are globals of Bullet and not part of world_. They cover compound against
  // single shape and compound against compound.
  gCompoundChildShapePairCallback = &ChildPairAllowed;
  gCompoundCompoundChildShapePairCallback = &ChildPairAllowed;
  used_ = false;
  // Nothing is placed in the new world yet, so no layer counts as known and the remembered matrix
  // is blank.
  layersSeen_ = layersKnown_ = 0;
  matrixSeen_.assign(Layers::kCount, 0);
}

// Only batches can still be in the world here: ResetIfEmpty asks for the reset once no collider or
// body is left, and Sync carries it out before it places new ones. The batch objects leave while
// world_ still exists.
void World::DestroyBullet() {
  for (auto& [layer, batch] : batches_) {
    if (batch->inWorld && world_) world_->removeCollisionObject(batch->object.get());
    batch->object->setUserPointer(nullptr);
  }
  batches_.clear();
  world_.reset();
  filter_.reset();
  solver_.reset();
  broadphase_.reset();
  dispatcher_.reset();
  config_.reset();
}

// ---- registration

void World::Register(Collider* c) {
  if (c->state_) return;
  auto cs = std::make_unique<ColliderState>();
  cs->collider = c;
  // Colliders and bodies draw from one growing counter. The number orders a body's children and
  // wheels and identifies a collider in pairs_.
  cs->serial = nextSerial_++;
  c->state_ = cs.get();
  c->noted_ = false;
  colliders_.push_back(std::move(cs));
  // Same index as in colliders_, since Sync reads sweep_[i] together with colliders_[i].
  sweep_.push_back(c);
}

void World::Unregister(Collider* c) {
  ColliderState* cs = c->state_;
  if (!cs) return;
  UnplaceCollider(*cs);
  c->state_ = nullptr;
  const std::uint64_t serial = cs->serial;
  // Ended pairs are copied out and erased first, and their hooks run at the very end. By then the
  // lists are complete again, so whatever a hook does can't upset the loops here.
  std::vector<std::pair<PairKey, LivePair>> ended;
  for (auto it = pairs_.begin(); it != pairs_.end();) {
    if (it->first.a == serial || it->first.b == serial) {
      ended.emplace_back(it->first, it->second);
      it = pairs_.erase(it);
    } else {
      ++it;
    }
  }
  auto pos = std::find_if(colliders_.begin(), colliders_.end(), [cs](const auto& p) { return p.get() == cs; });
  if (pos != colliders_.end()) {
    // The index comes from pos, so sweep_ must shrink before the erase from colliders_ makes pos
    // invalid.
    sweep_.erase(sweep_.begin() + (pos - colliders_.begin()));
    colliders_.erase(pos);
  }
  ResetIfEmpty();
  // The other side hears of it at once, while this collider still answers.
  for (auto& e : ended) DeliverExit(e.second, c);
}

void World::Register(Rigidbody* rb) {
  if (rb->state_) return;
  auto b = std::make_unique<BodyState>();
  b->rb = rb;
  b->serial = nextSerial_++;
  rb->state_ = b.get();
  // try_emplace leaves an existing entry alone, so the first Rigidbody on a node stays the one
  // that colliders find.
  bodyByNode_.try_emplace(rb->node(), b.get());
  bodies_.push_back(std::move(b));
  // A new body may own colliders that rest as static ones, and this flag makes the next Sync look
  // at every collider.
  ownersDirty_ = true;
}

void World::Unregister(Rigidbody* rb) {
  BodyState* b = rb->state_;
  if (!b) return;
  RemoveBodyFromWorld(*b);
  rb->state_ = nullptr;
  if (auto it = bodyByNode_.find(rb->node()); it != bodyByNode_.end() && it->second == b) {
    bodyByNode_.erase(it);
    // A second Rigidbody on the same node takes over.
    for (const auto& c : rb->node()->components())
      if (auto* other = dynamic_cast<Rigidbody*>(c.get()); other && other != rb && other->state_) {
        bodyByNode_.emplace(rb->node(), other->state_);
        break;
      }
  }
  auto pos = std::find_if(bodies_.begin(), bodies_.end(), [b](const auto& p) { return p.get() == b; });
  if (pos != bodies_.end()) bodies_.erase(pos);
  // Colliders that belonged to this body must look for another owner or turn static.
  ownersDirty_ = true;
  ResetIfEmpty();
}

// Only leaves a mark, and the next Sync rebuilds the world. While used_ is false no shape has been
// built in it, so there is nothing to carry over and the world is kept.
void World::ResetIfEmpty() {
  // A fresh Bullet world for the next scene keeps runs repeatable: Bullet's caches and proxy
  // counters would otherwise carry over from the previous one.
  if (colliders_.empty() && bodies_.empty() && used_) resetPending_ = true;
}

// ---- placement

BodyState* World::OwnerOf(const ColliderState& cs, bool& waiting) const {
  waiting = false;
  // The nearest body at or above the node wins.
  for (const Node* p = cs.collider->node(); p; p = p->parent()) {
    auto it = bodyByNode_.find(p);
    if (it == bodyByNode_.end()) continue;
    // A rejected body does not hand its colliders on to a body higher up, nor do they become
    // static. They stay out of the world until its settings are valid again.
    if (it->second->rejected) {
      waiting = true;
      return nullptr;
    }
    return it->second;
  }
  return nullptr;
}

void World::Reject(ColliderState& cs, const std::string& problem) {
  cs.place = Place::Rejected;
  // Rejected colliders are tried again whenever something about them changes, so the same text is
  // logged once. A successful placement clears it, and a later relapse is logged anew.
  if (problem == cs.problem) return;
  cs.problem = problem;
  Debug::Log(std::string(cs.collider->ClassName()) + " " + cs.collider->node()->Path() + ": " + problem +
             "; no collider");
}

// Builds cs.shape in the collider's own frame with the scale baked in. False means that there is
// no shape and, except for wheels, that Reject has recorded why.
bool World::BuildShape(ColliderState& cs, const ColliderShapeDesc& d, const Vec3& scale, bool forceConvex) {
  const Vec3 s = glm::abs(scale);
  switch (d.type) {
    case ColliderShapeDesc::Type::Box: {
      // Bullet takes half extents: size 2 under scale 3 gives 3.
      const Vec3 half = d.size * s * 0.5f;
      if (half.x <= kMinExtent * 0.5f || half.y <= kMinExtent * 0.5f || half.z <= kMinExtent * 0.5f) {
        Reject(cs, "degenerate size " + Describe3(d.size * s));
        return false;
      }
      cs.shape = std::make_unique<btBoxShape>(ToBt(half));
      return true;
    }
    case ColliderShapeDesc::Type::Sphere: {
      // A Bullet sphere can't be stretched, so the largest axis decides: radius 0.5 under scale
      // (1, 2, 3) becomes 1.5.
      const float r = d.radius * std::max(s.x, std::max(s.y, s.z));
      if (r <= kMinExtent) {
        Reject(cs, "degenerate radius");
        return false;
      }
      cs.shape = std::make_unique<btSphereShape>(r);
      return true;
    }
    case ColliderShapeDesc::Type::Mesh: {
      // Stored before the check, so that a rejected collider keeps the failed mesh alive and later
      // tries find it in the cache without reading the file again.
      cs.mesh = LoadMesh(d.mesh);
      if (!cs.mesh->problem.empty()) {
        Reject(cs, cs.mesh->problem);
        return false;
      }
      if (d.convex || forceConvex) {
        auto hull = std::make_unique<btConvexHullShape>();
        // The false puts off the bounds, which are then worked out once for all points.
        for (const auto& p : cs.mesh->hull) hull->addPoint(p * ToBt(s), false);
        hull->recalcLocalAabb();
        // Judged after scaling, since a scale close to zero on one axis can flatten a mesh that
        // has volume.
        if (!HullHasVolume(cs.mesh->hull, s)) {
          Reject(cs, "mesh " + d.mesh + " is flat: a convex collider needs volume");
          return false;
        }
        hull->optimizeConvexHull();
        // Bullet pads a hull by its margin, and the default of 0.04 would make small shapes
        // noticeably larger.
        hull->setMargin(0.005f);
        cs.shape = std::move(hull);
        return true;
      }
      // The tree is built once per mesh, without scale, and each collider wraps it with its own
      // scale. array points straight into m.indices and m.positions, so neither vector may be
      // resized from here on.
      if (!cs.mesh->bvh) {
        auto& m = *cs.mesh;
        m.array = std::make_unique<btTriangleIndexVertexArray>(
            static_cast<int>(m.indices.size() / 3), m.indices.data(), static_cast<int>(3 * sizeof(int)),
            static_cast<int>(m.positions.size() / 3), m.positions.data(), static_cast<int>(3 * sizeof(float)));
        m.bvh = std::make_unique<btBvhTriangleMeshShape>(m.array.get(), true);
      }
      cs.shape = std::make_unique<btScaledBvhTriangleMeshShape>(cs.mesh->bvh.get(), ToBt(s));
      return true;
    }
    case ColliderShapeDesc::Type::Wheel:
      return false;
  }
  return false;
}

// Reads the component and its node and settles on one place: wheel, child or trigger of a body,
// own static object, or static batch. Without a place the collider ends as Rejected or None. It
// expects an unplaced record, which is why PollCollider calls UnplaceCollider first.
void World::PlaceCollider(ColliderState& cs) {
  Collider* c = cs.collider;
  Node* n = c->node();
  ColliderShapeDesc d;
  c->Describe(d);
  // Remembered even if the collider is then rejected, so that PollCollider can tell when the
  // settings have changed and another try is worthwhile.
  c->built_ = d;
  c->hasBuilt_ = true;
  // The layer serves as a shift count and as an index into matrixSeen_, so it must stay in range.
  cs.layer = std::clamp(n->layer(), 0, Layers::kCount - 1);
  cs.trigger = d.type != ColliderShapeDesc::Type::Wheel && d.isTrigger;
  cs.seenVersion = n->transformVersion();

  if (d.type == ColliderShapeDesc::Type::Wheel) {
    const std::string problem = WheelProblem(static_cast<const WheelCollider&>(*c));
    if (!problem.empty()) return Reject(cs, problem);
  } else if (std::string problem = ShapeProblem(d); !problem.empty()) {
    return Reject(cs, problem);
  }
  bool waiting = false;
  BodyState* owner = OwnerOf(cs, waiting);
  if (waiting) {
    // None is tried again at every Sync, while Rejected waits for a change.
    cs.place = Place::None;
    return;
  }
  if (d.type == ColliderShapeDesc::Type::Wheel) {
    if (!owner) return Reject(cs, "a wheel needs a Rigidbody on its node or above it");
    cs.body = owner;
    cs.place = Place::Wheel;
    // Sorting by serial keeps the order of registration when a wheel is placed again: with 3 and 9
    // in the list, 5 goes back between them.
    owner->wheels.insert(std::upper_bound(owner->wheels.begin(), owner->wheels.end(), &cs,
                                          [](const ColliderState* a, const ColliderState* b) { return a->serial < b->serial; }),
                         &cs);
    cs.problem.clear();
    return;
  }

  Mat4 frameMatrix;
  // From here the frame is relative to the body for a collider that has one and in world space for
  // the rest.
  if (owner) {
    cs.bodyLocal = BodyLocalMatrix(n, owner->rb->node());
    frameMatrix = cs.bodyLocal * glm::translate(Mat4(1), d.center);
  } else {
    frameMatrix = n->localToWorld() * glm::translate(Mat4(1), d.center);
    cs.seenVersion = n->transformVersion();
  }
  // Has to come before Decompose, which divides by the column lengths.
  if (!Finite(frameMatrix)) return Reject(cs, "its transform is not finite");
  const Frame frame = Decompose(frameMatrix);
  if (std::fabs(frame.scale.x) < 1e-6f || std::fabs(frame.scale.y) < 1e-6f || std::fabs(frame.scale.z) < 1e-6f)
    return Reject(cs, "its node has a zero scale");
  // Bullet's triangle trees are meant for static geometry, so a mesh on a body or used as a
  // trigger becomes a convex hull even if convex is off.
  const bool forceConvex = d.type == ColliderShapeDesc::Type::Mesh && (owner || d.isTrigger);
  if (!BuildShape(cs, d, frame.scale, forceConvex)) return;
  // PollCollider compares later frames with this: a move can reuse the shape, a new scale can't.
  cs.shapeScale = glm::abs(frame.scale);
  cs.shape->setUserPointer(&cs);
  cs.body = owner;
  cs.problem.clear();
  used_ = true;
  layersSeen_ |= 1u << cs.layer;

  if (owner) {
    // Bullet puts a body's origin at its centre of mass, so the frame is shifted back by com. A
    // collider at (0, 1, 0) with com (0, 0.4, 0) lands at (0, 0.6, 0).
    cs.comLocal = btTransform(btQuaternion::getIdentity(), ToBt(-owner->com)) * FrameTransform(frame);
    if (cs.trigger) {
      cs.place = Place::BodyTrigger;
      owner->triggers.push_back(&cs);
      // Before the body is built there is only the node's pose to start from. That pose has its
      // origin at the node, so it takes the frame without the shift by com.
      btTransform t = owner->body ? owner->body->getWorldTransform() * cs.comLocal
                                  : MakeTransform(owner->rb->node()->position(), owner->rb->node()->rotation()) *
                                        FrameTransform(frame);
      AddOwnObject(cs, owner->kind, true, t);
    } else {
      cs.place = Place::BodyChild;
      owner->children.insert(std::upper_bound(owner->children.begin(), owner->children.end(), &cs,
                                              [](const ColliderState* a, const ColliderState* b) {
                                                return a->serial < b->serial;
                                              }),
                             &cs);
      // The shape is only listed here. Sync rebuilds marked bodies once all colliders have been
      // looked at, so several new children cost one rebuild.
      owner->rebuild = true;
    }
    return;
  }
  const btTransform t = FrameTransform(frame);
  const bool bvh = d.type == ColliderShapeDesc::Type::Mesh && !d.convex && !cs.trigger;
  // Triggers, triangle meshes and colliders that have been seen moving (loose) get an object of
  // their own; the rest share one compound per layer.
  if (cs.trigger || bvh || cs.loose || !merge) {
    cs.place = Place::OwnStatic;
    AddOwnObject(cs, Kind::Static, cs.trigger, t);
    btVector3 mn, mx;
    cs.object->getCollisionShape()->getAabb(t, mn, mx);
    WakeOverlapping(mn, mx);
  } else {
    cs.place = Place::Batch;
    AddToBatch(cs, t);
  }
  // The node was read clean above: any later move of it or above it reaches its watch.
  SetResting(cs, true);
}

void World::SetResting(ColliderState& cs, bool resting) {
  Collider* c = cs.collider;
  // Without this return a repeated call would watch or unwatch the node twice.
  if (c->resting_ == resting) return;
  c->resting_ = resting;
  if (resting)
    c->node()->WatchForPhysics();
  else
    c->node()->UnwatchForPhysics();
}

void World::NoteChangedNodes() {
  for (const auto& w : Node::TakePhysicsChangedNodes()) {
    // A node may have been destroyed since it was put on the list, in which case the lock fails.
    const NodePtr n = w.lock();
    if (!n) continue;
    for (const auto& comp : n->components())
      if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->resting_) c->noted_ = true;
  }
}

// Undoes what PlaceCollider did for the current place and leaves the record at None. It can be
// called for a collider that isn't placed.
void World::UnplaceCollider(ColliderState& cs) {
  SetResting(cs, false);
  switch (cs.place) {
    case Place::BodyChild: {
      BodyState* b = cs.body;
      b->children.erase(std::remove(b->children.begin(), b->children.end(), &cs), b->children.end());
      if (b->compound && cs.shape) {
        // The compound holds a raw pointer to the shape that is freed below, so the child leaves
        // now and not at the coming rebuild.
        b->compound->removeChildShape(cs.shape.get());
        if (b->inWorld && world_) {
          // Waking comes first because it finds the neighbours through their contacts, which the
          // cleaning of the pairs then throws away.
          WakeTouching(b->body.get());
          broadphase_->getOverlappingPairCache()->cleanProxyFromPairs(b->body->getBroadphaseHandle(), dispatcher_.get());
        }
      }
      b->rebuild = true;
      break;
    }
    case Place::BodyTrigger:
      cs.body->triggers.erase(std::remove(cs.body->triggers.begin(), cs.body->triggers.end(), &cs),
                              cs.body->triggers.end());
      RemoveOwnObject(cs);
      break;
    case Place::Batch:
      RemoveFromBatch(cs);
      break;
    case Place::OwnStatic:
      RemoveOwnObject(cs);
      break;
    case Place::Wheel:
      cs.body->wheels.erase(std::remove(cs.body->wheels.begin(), cs.body->wheels.end(), &cs), cs.body->wheels.end());
      break;
    case Place::None:
    case Place::Rejected:
      break;
  }
  if (cs.shape) cs.shape->setUserPointer(nullptr);
  // The shape goes before the mesh, since a scaled triangle shape refers to the tree inside it. A
  // rejected collider keeps its mesh, and with it the cached result of the parse.
  cs.shape.reset();
  if (cs.place != Place::Rejected) cs.mesh.reset();
  cs.body = nullptr;
  cs.place = Place::None;
}

void World::AddOwnObject(ColliderState& cs, Kind kind, bool trigger, const btTransform& t) {
  cs.object = std::make_unique<btCollisionObject>();
  btCollisionObject* o = cs.object.get();
  o->setCollisionShape(cs.shape.get());
  o->setWorldTransform(t);
  o->setInterpolationWorldTransform(t);
  // A trigger on a dynamic body is flagged kinematic for Bullet, as it is moved by hand, while
  // rec.kind stays Dynamic so that KindsMeet still treats it as a moving side.
  int flags = kind == Kind::Static ? btCollisionObject::CF_STATIC_OBJECT : btCollisionObject::CF_KINEMATIC_OBJECT;
  // Overlaps are still found, but nothing is pushed.
  if (trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  o->setCollisionFlags(flags);
  o->setFriction(kFriction);
  o->setRestitution(0);
  // Static objects sleep (their bounds are updated by hand); a body's triggers follow it every step.
  o->forceActivationState(kind == Kind::Static ? ISLAND_SLEEPING : DISABLE_DEACTIVATION);
  cs.rec = ObjectRec{};
  cs.rec.kind = kind;
  cs.rec.trigger = trigger;
  cs.rec.body = cs.body;
  cs.rec.single = &cs;
  cs.rec.layerBits = Layers::Mask(cs.layer);
  // Must precede the adding, during which the pair filter may already ask for the record.
  o->setUserPointer(&cs.rec);
  world_->addCollisionObject(o);
}

void World::RemoveOwnObject(ColliderState& cs) {
  if (!cs.object) return;
  if (world_) {
    // Bodies that rest on the object would sleep on in mid-air, and the contacts that name them
    // vanish with the removal.
    if (cs.rec.kind == Kind::Static) WakeTouching(cs.object.get());
    world_->removeCollisionObject(cs.object.get());
  }
  cs.object->setUserPointer(nullptr);
  cs.object.reset();
}

// Adds the shape to the one static compound of its layer, creating it on first use. The object
// enters the world, or has its bounds refreshed, only in FinishBatches, so any number of additions
// in one Sync costs a single update.
void World::AddToBatch(ColliderState& cs, const btTransform& t) {
  auto& slot = batches_[cs.layer];
  if (!slot) {
    slot = std::make_unique<StaticBatch>();
    slot->layer = cs.layer;
    // true gives the compound a tree over its children, which ray tests also use to reach only
    // those near the ray.
    slot->shape = std::make_unique<btCompoundShape>(true);
    slot->object = std::make_unique<btCollisionObject>();
    slot->object->setCollisionShape(slot->shape.get());
    slot->object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    slot->object->setFriction(kFriction);
    slot->object->setRestitution(0);
    slot->object->forceActivationState(ISLAND_SLEEPING);
    slot->rec.kind = Kind::Static;
    slot->rec.children = &slot->owners;
    slot->rec.layerBits = Layers::Mask(cs.layer);
    slot->object->setUserPointer(&slot->rec);
  }
  StaticBatch& b = *slot;
  b.shape->addChildShape(t, cs.shape.get());
  b.owners.push_back(&cs);
  // Bullet appends the child as well, so the position in owners equals the child's index in the
  // compound.
  cs.childIndex = static_cast<int>(b.owners.size()) - 1;
  cs.batch = &b;
  b.added = true;
  btVector3 mn, mx;
  cs.shape->getAabb(t, mn, mx);
  WakeOverlapping(mn, mx);
}

void World::RemoveFromBatch(ColliderState& cs) {
  StaticBatch* b = cs.batch;
  if (!b) return;
  const int i = cs.childIndex;
  // After the first removal of a round, everything in contact with the batch is already awake, so
  // the search is not repeated.
  if (b->inWorld && !b->removed && world_) WakeTouching(b->object.get());
  // Mirrors Bullet's swap-with-last removal so child indices keep naming the right collider.
  b->shape->removeChildShapeByIndex(i);
  // With owners A B C D, removing index 1 leaves A D C, and D's childIndex becomes 1. If the
  // collider is itself the last one, it is written onto itself and then popped.
  ColliderState* last = b->owners.back();
  b->owners[static_cast<size_t>(i)] = last;
  last->childIndex = i;
  b->owners.pop_back();
  b->removed = true;
  cs.batch = nullptr;
  cs.childIndex = -1;
}

void World::FinishBatches() {
  for (auto& [layer, slot] : batches_) {
    StaticBatch& b = *slot;
    if (!b.added && !b.removed) continue;
    // An emptied batch leaves the world but stays in batches_, ready for the next collider on its
    // layer.
    if (b.owners.empty()) {
      if (b.inWorld) world_->removeCollisionObject(b.object.get());
      b.inWorld = false;
    } else {
      // Adding a child widens the compound's bounds by itself, but removing one doesn't shrink
      // them.
      if (b.removed) b.shape->recalculateLocalAabb();
      if (!b.inWorld) {
        world_->addCollisionObject(b.object.get());
        b.inWorld = true;
      } else {
        world_->updateSingleAabb(b.object.get());
        // Child indices moved: contacts cached under the old ones must go.
        if (b.removed)
          broadphase_->getOverlappingPairCache()->cleanProxyFromPairs(b.object->getBroadphaseHandle(), dispatcher_.get());
      }
    }
    b.added = b.removed = false;
  }
}

// Finds neighbours through the contact manifolds, so it has to run before whatever destroys those.
// Static and kinematic neighbours are passed over, and obj itself is woken if it is dynamic.
void World::WakeTouching(btCollisionObject* obj) {
  if (!dispatcher_ || !obj) return;
  const int n = dispatcher_->getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
    const btCollisionObject* other = nullptr;
    if (m->getBody0() == obj) other = m->getBody1();
    if (m->getBody1() == obj) other = m->getBody0();
    if (other && !other->isStaticOrKinematicObject()) const_cast<btCollisionObject*>(other)->activate(true);
  }
  if (!obj->isStaticOrKinematicObject()) obj->activate(true);
}

// For objects that appear or move, where no contact exists yet to search by. It compares bounds
// only, so a sleeping body close by may wake without being touched.
void World::WakeOverlapping(const btVector3& mn, const btVector3& mx) {
  for (auto& b : bodies_) {
    if (!b->inWorld || b->kind != Kind::Dynamic || b->body->isActive()) continue;
    btVector3 bmn, bmx;
    b->body->getAabb(bmn, bmx);
    if (TestAabbAgainstAabb2(mn, mx, bmn, bmx)) b->body->activate(true);
  }
}

// ---- polling

bool World::CheckLayerMatrix() {
  // Layer l's row of the matrix as bits, limited to the layers in among. If among holds 0, 2 and 3
  // and layer 0 collides with 0 and 3, the row is binary 1001.
  auto row = [](int l, unsigned among) {
    unsigned r = 0;
    for (int k = 0; k < Layers::kCount; ++k)
      if (((among >> k) & 1u) && Layers::Collides(l, k)) r |= 1u << k;
    return r;
  };
  bool changed = false;
  // Compares only layers known at the last check, so the first collider on a new layer doesn't
  // pass for a change of the matrix.
  for (int l = 0; l < Layers::kCount; ++l)
    if ((layersKnown_ >> l) & 1u) changed |= row(l, layersKnown_) != matrixSeen_[static_cast<size_t>(l)];
  if (changed || layersSeen_ != layersKnown_) {
    layersKnown_ = layersSeen_;
    for (int l = 0; l < Layers::kCount; ++l)
      matrixSeen_[static_cast<size_t>(l)] = (layersKnown_ >> l) & 1u ? row(l, layersKnown_) : 0u;
  }
  if (!changed) return false;
  // Pairs that Bullet accepted or turned down under the old matrix are looked at again only when
  // their objects enter the world anew.
  for (auto& cs : colliders_)
    if (cs->place != Place::None && cs->place != Place::Rejected) cs->forceReplace = true;
  // Bodies are rebuilt as well, because their objects carry the layers of all their children.
  for (auto& b : bodies_) b->rebuild = true;
  return true;
}

// Validates the settings and marks the body for rebuilding where they differ from those it was
// built with. It builds nothing itself: Sync does that after the colliders have been polled.
void World::PollBody(BodyState& b) {
  Rigidbody* rb = b.rb;
  std::string problem;
  if (!Finite(rb->mass) || !Finite(rb->drag) || !Finite(rb->angularDrag) || !Finite(rb->sleepThreshold) ||
      !Finite(rb->maxAngularVelocity) || !Finite(rb->centerOfMass))
    problem = "a setting is not a finite number";
  else if (rb->mass <= 0)
    problem = "mass must be above zero";
  else if (rb->drag < 0 || rb->angularDrag < 0 || rb->sleepThreshold < 0 || rb->maxAngularVelocity < 0)
    problem = "drag, angularDrag, sleepThreshold and maxAngularVelocity must not be negative";
  if (!problem.empty()) {
    // Taking the body out happens once, on the change to rejected. ownersDirty_ then makes its
    // colliders see in the same Sync that they have to wait.
    if (!b.rejected) {
      RemoveBodyFromWorld(b);
      b.rejected = true;
      ownersDirty_ = true;
    }
    if (problem != b.problem) {
      b.problem = problem;
      Debug::Log("Rigidbody " + rb->node()->Path() + ": " + problem + "; not simulated");
    }
    ClearPending(*rb);
    return;
  }
  if (b.rejected) {
    b.rejected = false;
    b.problem.clear();
    b.rebuild = true;
    ownersDirty_ = true;
  }
  const Kind kind = rb->isKinematic ? Kind::Kinematic : Kind::Dynamic;
  // The explicit centre of mass counts only while the automatic one is off, so setting it
  // otherwise causes no rebuild.
  if (kind != b.kind || rb->mass != b.mass || rb->drag != b.drag || rb->angularDrag != b.angularDrag ||
      rb->useGravity != b.useGravity || rb->constraints != b.constraints || rb->sleepThreshold != b.sleepThreshold ||
      rb->automaticCenterOfMass != b.autoCom || (!rb->automaticCenterOfMass && rb->centerOfMass != b.explicitCom))
    b.rebuild = true;
}

// Remembers what it sees, so a change is reported once and the caller has to act on it. The body's
// scale is part of the test because BodyLocalMatrix multiplies it in, although it is set outside
// the chain.
bool World::FrameOnBodyChanged(ColliderState& cs) {
  const Node* bodyNode = cs.body->rb->node();
  std::uint64_t chain = 0;
  // Every change takes a fresh, larger version: the newest in the chain tells whether any changed.
  for (const Node* p = cs.collider->node(); p && p != bodyNode; p = p->parent()) chain = std::max(chain, p->localVersion());
  const Vec3 scale = bodyNode->lossyScale();
  if (chain == cs.chainSeen && scale == cs.bodyScaleSeen) return false;
  cs.chainSeen = chain;
  cs.bodyScaleSeen = scale;
  return true;
}

// Picks the cheapest sufficient answer: do nothing, move the existing object, or take the collider
// out and place it afresh. A rejected collider is tried again only if its settings, its transform
// or the set of owners changed.
void World::PollCollider(ColliderState& cs, bool mergeChanged) {
  Collider* c = cs.collider;
  Node* n = c->node();
  const std::uint64_t version = n->transformVersion();
  const bool onBody = cs.body && (cs.place == Place::BodyChild || cs.place == Place::BodyTrigger || cs.place == Place::Wheel);
  // A body collider's frame moves with the body: only a change between it and the body counts.
  const bool versionChanged = onBody ? FrameOnBodyChanged(cs) : version != cs.seenVersion;
  const bool wheel = cs.built().type == ColliderShapeDesc::Type::Wheel && c->hasBuilt_;
  bool replace = cs.place == Place::None || cs.forceReplace;
  cs.forceReplace = false;
  if (!replace) {
    const bool settingsChanged = !c->Matches(c->built_) || n->layer() != cs.layer;
    if (cs.place == Place::Rejected) {
      replace = settingsChanged || versionChanged || ownersDirty_;
      // Wheel settings are also validated directly, so a wheel that has become valid is placed.
      // The test further down does the reverse and takes out one that has become invalid.
      if (wheel && WheelProblem(static_cast<const WheelCollider&>(*c)).empty()) replace = true;
    } else {
      replace = settingsChanged;
      if (!replace && (ownersDirty_ || versionChanged)) {
        bool waiting = false;
        // Moving a node under another parent or losing a body changes the owner, and with it the
        // kind of place.
        if (OwnerOf(cs, waiting) != cs.body || waiting) replace = true;
      }
      if (!replace && wheel && !WheelProblem(static_cast<const WheelCollider&>(*c)).empty()) replace = true;
      // Only static colliders that aren't triggers depend on merge; the rest stay where they are.
      if (!replace && mergeChanged && (cs.place == Place::Batch || (cs.place == Place::OwnStatic && !cs.trigger)))
        replace = true;
    }
  }
  if (replace) {
    UnplaceCollider(cs);
    PlaceCollider(cs);
    return;
  }
  switch (cs.place) {
    case Place::BodyChild:
    case Place::BodyTrigger: {
      cs.seenVersion = version;
      if (!versionChanged) break;
      const Mat4 local = BodyLocalMatrix(n, cs.body->rb->node());
      // A node that was moved and put back has a new version but the same frame, so the body is
      // spared a rebuild.
      if (local == cs.bodyLocal) break;
      const Frame frame = Decompose(local * glm::translate(Mat4(1), cs.built().center));
      // The scale is baked into the shape, so a new scale needs a new shape.
      if (!Finite(local) || glm::abs(frame.scale) != cs.shapeScale) {
        UnplaceCollider(cs);
        PlaceCollider(cs);
        return;
      }
      cs.bodyLocal = local;
      cs.comLocal = btTransform(btQuaternion::getIdentity(), ToBt(-cs.body->com)) * FrameTransform(frame);
      if (cs.place == Place::BodyChild) cs.body->rebuild = true;
      break;
    }
    case Place::Batch:
      if (versionChanged) {
        // It moves: from now on it lives in an object of its own, so the compound stays put.
        cs.loose = true;
        UnplaceCollider(cs);
        PlaceCollider(cs);
      }
      break;
    case Place::OwnStatic:
      if (versionChanged) {
        const Mat4 m = n->localToWorld() * glm::translate(Mat4(1), cs.built().center);
        cs.seenVersion = n->transformVersion();
        const Frame frame = Decompose(m);
        if (!Finite(m) || glm::abs(frame.scale) != cs.shapeScale) {
          UnplaceCollider(cs);
          PlaceCollider(cs);
          return;
        }
        btVector3 mn0, mx0, mn1, mx1;
        // The old bounds must be read before the update overwrites them. Old and new are joined so
        // that bodies resting on the collider wake as well as those it moves into: from y 0..1 to
        // 2..3 the woken range is 0..3.
        world_->getBroadphase()->getAabb(cs.object->getBroadphaseHandle(), mn0, mx0);
        const btTransform t = FrameTransform(frame);
        cs.object->setWorldTransform(t);
        world_->updateSingleAabb(cs.object.get());
        cs.shape->getAabb(t, mn1, mx1);
        mn0.setMin(mn1);
        mx0.setMax(mx1);
        WakeOverlapping(mn0, mx0);
      }
      break;
    default:
      break;
  }
}

// ---- the step

void World::Sync() {
  // Step also holds this flag while it simulates, and a ray cast in that time uses the world as it
  // stands.
  if (syncing_) return;
  syncing_ = true;
  // The first Sync creates the world, so colliders registered before it are merely waiting.
  if (!world_ || resetPending_) {
    if (world_) DestroyBullet();
    CreateBullet();
    resetPending_ = false;
  }
  // Runs before the colliders and bodies are dealt with, since it marks them for replacement and
  // rebuilding.
  const bool matrixChanged = CheckLayerMatrix();
  const bool mergeChanged = merge != mergeBuilt_;
  mergeBuilt_ = merge;
  // Bodies come first because accepting or rejecting one sets ownersDirty_, which the colliders
  // below respond to.
  for (size_t i = 0; i < bodies_.size(); ++i) PollBody(*bodies_[i]);
  NoteChangedNodes();
  // A resting static collider whose node kept still and whose settings match needs nothing; the
  // rest (body colliders, waiting or rejected ones) are looked at every step.
  const bool everything = matrixChanged || mergeChanged || ownersDirty_;
  constexpr size_t kAhead = 8;  // the colliders are read one after another: fetch the next ones early
  for (size_t i = 0; i < colliders_.size(); ++i) {
    if (i + kAhead < sweep_.size()) {
      const char* next = reinterpret_cast<const char*>(sweep_[i + kAhead]);
      // Steps of 64 bytes touch each cache line of the component. Prefetching is only a hint and
      // changes no result.
      for (size_t line = 0; line < sizeof(BoxCollider); line += 64) __builtin_prefetch(next + line);
    }
    Collider* c = sweep_[i];
    if (!everything && c->resting_ && !c->noted_ && c->Matches(c->built_)) continue;
    c->noted_ = false;
    PollCollider(*colliders_[i], mergeChanged);
  }
  // Cleared only after every collider has had the chance to look up its owner again.
  ownersDirty_ = false;
  // Waits for the colliders, which set rebuild as they join, leave or move within a body.
  for (size_t i = 0; i < bodies_.size(); ++i)
    if (bodies_[i]->rebuild && !bodies_[i]->rejected) RebuildBody(*bodies_[i]);
  for (size_t i = 0; i < bodies_.size(); ++i) SyncBodyPose(*bodies_[i]);
  FinishBatches();
  syncing_ = false;
}

void World::Step() {
  const auto start = std::chrono::steady_clock::now();
  const float dt = Time::fixedDeltaTime;
  // The negated comparison also stops a NaN. With a time step of zero nothing is synced and
  // stepMicros keeps its last value.
  if (!(dt > 0) || !std::isfinite(dt)) return;
  if (dispatching_) {
    Debug::Log("Physics: a step asked for from inside a trigger or collision hook is skipped");
    return;
  }
  Sync();
  // Set again after Sync has cleared it, so that nothing is synced until the results are back in
  // the nodes.
  syncing_ = true;
  for (size_t i = 0; i < bodies_.size(); ++i) {
    BodyState& b = *bodies_[i];
    if (!b.inWorld) {
      ClearPending(*b.rb);
      continue;
    }
    ApplyPending(b);
    SimulateWheels(b, dt);
  }
  for (auto& b : bodies_)
    if (b->inWorld) {
      // Taken after pending input and wheels but before the solver changes them, so these are the
      // velocities with which a body enters its contacts.
      b->preLinear = b->body->getLinearVelocity();
      b->preAngular = b->body->getAngularVelocity();
    }
  // With zero substeps Bullet advances by exactly dt in one go, without saving up time or
  // interpolating poses.
  world_->stepSimulation(dt, 0, dt);
  for (size_t i = 0; i < bodies_.size(); ++i) WriteBack(*bodies_[i]);
  syncing_ = false;
  stepMicros = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  // Hooks run after syncing_ is cleared, so they may cast rays and see fresh changes. A further
  // Step from inside a hook is refused above.
  CollectAndDispatch();
}

// Counts bodies that are in the Bullet world, so rejected ones are left out.
int World::BodyCount() const {
  int n = 0;
  for (const auto& b : bodies_) n += b->inWorld ? 1 : 0;
  return n;
}

int World::ColliderCount() const {
  int n = 0;
  // Wheels count too, although they have no shape of their own.
  for (const auto& cs : colliders_) n += cs->place != Place::None && cs->place != Place::Rejected ? 1 : 0;
  return n;
}

btRigidBody* World::BodyOf(const Rigidbody* rb) const {
  // Null for a missing Rigidbody, an unregistered one and one that is not in the world.
  return rb && rb->state_ && rb->state_->inWorld ? rb->state_->body.get() : nullptr;
}

const BodyState* World::StateOf(const Rigidbody* rb) const { return rb ? rb->state_ : nullptr; }

void World::SetGravity(const Vec3& g) {
  // Kept even when there is no world yet, and CreateBullet then passes it on.
  gravity = g;
  if (!world_) return;
  world_->setGravity(ToBt(g));
  for (auto& b : bodies_)
    if (b->inWorld && b->kind == Kind::Dynamic && b->useGravity) {
      // Each Bullet body holds its own gravity, and the world hands a new value only to those
      // awake. Sleeping bodies get it here and are woken, or they would go on resting as before.
      b->body->setGravity(ToBt(g));
      b->body->activate(true);
    }
}

}  // namespace engine::physics
