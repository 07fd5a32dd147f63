#pragma once
// A raycast wheel on the Rigidbody above it: a spring-damper suspension along the node's down
// axis and a tyre whose grip follows a slip curve. The wheel's spin is simulated, so motor torque
// (N·m) drives the car through the tyre with F = T / r, and brake torque (N·m) slows the spin.
//
// The node is the suspension's mount: the wheel centre sits there at full compression and
// suspensionDistance below it at full extension. At rest the suspension carries the wheel's share
// of the body's weight at targetPosition (0 extended, 1 compressed), whatever the spring rate, so a
// parked car sits level and does not sink.
//
// Known limits: the tyre gives a little below its extremum (a stiff spring in slip), so a braked
// car on a 5 degree slope creeps by a few millimetres per second; a wheel is a single ray, so it
// drops into any gap under its centre and takes a kerb as a step, not a roll.
#include "engine/Math.h"
#include "engine/Node.h"
#include "engine/physics/Collider.h"

namespace engine {

struct JointSpring {
  float spring = 35000;         // N/m
  float damper = 4500;          // N·s/m
  float targetPosition = 0.5f;  // rest point, 0 fully extended .. 1 fully compressed
  void Fields(FieldIO& io);
};

// Grip as a multiple of the load for a given slip: rises to the extremum, falls to the asymptote.
struct WheelFrictionCurve {
  float extremumSlip = 0.4f;
  float extremumValue = 1;
  float asymptoteSlip = 0.8f;
  float asymptoteValue = 0.5f;
  float stiffness = 1;
  void Fields(FieldIO& io);
  float Evaluate(float slip) const;
};

struct WheelHit {
  Vec3 point{0};
  Vec3 normal{0};
  Vec3 forwardDir{0};
  Vec3 sidewaysDir{0};
  float force = 0;        // suspension force, N
  float forwardSlip = 0;  // braking positive, driving negative
  float sidewaysSlip = 0; // slip angle, radians
  Collider* collider = nullptr;
};

class WheelCollider final : public Collider {
  CURBSIDE_COMPONENT(WheelCollider)
 public:
  float mass = 20;  // kg, sets the spin inertia (a disc)
  float radius = 0.5f;
  float wheelDampingRate = 0.25f;  // N·m·s of spin damping
  float suspensionDistance = 0.3f;
  Vec3 center{0};  // mount point in the node's space
  JointSpring suspensionSpring;
  WheelFrictionCurve forwardFriction{0.4f, 1, 0.8f, 0.5f, 1};
  WheelFrictionCurve sidewaysFriction{0.2f, 1, 0.5f, 0.75f, 1};
  float motorTorque = 0;  // N·m, positive drives forward
  float brakeTorque = 0;  // N·m, >= 0
  float steerAngle = 0;   // degrees about the node's up axis, positive turns right

  void Fields(FieldIO& io) override;
  void Describe(ColliderShapeDesc& out) const override;
  bool Matches(const ColliderShapeDesc& built) const override;

  // Pose of the visible wheel: suspension travel, steering and spin applied.
  void GetWorldPose(Vec3& position, Quat& rotation) const;
  bool isGrounded() const { return grounded_; }
  bool GetGroundHit(WheelHit& hit) const;
  float rpm() const;
  // Mass carried by this wheel at rest, kg.
  float sprungMass() const { return sprungMass_; }
  // Suspension travel from full extension, metres (0 .. suspensionDistance).
  float compression() const;

 private:
  friend class physics::World;
  float spin_ = 0;       // rad/s, positive rolling forward
  float spinAngle_ = 0;  // degrees
  float extension_ = 0;  // wheel centre below the mount, metres
  bool grounded_ = false;
  float sprungMass_ = 0;
  bool simulated_ = false;
  bool badInputLogged_ = false;
  WheelHit hit_;
  Ref<Collider> hitCollider_;
};

}  // namespace engine
