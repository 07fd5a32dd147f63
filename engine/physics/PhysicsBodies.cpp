// Rigidbodies in Bullet: building a body from its colliders (mass, centre of mass, inertia),
// following kinematic targets and teleports before a step, writing poses back after it.
#include <algorithm>
#include <cmath>

#include "engine/Layers.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/physics/PhysicsConvert.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine::physics {

// ---- bodies

void World::RemoveBodyFromWorld(BodyState& b) {
  // Matches on cs->body, which covers solid children and triggers alike. The list is gathered
  // before the first UnplaceCollider call, so no loop over colliders_ is running while placements
  // change, and the colliders let go while the Bullet body still exists.
  std::vector<ColliderState*> attached;
  for (auto& cs : colliders_)
    if (cs->body == &b) attached.push_back(cs.get());
  for (ColliderState* cs : attached) UnplaceCollider(*cs);
  if (b.body) {
    if (b.inWorld && world_) world_->removeRigidBody(b.body.get());
    b.body->setUserPointer(nullptr);
  }
  // The body is destroyed before its shapes because Bullet keeps only a raw pointer to the shape.
  // With no body left, the next RebuildBody has no velocity to carry over and starts from zero.
  b.body.reset();
  b.compound.reset();
  b.empty.reset();
  b.inWorld = false;
  b.written = false;
  b.rebuild = true;
}

namespace {
struct MassPart {
  float volume;
  Vec3 centre;          // body-node space
  glm::mat3 inertia;    // per unit mass, about its centre, body-node axes
};

// Works out one collider's share for RebuildBody. Volume serves as the weight, since density is
// uniform, and inertia is per unit mass so that the caller can scale it once the total volume is
// known.
MassPart PartOf(const ColliderState& cs) {
  const Frame f = Decompose(cs.bodyLocal * glm::translate(Mat4(1), cs.built().center));
  const glm::mat3 r = glm::mat3_cast(f.rotation);
  MassPart p{};
  p.centre = f.position;
  Vec3 dims(0);
  if (cs.built().type == ColliderShapeDesc::Type::Sphere) {
    const float rad = static_cast<const btSphereShape&>(*cs.shape).getRadius();
    p.volume = 4.0f / 3.0f * glm::pi<float>() * rad * rad * rad;
    // A solid sphere has 2/5 r² about every axis, so no rotation is needed. Radius 0.5 gives 0.1
    // per unit mass.
    p.inertia = glm::mat3(0.4f * rad * rad);
    return p;
  }
  if (cs.built().type == ColliderShapeDesc::Type::Box) {
    dims = cs.built().size * cs.shapeScale;
  } else {
    // Hulls: their bounds stand in for the shape.
    btVector3 mn, mx;
    cs.shape->getAabb(btTransform::getIdentity(), mn, mx);
    dims = ToVec3(mx - mn);
    // A hull's bounds need not be centred on its origin, so the offset of their middle is turned
    // into body axes and added.
    p.centre = f.position + r * (ToVec3(mn + mx) * 0.5f);
  }
  p.volume = dims.x * dims.y * dims.z;
  // Solid box formula along its own axes: 2 x 1 x 4 gives (1 + 16) / 12 = 1.42 about x, 1.67 about
  // y and 0.42 about z. The lines below turn this tensor into the body node's axes.
  const glm::mat3 local(Vec3((dims.y * dims.y + dims.z * dims.z) / 12.0f, 0, 0),
                        Vec3(0, (dims.x * dims.x + dims.z * dims.z) / 12.0f, 0),
                        Vec3(0, 0, (dims.x * dims.x + dims.y * dims.y) / 12.0f));
  p.inertia = r * local * glm::transpose(r);
  return p;
}
}  // namespace

