#pragma once
// The player's car. At creation it dresses the generic body template with the model of the car
// the player has chosen, fits the wheel colliders, corner probes and mirror cameras to that
// model, and then, each physics step once SetButton() has bound the three HUD controls, turns
// their state into motor torque, brake torque and steering on the wheel colliders. Hard
// contacts are reported to the in-game view as crashes, with a short immunity after each.
//
// Node layout under the body (the first child of "Player"): child 0 is the body container with
// "Wheel Colliders", "Car_Collider" (corner probes) and "CameraRoot" (mirror cameras); the model
// is added after them as child 3. Whatever is missing is skipped, with a log line.
#include <memory>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/Material.h"
#include "game/vehicle/PlayReport.h"

namespace engine {
class MeshRenderer;
class Rigidbody;
}  // namespace engine

namespace game {

class BreakAccelButton;
class GearButton;
class HandleButton;

// One axle. Templates name the two wheel colliders by path from the car body's node; empty
// paths mean the standard front (axle 0) and rear (axle 1) wheel names.
struct WheelInfo {
  engine::Ref<engine::WheelCollider> leftWheel;
  engine::NodeRef leftWheelMesh;
  engine::Ref<engine::WheelCollider> rightWheel;
  engine::NodeRef rightWheelMesh;
  bool motor = false;
  bool steering = false;
  bool reverseTurn = false;
  std::string leftWheelPath;
  std::string rightWheelPath;

  void Fields(engine::FieldIO& io) {
    io("leftWheel", leftWheelPath);
    io("rightWheel", rightWheelPath);
    io("motor", motor);
    io("steering", steering);
    io("reverseTurn", reverseTurn);
  }
};

class PlayerController : public engine::Component, public PlayReportUser {
  CURBSIDE_COMPONENT(PlayerController)
 public:
  static constexpr const char* kModelFolder = "Prefabs/InGame/Object/";
  static constexpr const char* kNormalMaterial = "Materials/Cars_Mobile";
  static constexpr const char* kBrakeMaterial = "Materials/Cars_Mobile_Break";
  static constexpr const char* kWheelNames[4] = {"Wheel_Front_L", "Wheel_Front_R", "Wheel_Rear_L", "Wheel_Rear_R"};

  float maxMotorTorque = 150;
  float maxBreakTorque = 750;
  engine::Ref<GearButton> gearButton;
  engine::Ref<HandleButton> handleButton;
  engine::Ref<BreakAccelButton> breakAccelButton;
  float maxSteeringAngle = 40;
  float crashImmunDistance = 0;
  std::shared_ptr<engine::Material> _material1;
  std::shared_ptr<engine::Material> _material2;
  std::vector<WheelInfo> truck_Infos;

  void Fields(engine::FieldIO& io) override {
    io("maxMotorTorque", maxMotorTorque);
    io("maxBreakTorque", maxBreakTorque);
    io("maxSteeringAngle", maxSteeringAngle);
    io("crashImmunDistance", crashImmunDistance);
    io("truck_Infos", truck_Infos);
  }

  void Awake() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const engine::Collision& collision) override;

  // Binds the HUD's "btnGear", "btnHand" and "btnBreakAccel"; until then the car is idle.
  void SetButton();
  // Copies each wheel collider's world pose onto its visible wheel.
  void VisualizeWheel(WheelInfo& wheelPair);

  engine::Rigidbody* body() const { return _rigidbody.get(); }
  // The car model (child 3 of the body container), or null when it could not be made.
  engine::Node* model() const { return _model.get(); }
  bool brakeLampsLit() const { return _brakeLampsLit; }
  bool controlsBound() const;
  std::int32_t carIndex() const { return _carIndex; }

 private:
  void CheckSettings();
  void MakeModel(engine::Node* container);
  void FitWheelColliders(engine::Node* container);
  void PlaceProbes(engine::Node* container);
  void PlaceMirrorCameras(engine::Node* container);
  void BindAxles();
  void ShowBrakeLamps(bool lit);

  engine::Ref<engine::Rigidbody> _rigidbody;
  engine::Ref<engine::MeshRenderer> _bodyRenderer;
  engine::NodeRef _model;
  engine::NodeRef _brakeLampGlow;
  bool _brakeLampsLit = false;
  std::int32_t _carIndex = 0;
};

}  // namespace game
