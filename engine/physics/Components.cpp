// The physics components' own side: settings, registration with the world, and the queries and
// commands that game code calls between steps.
#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/physics/PhysicsConvert.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

using physics::Finite;
using physics::ToBt;
using physics::ToVec3;
using physics::World;

CURBSIDE_REGISTER_COMPONENT(Rigidbody);
CURBSIDE_REGISTER_COMPONENT(BoxCollider);
CURBSIDE_REGISTER_COMPONENT(SphereCollider);
CURBSIDE_REGISTER_COMPONENT(MeshCollider);
CURBSIDE_REGISTER_COMPONENT(WheelCollider);

// ---- Bounds

bool Bounds::Contains(const Vec3& p) const {
  // Points on the faces count as inside. A NaN coordinate fails its comparison, so such a point is
  // outside.
  const Vec3 lo = min(), hi = max();
  return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
}

// ---- Collider

void Collider::OnEnable() { World::Get().Register(this); }
void Collider::OnDisable() { World::Get().Unregister(this); }

// Searches from the collider's own node upwards at each call, with nothing cached. A disabled or
// destroyed body is passed over, so switching off the body on this node hands the collider to the
// next enabled one above.
Rigidbody* Collider::attachedRigidbody() const {
  for (const Node* p = node(); p; p = p->parent())
    for (const auto& c : p->components()) {
      if (c->destroyed() || !c->enabled()) continue;
      if (auto* rb = dynamic_cast<Rigidbody*>(c.get())) return rb;
    }
  return nullptr;
}

// Having a state is not enough: a collider can be known to the world and still have no place in
// it, or have been rejected.
bool Collider::inWorld() const {
  return state_ && state_->place != physics::Place::None && state_->place != physics::Place::Rejected;
}

// Works from the present settings and node transform, not from the built shape, so it also answers
// for a collider outside the world.
Bounds Collider::bounds() const {
  ColliderShapeDesc d;
  Describe(d);
  const Mat4& m = node()->localToWorld();
  // Takes the box around all eight transformed corners, since a turned box needs a larger upright
  // one: a unit cube turned 45 degrees about y gets extents of about 0.71 in x and z. The bits of
  // i pick the signs, so 5 (binary 101) is +x, -y, +z.
  auto boxBounds = [&m](const Vec3& centre, const Vec3& half) {
    Vec3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
    for (int i = 0; i < 8; ++i) {
      const Vec3 corner = centre + Vec3(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z);
      const Vec3 w(m * Vec4(corner, 1));
      lo = glm::min(lo, w);
      hi = glm::max(hi, w);
    }
    return Bounds{(lo + hi) * 0.5f, (hi - lo) * 0.5f};
  };
  // A sphere stays a sphere under uneven scale and takes the largest axis: radius 0.5 at scale (1,
  // 2, 1) gives 1. The absolute value keeps mirrored nodes from giving negative extents.
  const Vec3 s = glm::abs(node()->lossyScale());
  const float maxScale = std::max(s.x, std::max(s.y, s.z));
  switch (d.type) {
    case ColliderShapeDesc::Type::Box:
      return boxBounds(d.center, glm::abs(d.size) * 0.5f);
    case ColliderShapeDesc::Type::Sphere:
      return Bounds{Vec3(m * Vec4(d.center, 1)), Vec3(std::fabs(d.radius) * maxScale)};
    case ColliderShapeDesc::Type::Mesh: {
      auto mesh = World::Get().LoadMesh(d.mesh);
      // A mesh with a problem has no usable extent, so it answers an empty box at the node.
      if (!mesh->problem.empty()) return Bounds{node()->position(), Vec3(0)};
      return boxBounds((mesh->min + mesh->max) * 0.5f, (mesh->max - mesh->min) * 0.5f);
    }
    case ColliderShapeDesc::Type::Wheel: {
      // The cast holds because only WheelCollider describes itself as Type::Wheel; another class
      // using that type would break it.
      const auto& w = static_cast<const WheelCollider&>(*this);
      Vec3 p;
      Quat q;
      w.GetWorldPose(p, q);
      return Bounds{p, Vec3(std::fabs(w.radius) * maxScale)};
    }
  }
  return Bounds{node()->position(), Vec3(0)};
}

// ---- shapes

void BoxCollider::Fields(FieldIO& io) {
  io("isTrigger", isTrigger);
  io("center", center);
  io("size", size);
}
void BoxCollider::Describe(ColliderShapeDesc& out) const {
  // Starts from defaults so that a reused description keeps nothing from its last use, such as a
  // mesh path.
  out = ColliderShapeDesc{};
  out.type = ColliderShapeDesc::Type::Box;
  out.isTrigger = isTrigger;
  out.center = center;
  out.size = size;
}
// Must compare every setting that Describe writes; a new one left out here would change without
// the mismatch being seen. Exact comparison is right for copied values, and a NaN never equals
// itself, so a box holding one never matches.
bool BoxCollider::Matches(const ColliderShapeDesc& b) const {
  return b.type == ColliderShapeDesc::Type::Box && b.isTrigger == isTrigger && b.center == center && b.size == size;
}