// Derives mass data, shape and settings afresh but reuses an existing btRigidBody, which is how
// motion survives. The body is out of the world while its shape, mass and flags change, because
// Bullet picks its collision filter and gravity when the body is added.
void World::RebuildBody(BodyState& b) {
  Rigidbody* rb = b.rb;
  Node* n = rb->node();
  const float dt = Time::fixedDeltaTime > 0 ? Time::fixedDeltaTime : 0.02f;

  // Mass distribution from the colliders, uniform density.
  float volume = 0;
  Vec3 centroid(0);
  std::vector<MassPart> parts;
  for (ColliderState* cs : b.children) {
    parts.push_back(PartOf(*cs));
    volume += parts.back().volume;
    centroid += parts.back().centre * parts.back().volume;
  }
  Vec3 inertia(rb->mass / 6.0f);  // a 1 m cube when there is no shape
  if (volume > 0) {
    centroid /= volume;
    glm::mat3 total(0);
    for (const auto& p : parts) {
      // Mass is shared out by volume: with mass 8 and volumes 1 and 3, the parts get 2 and 6.
      const float m = rb->mass * p.volume / volume;
      const Vec3 d = p.centre - centroid;
      // Parallel axis theorem: a part away from the centroid adds m(|d|² E - d dᵀ). With m = 2 and
      // d = (1, 0, 0) that is 2 about y and z and nothing about x.
      total += p.inertia * m + (glm::mat3(glm::dot(d, d)) - glm::outerProduct(d, d)) * m;
    }
    // Bullet reads a zero inertia component as infinite and would lock that axis, so each one is
    // kept above a small fraction of the mass. Only the diagonal is passed on.
    const float floor = rb->mass * 1e-4f;
    inertia = Vec3(std::max(total[0][0], floor), std::max(total[1][1], floor), std::max(total[2][2], floor));
  } else {
    centroid = Vec3(0);
  }
  // An explicit centre of mass moves the mass point; the inertia stays that of the shapes.
  const Vec3 com = rb->automaticCenterOfMass ? centroid : rb->centerOfMass;

  // Keep the motion across a rebuild.
  btVector3 lin(0, 0, 0), ang(0, 0, 0);
  const bool had = b.body != nullptr;
  if (had) {
    lin = b.body->getLinearVelocity();
    ang = b.body->getAngularVelocity();
    // The new mass point moves with the old one's rigid motion.
    const btVector3 shift = b.body->getWorldTransform().getBasis() * ToBt(com - b.com);
    // v + ω × r: spinning at 2 rad/s about y, a mass point that shifts 0.5 m along x gains 1 m/s
    // towards -z.
    lin += ang.cross(shift);
    if (b.inWorld) world_->removeRigidBody(b.body.get());
    b.inWorld = false;
  }
  b.com = com;
  b.inertia = inertia;
  b.kind = rb->isKinematic ? Kind::Kinematic : Kind::Dynamic;
  b.mass = rb->mass;
  b.drag = rb->drag;
  b.angularDrag = rb->angularDrag;
  b.useGravity = rb->useGravity;
  b.constraints = rb->constraints;
  b.sleepThreshold = rb->sleepThreshold;
  b.autoCom = rb->automaticCenterOfMass;
  b.explicitCom = rb->centerOfMass;

  auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.children.size()));
  // Bullet puts a body's origin at its centre of mass, so each shape is shifted back by com.
  const btTransform toCom(btQuaternion::getIdentity(), ToBt(-com));
  for (ColliderState* cs : b.children) {
    const Frame f = Decompose(cs->bodyLocal * glm::translate(Mat4(1), cs->built().center));
    cs->comLocal = toCom * FrameTransform(f);
    // Child i of the compound is b.children[i], the same list that b.rec points to; contact
    // indices are resolved through that record, so the two orders must agree.
    compound->addChildShape(cs->comLocal, cs->shape.get());
  }
  // Triggers stay out of the compound and add no mass. They only get their offset from the mass
  // point, used to place their own objects.
  for (ColliderState* cs : b.triggers) {
    const Frame f = Decompose(cs->bodyLocal * glm::translate(Mat4(1), cs->built().center));
    cs->comLocal = toCom * FrameTransform(f);
  }
  if (!b.empty) b.empty = std::make_unique<btEmptyShape>();
  btCollisionShape* shape = b.children.empty() ? static_cast<btCollisionShape*>(b.empty.get()) : compound.get();

  // Node at (0, 2, 0) with com (0, 0.5, 0) and no rotation puts the body at (0, 2.5, 0). WriteBack
  // undoes this.
  const btTransform pose = MakeTransform(n->position(), n->rotation()) * btTransform(btQuaternion::getIdentity(), ToBt(com));
  const bool kinematic = b.kind == Kind::Kinematic;
  if (!b.body) {
    btRigidBody::btRigidBodyConstructionInfo info(kinematic ? 0 : rb->mass, nullptr, shape,
                                                  kinematic ? btVector3(0, 0, 0) : ToBt(inertia));
    b.body = std::make_unique<btRigidBody>(info);
  } else {
    b.body->setCollisionShape(shape);
  }
  b.compound = std::move(compound);  // the old compound goes only now that the body has let go of it
  btRigidBody* body = b.body.get();
  body->setMassProps(kinematic ? 0 : rb->mass, kinematic ? btVector3(0, 0, 0) : ToBt(inertia));
  body->updateInertiaTensor();
  // Must follow setMassProps, which marks a body of zero mass as static; a kinematic body should
  // carry only the kinematic flag.
  int flags = body->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  body->setCollisionFlags(flags);
  int bodyFlags = body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY;
  if (!rb->useGravity) bodyFlags |= BT_DISABLE_WORLD_GRAVITY;
  body->setFlags(bodyFlags);
  // Unity-style drag: v /= 1 + drag·dt each step, as Bullet's (1 - d)^dt.
  auto damping = [dt](float drag) {
    // Solves (1 - d)^dt = 1 / (1 + drag·dt) for d. Drag 1 at dt 0.02 gives d of about 0.63, which
    // scales velocity by 1 / 1.02 each step.
    return std::clamp(1.0f - std::pow(1.0f / (1.0f + drag * dt), 1.0f / dt), 0.0f, 1.0f);
  };
  body->setDamping(damping(rb->drag), damping(rb->angularDrag));
  const std::int32_t c = rb->constraints;
  body->setLinearFactor(btVector3(c & RigidbodyConstraints::FreezePositionX ? 0 : 1,
                                  c & RigidbodyConstraints::FreezePositionY ? 0 : 1,
                                  c & RigidbodyConstraints::FreezePositionZ ? 0 : 1));
  body->setAngularFactor(btVector3(c & RigidbodyConstraints::FreezeRotationX ? 0 : 1,
                                   c & RigidbodyConstraints::FreezeRotationY ? 0 : 1,
                                   c & RigidbodyConstraints::FreezeRotationZ ? 0 : 1));
  // The threshold is kinetic energy per unit mass, v²/2, so 0.005 becomes a speed of 0.1. The same
  // number limits linear and angular speed.
  const float sleepSpeed = std::sqrt(2.0f * rb->sleepThreshold);
  body->setSleepingThresholds(sleepSpeed, sleepSpeed);
  body->setFriction(kFriction);
  body->setRestitution(0);
  body->setWorldTransform(pose);
  // Bullet measures kinematic velocity from this pose to the world transform. Left at an old
  // value, it would turn a rebuild into a sudden fast movement.
  body->setInterpolationWorldTransform(pose);
  body->setLinearVelocity(kinematic ? btVector3(0, 0, 0) : lin);
  body->setAngularVelocity(kinematic ? btVector3(0, 0, 0) : ang);
  body->setInterpolationLinearVelocity(body->getLinearVelocity());
  body->setInterpolationAngularVelocity(body->getAngularVelocity());
  ApplyInitialVelocities(b);

  b.rec = ObjectRec{};
  b.rec.kind = b.kind;
  b.rec.body = &b;
  b.rec.children = &b.children;
  for (ColliderState* cs : b.children) b.rec.layerBits |= Layers::Mask(cs->layer);
  // Bullet keeps the address of b.rec, so the BodyState must stay at the same place in memory
  // while the body lives.
  body->setUserPointer(&b.rec);
  world_->addRigidBody(body);
  // The flag only stops addRigidBody from assigning world gravity; a reused body may still hold
  // the earlier value, so it is cleared here.
  if (!rb->useGravity) body->setGravity(btVector3(0, 0, 0));
  if (kinematic || !b.wheels.empty())
    body->forceActivationState(DISABLE_DEACTIVATION);
  else
    body->forceActivationState(ACTIVE_TAG);
  body->activate(true);
  b.inWorld = true;
  used_ = true;
  b.rebuild = false;
  b.written = false;
  n->localToWorld();
  // Marks the current node pose as known, so the next SyncBodyPose does not take it for a
  // teleport.
  b.seenVersion = n->transformVersion();
  // Triggers that follow the body, re-seated for the new centre of mass.
  for (ColliderState* cs : b.triggers) {
    if (!cs->object) continue;
    world_->removeCollisionObject(cs->object.get());
    cs->rec.kind = b.kind;
    cs->object->setWorldTransform(pose * cs->comLocal);
    world_->addCollisionObject(cs->object.get());
  }
}

