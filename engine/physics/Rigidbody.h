#pragma once
// A simulated body. Dynamic bodies are moved by the world and write their pose back to their
// node after each physics step; kinematic bodies follow their node (or MovePosition/MoveRotation)
// and push dynamic bodies out of the way. The colliders on this node and below it (down to the
// next Rigidbody) make up its shape.
#include <cstdint>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

namespace physics {
struct BodyState;
class World;
}  // namespace physics

enum class ForceMode : std::int32_t {
  Force = 0,           // newtons, over the step
  Impulse = 1,         // newton-seconds, at once
  VelocityChange = 2,  // metres per second, ignoring mass
  Acceleration = 5,    // metres per second squared, ignoring mass
};

// Bit flags of Rigidbody::constraints (world axes).
namespace RigidbodyConstraints {
enum : std::int32_t {
  None = 0,
  FreezePositionX = 2,
  FreezePositionY = 4,
  FreezePositionZ = 8,
  FreezeRotationX = 16,
  FreezeRotationY = 32,
  FreezeRotationZ = 64,
  FreezePosition = 14,
  FreezeRotation = 112,
  FreezeAll = 126,
};
}  // namespace RigidbodyConstraints

class Rigidbody final : public Component {
  CURBSIDE_COMPONENT(Rigidbody)
 public:
  float mass = 1;           // kg, > 0
  float drag = 0;           // linear damping per second
  float angularDrag = 0.05f;
  bool useGravity = true;
  bool isKinematic = false;
  // When set, the centre of mass is the volume centre of the colliders; SetCenterOfMass clears it.
  bool automaticCenterOfMass = true;
  Vec3 centerOfMass{0};  // body space, used when automaticCenterOfMass is clear
  std::int32_t constraints = RigidbodyConstraints::None;
  // Mass-normalised kinetic energy below which the body may fall asleep.
  float sleepThreshold = 0.005f;
  float maxAngularVelocity = 7;  // rad/s

  void Fields(FieldIO& io) override;
  void OnEnable() override;
  void OnDisable() override;

  Vec3 velocity() const;
  void SetVelocity(const Vec3& v);
  Vec3 angularVelocity() const;  // rad/s, world axes
  void SetAngularVelocity(const Vec3& w);
  Vec3 GetPointVelocity(const Vec3& worldPoint) const;

  // Forces and impulses are gathered and applied at the next physics step.
  void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
  void AddRelativeForce(const Vec3& localForce, ForceMode mode = ForceMode::Force);
  void AddTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(const Vec3& force, const Vec3& worldPosition, ForceMode mode = ForceMode::Force);

  // Kinematic: the pose reached over the next step (contacts see the motion). Dynamic: a teleport.
  void MovePosition(const Vec3& position);
  void MoveRotation(const Quat& rotation);

  // The body's pose (its node's pose once the world has written it).
  Vec3 position() const;
  Quat rotation() const;
  Vec3 worldCenterOfMass() const;
  // The centre of mass in use, body space.
  Vec3 EffectiveCenterOfMass() const;
  void SetCenterOfMass(const Vec3& local);
  void ResetCenterOfMass();
  // Diagonal inertia in body axes (kg·m²) as simulated; zero before the body enters the world.
  Vec3 inertiaTensor() const;

  void WakeUp();
  void Sleep();
  bool IsSleeping() const;
  // True while the body is simulated (not rejected for bad settings, node active).
  bool inWorld() const;

 private:
  friend class physics::World;
  physics::BodyState* state_ = nullptr;
  // Gathered until the next step, world space.
  Vec3 force_{0};                  // N
  Vec3 torque_{0};                 // N·m
  Vec3 impulse_{0};                // N·s
  Vec3 angularImpulse_{0};         // N·m·s
  Vec3 acceleration_{0};           // m/s², mass ignored
  Vec3 angularAcceleration_{0};    // rad/s², inertia ignored
  Vec3 velocityChange_{0};         // m/s
  Vec3 angularVelocityChange_{0};  // rad/s
  bool hasMovePosition_ = false;
  bool hasMoveRotation_ = false;
  Vec3 movePosition_{0};
  Quat moveRotation_{1, 0, 0, 0};
  // Velocities set before the body exists are applied when it enters the world.
  bool hasInitialVelocity_ = false;
  bool hasInitialAngularVelocity_ = false;
  Vec3 initialVelocity_{0};
  Vec3 initialAngularVelocity_{0};
};

}  // namespace engine