void SphereCollider::Fields(FieldIO& io) {
  io("isTrigger", isTrigger);
  io("center", center);
  io("radius", radius);
}
void SphereCollider::Describe(ColliderShapeDesc& out) const {
  out = ColliderShapeDesc{};
  out.type = ColliderShapeDesc::Type::Sphere;
  out.isTrigger = isTrigger;
  out.center = center;
  out.radius = radius;
}
bool SphereCollider::Matches(const ColliderShapeDesc& b) const {
  return b.type == ColliderShapeDesc::Type::Sphere && b.isTrigger == isTrigger && b.center == center &&
         b.radius == radius;
}

void MeshCollider::Fields(FieldIO& io) {
  io("isTrigger", isTrigger);
  io("convex", convex);
  io("mesh", mesh);
}
void MeshCollider::Describe(ColliderShapeDesc& out) const {
  out = ColliderShapeDesc{};
  out.type = ColliderShapeDesc::Type::Mesh;
  out.isTrigger = isTrigger;
  out.convex = convex;
  out.mesh = mesh;
}
bool MeshCollider::Matches(const ColliderShapeDesc& b) const {
  return b.type == ColliderShapeDesc::Type::Mesh && b.isTrigger == isTrigger && b.convex == convex && b.mesh == mesh;
}

// ---- WheelCollider

void JointSpring::Fields(FieldIO& io) {
  io("spring", spring);
  io("damper", damper);
  io("targetPosition", targetPosition);
}

void WheelFrictionCurve::Fields(FieldIO& io) {
  io("extremumSlip", extremumSlip);
  io("extremumValue", extremumValue);
  io("asymptoteSlip", asymptoteSlip);
  io("asymptoteValue", asymptoteValue);
  io("stiffness", stiffness);
}

float WheelFrictionCurve::Evaluate(float slip) const {
  const float x = std::fabs(slip);
  float v;
  // Keeps the division by extremumSlip below from meeting zero; the asymptoteSlip test further
  // down does the same for the falling part.
  if (extremumSlip <= 0) {
    v = asymptoteValue;
  } else if (x <= extremumSlip) {
    // Rises with a slope of 2·value/slip and flattens into the extremum.
    const float t = x / extremumSlip;
    v = extremumValue * t * (2 - t);
  } else if (x >= asymptoteSlip || asymptoteSlip <= extremumSlip) {
    v = asymptoteValue;
  } else {
    const float u = (x - extremumSlip) / (asymptoteSlip - extremumSlip);
    v = extremumValue + (asymptoteValue - extremumValue) * u * u * (3 - 2 * u);
  }
  return v * stiffness;
}

void WheelCollider::Fields(FieldIO& io) {
  io("mass", mass);
  io("radius", radius);
  io("wheelDampingRate", wheelDampingRate);
  io("suspensionDistance", suspensionDistance);
  io("center", center);
  io("suspensionSpring", suspensionSpring);
  io("forwardFriction", forwardFriction);
  io("sidewaysFriction", sidewaysFriction);
  io("motorTorque", motorTorque);
  io("brakeTorque", brakeTorque);
  io("steerAngle", steerAngle);
}

void WheelCollider::Describe(ColliderShapeDesc& out) const {
  out = ColliderShapeDesc{};
  out.type = ColliderShapeDesc::Type::Wheel;
  out.center = center;
}

// Only the type counts, so changing a wheel's radius, centre or suspension never makes its built
// shape stale. Code that uses those settings has to read them from the component.
bool WheelCollider::Matches(const ColliderShapeDesc& b) const { return b.type == ColliderShapeDesc::Type::Wheel; }

void WheelCollider::GetWorldPose(Vec3& position, Quat& rotation) const {
  const Node* n = node();
  const Quat q = n->rotation();
  const Vec3 mount(n->localToWorld() * Vec4(Finite(center) ? center : Vec3(0), 1));
  // Until the wheel is simulated it hangs at full suspension travel. With the mount at height 1 on
  // an upright node and a distance of 0.3, the wheel centre is at 0.7.
  const float extension = simulated_ ? extension_ : (Finite(suspensionDistance) ? suspensionDistance : 0.0f);
  position = mount - q * Vec3(0, 1, 0) * extension;
  const float steer = Finite(steerAngle) ? steerAngle : 0.0f;
  // Reads from right to left: the wheel spins about its axle, is then steered about the up axis,
  // and last turns with the node. Swapping the first two would tilt the axle as the wheel rolls.
  rotation = q * glm::angleAxis(glm::radians(steer), Vec3(0, 1, 0)) *
             glm::angleAxis(glm::radians(spinAngle_), Vec3(1, 0, 0));
}

