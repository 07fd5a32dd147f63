#pragma once
// A parking bay (a mission under "MissionObject"): it counts the car's four corner probes inside
// its trigger, paints its lines green while the car stands parked in it, reports the car's
// presence to the in-game view and completes when the lever is put into park-hold with the car
// inside. Configured as a turntable (`_isRotate`), it slowly turns a car parked on it instead.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/Node.h"
#include "engine/render/Material.h"
#include "game/vehicle/PlayReportUser.h"

namespace game {

class GearButton;

class ParkingArea : public engine::Component, public PlayReportUser {
  CURBSIDE_COMPONENT(ParkingArea)
 public:
  static constexpr const char* kNormalMaterial = "Materials/Line_Y";
  static constexpr const char* kEndMaterial = "Materials/Line_G";
  // The parent name that marks a collider as one of the car's corner probes.
  static constexpr const char* kProbeParent = "Car_Collider";
  // Turntable speed, degrees per second of game time.
  static constexpr float kTurnSpeed = 10;

  bool _isDirection = true;
  bool _isRotate = true;
  std::shared_ptr<engine::Material> _normalMaterial;
  std::shared_ptr<engine::Material> _endMaterial;
  std::int32_t triggerEnterCount = 0;
  engine::NodeRef targetobject;
  engine::Ref<GearButton> gearButton;
  bool isClear = false;
  // Template: material paths; empty means the default lines.
  std::string normalMaterialPath;
  std::string endMaterialPath;

  void Fields(engine::FieldIO& io) override {
    io("_isDirection", _isDirection);
    io("_isRotate", _isRotate);
    io("_normalMaterial", normalMaterialPath);
    io("_endMaterial", endMaterialPath);
    io("triggerEnterCount", triggerEnterCount);
  }

  void Awake() override;
  // The car it watches and the lever whose park-hold completes it, handed over by the play.
  void SetPartners(engine::Node* car, GearButton* lever);
  void Update() override;
  void OnTriggerEnter(engine::Collider* other) override;
  void OnTriggerExit(engine::Collider* other) override;
  void OnCollisionEnter(const engine::Collision& collision) override;
  void OnCollisionStay(const engine::Collision& collision) override;
  void OnCollisionExit(const engine::Collision& collision) override;

  // All four probes inside and, for a directed bay, the car facing the bay's way.
  bool targetInCollider();
  void SetMeterialColor();

 private:
  engine::Node* Target();
  GearButton* Lever();
  void Report(bool clearMission);
  void Complete();
  void Turn();
  static bool IsProbe(const engine::Collider* other);
  bool _completed = false;
};

}  // namespace game