void World::SyncBodyPose(BodyState& b) {
  if (!b.inWorld) return;
  Rigidbody* rb = b.rb;
  Node* n = rb->node();
  btRigidBody* body = b.body.get();
  const std::uint64_t version = n->transformVersion();
  const btTransform toCom(btQuaternion::getIdentity(), ToBt(b.com));
  if (b.kind == Kind::Kinematic) {
    // The move flags stay set here: WriteBack still needs the targets after the step, and clears
    // them then. A target given for only position or rotation takes the other half from the node.
    if (rb->hasMovePosition_ || rb->hasMoveRotation_ || version != b.seenVersion) {
      const Vec3 p = rb->hasMovePosition_ ? rb->movePosition_ : n->position();
      const Quat q = rb->hasMoveRotation_ ? rb->moveRotation_ : n->rotation();
      if (Finite(p) && Finite(q)) {
        // Bullet derives the kinematic velocity from the previous pose when the step starts.
        body->setWorldTransform(MakeTransform(p, glm::normalize(q)) * toCom);
        world_->updateSingleAabb(body);
      }
      n->localToWorld();
      b.seenVersion = n->transformVersion();
    }
  } else {
    const bool moved = rb->hasMovePosition_ || rb->hasMoveRotation_ || version != b.seenVersion;
    if (moved) {
      const Vec3 p = rb->hasMovePosition_ ? rb->movePosition_ : n->position();
      const Quat q = rb->hasMoveRotation_ ? rb->moveRotation_ : n->rotation();
      rb->hasMovePosition_ = rb->hasMoveRotation_ = false;
      if (Finite(p) && Finite(q)) {
        const btTransform t = MakeTransform(p, glm::normalize(q)) * toCom;
        body->setWorldTransform(t);
        // Unlike the kinematic case, both poses are set, so the jump is a teleport and not motion.
        // The body's velocity is kept.
        body->setInterpolationWorldTransform(t);
        body->activate(true);
        world_->updateSingleAabb(body);
        if (p != n->position()) n->SetPosition(p);
        if (q != n->rotation()) n->SetRotation(q);
      } else {
        // The version is still marked as seen below, so a bad pose is logged once per change and
        // not on every step.
        Debug::Log("Rigidbody " + n->Path() + ": pose is not finite; kept where it was");
      }
      n->localToWorld();
      b.seenVersion = n->transformVersion();
      b.written = false;
    }
  }
  const btTransform& t = body->getWorldTransform();
  // Runs even when the node did not move, because the previous step may have moved the body.
  // Triggers therefore take part in a step at the pose the body has when it starts.
  for (ColliderState* cs : b.triggers) {
    if (!cs->object) continue;
    cs->object->setWorldTransform(t * cs->comLocal);
    world_->updateSingleAabb(cs->object.get());
  }
}