// In the air hit is left as it was, so callers must look at the answer first.
bool WheelCollider::GetGroundHit(WheelHit& hit) const {
  if (!grounded_) return false;
  hit = hit_;
  hit.collider = hitCollider_.get();
  return true;
}

// spin_ is in radians per second: one full turn, 2 pi, gives 60.
float WheelCollider::rpm() const { return spin_ * 60.0f / (2.0f * glm::pi<float>()); }

// How far the spring is pushed in: a distance of 0.3 with an extension of 0.1 gives 0.2. It is
// zero until the wheel has been simulated.
float WheelCollider::compression() const {
  const float sd = Finite(suspensionDistance) ? suspensionDistance : 0.0f;
  return simulated_ ? sd - extension_ : 0.0f;
}

// ---- Rigidbody

void Rigidbody::Fields(FieldIO& io) {
  io("mass", mass);
  io("drag", drag);
  io("angularDrag", angularDrag);
  io("useGravity", useGravity);
  io("isKinematic", isKinematic);
  io("automaticCenterOfMass", automaticCenterOfMass);
  io("centerOfMass", centerOfMass);
  io("constraints", constraints);
  io("sleepThreshold", sleepThreshold);
  io("maxAngularVelocity", maxAngularVelocity);
}

void Rigidbody::OnEnable() {
  // A body without gravity rests until something hits it: it counts as still until then.
  if (isKinematic || useGravity) node()->MarkMovable();
  World::Get().Register(this);
}

void Rigidbody::OnDisable() {
  World::Get().Unregister(this);
  // Pushes collected but not yet applied are dropped, so they do not hit the body when it is
  // enabled again.
  force_ = torque_ = impulse_ = angularImpulse_ = Vec3(0);
  acceleration_ = angularAcceleration_ = velocityChange_ = angularVelocityChange_ = Vec3(0);
}

namespace {
bool CheckFinite(const Rigidbody& rb, const Vec3& v, const char* what) {
  if (Finite(v)) return true;
  Debug::Log(std::string("Rigidbody ") + rb.node()->Path() + ": " + what + " is not finite; ignored");
  return false;
}
}  // namespace

// Bullet's value counts while the body exists there; before that the velocity set in advance is
// given, or zero.
Vec3 Rigidbody::velocity() const {
  if (const btRigidBody* b = World::Get().BodyOf(this)) return ToVec3(b->getLinearVelocity());
  return hasInitialVelocity_ ? initialVelocity_ : Vec3(0);
}

void Rigidbody::SetVelocity(const Vec3& v) {
  if (!CheckFinite(*this, v, "velocity")) return;
  if (btRigidBody* b = World::Get().BodyOf(this); b && !isKinematic) {
    // Bullet's linear factor is multiplied in per axis, so an axis with factor 0 stays still: (3,
    // 0, 1) with x locked becomes (0, 0, 1).
    b->setLinearVelocity(ToBt(v) * b->getLinearFactor());
    // Setting a velocity does not wake a sleeping Bullet body, which would then not move.
    b->activate(true);
    return;
  }
  hasInitialVelocity_ = true;
  initialVelocity_ = v;
}

Vec3 Rigidbody::angularVelocity() const {
  if (const btRigidBody* b = World::Get().BodyOf(this)) return ToVec3(b->getAngularVelocity());
  return hasInitialAngularVelocity_ ? initialAngularVelocity_ : Vec3(0);
}

// Follows SetVelocity, with the angular factor locking axes of rotation.
void Rigidbody::SetAngularVelocity(const Vec3& w) {
  if (!CheckFinite(*this, w, "angularVelocity")) return;
  if (btRigidBody* b = World::Get().BodyOf(this); b && !isKinematic) {
    b->setAngularVelocity(ToBt(w) * b->getAngularFactor());
    b->activate(true);
    return;
  }
  hasInitialAngularVelocity_ = true;
  initialAngularVelocity_ = w;
}

// Adds the part that comes from turning, which grows with the distance from the centre of mass: a
// spin of (0, 2, 0) at a point 1 along x adds (0, 0, -2).
Vec3 Rigidbody::GetPointVelocity(const Vec3& p) const {
  return velocity() + glm::cross(angularVelocity(), p - worldCenterOfMass());
}

// Only adds to a sum, so several calls before a step combine and velocity() does not change on
// return. Each mode has its own sum because they treat mass and step time differently.
void Rigidbody::AddForce(const Vec3& f, ForceMode mode) {
  if (!CheckFinite(*this, f, "force")) return;
  switch (mode) {
    case ForceMode::Force: force_ += f; break;
    case ForceMode::Acceleration: acceleration_ += f; break;
    case ForceMode::Impulse: impulse_ += f; break;
    case ForceMode::VelocityChange: velocityChange_ += f; break;
  }
}

void Rigidbody::AddRelativeForce(const Vec3& f, ForceMode mode) { AddForce(node()->rotation() * f, mode); }

void Rigidbody::AddTorque(const Vec3& t, ForceMode mode) {
  if (!CheckFinite(*this, t, "torque")) return;
  switch (mode) {
    case ForceMode::Force: torque_ += t; break;
    case ForceMode::Acceleration: angularAcceleration_ += t; break;
    case ForceMode::Impulse: angularImpulse_ += t; break;
    case ForceMode::VelocityChange: angularVelocityChange_ += t; break;
  }
}

void Rigidbody::AddForceAtPosition(const Vec3& f, const Vec3& p, ForceMode mode) {
  // Both inputs are checked before anything is added, so a bad position cannot leave the force in
  // without its torque.
  if (!CheckFinite(*this, f, "force") || !CheckFinite(*this, p, "force position")) return;
  // A force off the centre of mass is that force plus a torque; modes that ignore mass scale by
  // it first so the turning part stays physical.
  const bool scaled = mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange;
  // With mass 2, an Acceleration of (0, 3, 0) becomes a Force of (0, 6, 0); applied 1 along x from
  // the centre of mass it adds a torque of (0, 0, 6).
  const Vec3 real = scaled ? f * mass : f;
  const ForceMode base = mode == ForceMode::Force || mode == ForceMode::Acceleration ? ForceMode::Force
                                                                                      : ForceMode::Impulse;
  AddForce(real, base);
  AddTorque(glm::cross(p - worldCenterOfMass(), real), base);
}

// Stores the target and leaves the node where it is; a later call replaces an earlier one.
void Rigidbody::MovePosition(const Vec3& p) {
  if (!CheckFinite(*this, p, "MovePosition target")) return;
  hasMovePosition_ = true;
  movePosition_ = p;
}

void Rigidbody::MoveRotation(const Quat& q) {
  // A quaternion of almost no length has no direction, and normalizing it below would divide by
  // nearly zero.
  if (!physics::Finite(q) || glm::length(q) < 1e-6f) {
    Debug::Log("Rigidbody " + node()->Path() + ": MoveRotation target is not a rotation; ignored");
    return;
  }
  hasMoveRotation_ = true;
  moveRotation_ = glm::normalize(q);
}

// A kinematic body answers with its pending target, so code that moves it in small steps builds on
// the last one. Other bodies answer with the node's position.
Vec3 Rigidbody::position() const { return hasMovePosition_ && isKinematic ? movePosition_ : node()->position(); }
Quat Rigidbody::rotation() const { return hasMoveRotation_ && isKinematic ? moveRotation_ : node()->rotation(); }

// In the world the centre the simulation holds counts, not the setting. Outside it an automatic
// centre is not worked out, and the node's origin is used.
Vec3 Rigidbody::EffectiveCenterOfMass() const {
  if (state_ && state_->inWorld) return state_->com;
  return automaticCenterOfMass ? Vec3(0) : centerOfMass;
}

// The offset is turned with the node but not scaled by it.
Vec3 Rigidbody::worldCenterOfMass() const { return node()->position() + node()->rotation() * EffectiveCenterOfMass(); }

void Rigidbody::SetCenterOfMass(const Vec3& local) {
  if (!CheckFinite(*this, local, "centre of mass")) return;
  centerOfMass = local;
  // Without this the new centre would be ignored in favour of the automatic one.
  automaticCenterOfMass = false;
}

void Rigidbody::ResetCenterOfMass() { automaticCenterOfMass = true; }

Vec3 Rigidbody::inertiaTensor() const { return state_ && state_->inWorld ? state_->inertia : Vec3(0); }

void Rigidbody::WakeUp() {
  if (btRigidBody* b = World::Get().BodyOf(this)) b->activate(true);
}

void Rigidbody::Sleep() {
  btRigidBody* b = World::Get().BodyOf(this);
  // Bullet does not let a body marked DISABLE_DEACTIVATION go to sleep through setActivationState,
  // so returning here keeps it from being stopped yet left awake.
  if (!b || b->getActivationState() == DISABLE_DEACTIVATION) return;
  // The velocities are cleared so that the body does not carry on with its old motion when it
  // wakes.
  b->setLinearVelocity(btVector3(0, 0, 0));
  b->setAngularVelocity(btVector3(0, 0, 0));
  b->setActivationState(ISLAND_SLEEPING);
}

// A body that is not in the world counts as not sleeping.
bool Rigidbody::IsSleeping() const {
  const btRigidBody* b = World::Get().BodyOf(this);
  return b && !b->isActive();
}

bool Rigidbody::inWorld() const { return state_ && state_->inWorld; }

}  // namespace engine