void World::WriteBack(BodyState& b) {
  if (!b.inWorld) return;
  Rigidbody* rb = b.rb;
  Node* n = rb->node();
  btRigidBody* body = b.body.get();
  if (b.kind == Kind::Kinematic) {
    if (rb->hasMovePosition_ || rb->hasMoveRotation_) {
      if (rb->hasMovePosition_ && Finite(rb->movePosition_)) n->SetPosition(rb->movePosition_);
      if (rb->hasMoveRotation_ && Finite(rb->moveRotation_)) n->SetRotation(glm::normalize(rb->moveRotation_));
      rb->hasMovePosition_ = rb->hasMoveRotation_ = false;
      n->localToWorld();
      b.seenVersion = n->transformVersion();
    }
    return;
  }
  const btVector3 w = body->getAngularVelocity();
  const float maxW = rb->maxAngularVelocity;
  // Scaling keeps the spin axis: (0, 30, 0) with a limit of 7 becomes (0, 7, 0). It comes before
  // the early return below, so an unchanged pose does not skip the limit.
  if (w.length2() > maxW * maxW) body->setAngularVelocity(w * (maxW / w.length()));
  const btTransform& t = body->getWorldTransform();
  // A sleeping body keeps exactly the same transform and stops here. A rebuild or teleport clears
  // written, which forces a fresh comparison with the node.
  if (b.written && SameTransform(t, b.lastWritten)) return;
  const Quat q = ToQuat(t.getRotation());
  const Vec3 p = ToVec3(t.getOrigin()) - q * b.com;
  // A body at rest where its node stands (the round trip through Bullet differs in the last
  // bits) leaves the node alone: what watches the node for movement sees none.
  const Quat nq = n->rotation();
  // q and -q are the same rotation, so the smaller of the two distances counts.
  const float dq = std::min(glm::length(glm::vec4(q.x - nq.x, q.y - nq.y, q.z - nq.z, q.w - nq.w)),
                            glm::length(glm::vec4(q.x + nq.x, q.y + nq.y, q.z + nq.z, q.w + nq.w)));
  if (glm::length(p - n->position()) > 1e-6f || dq > 1e-6f) {
    n->SetRotation(q);
    n->SetPosition(p);
  }
  n->localToWorld();
  // Without this the next SyncBodyPose would see this write as a teleport and wake the body, so it
  // could never fall asleep.
  b.seenVersion = n->transformVersion();
  b.lastWritten = t;
  b.written = true;
}

}  // namespace engine::physics
