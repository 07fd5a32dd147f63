/*
 * Assembles the player's car from the chosen model and drives it in physics steps from three
 * on-screen controls. Awake fits the model, wheel colliders, probes and mirror cameras under the
 * body's first child. SetButton looks up the controls, and until all three are found FixedUpdate
 * returns at once. From then on pedal, lever and wheel angle become torque, brake and steering,
 * and the same step runs down the crash immunity that OnCollisionEnter tests. Set-up problems are
 * logged and passed over, so the remaining parts are still fitted.
 */
#include "game/vehicle/PlayerController.h"

#include <cmath>
#include <type_traits>

#include "engine/Layers.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/Template.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/NodePath.h"
#include "game/data/MainManager.h"
#include "game/data/MetaInfo.h"
#include "game/vehicle/BreakAccelButton.h"
#include "game/vehicle/CarModelInfo.h"
#include "game/vehicle/GearButton.h"
#include "game/vehicle/HandleButton.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(PlayerController);

using Consts::MetaInfo;

namespace {
constexpr const char* kTag = "PlayerController ";

// The centre of mass sits well below the floor: the car cannot tip however hard it turns.
const engine::Vec3 kCenterOfMass(0, -1, 0);

// NaN, infinity and negative values take the fallback, while zero is accepted: a steering angle of
// -5 becomes 40, but 0 stays 0.
float SettingOr(float value, float fallback, const char* name) {
  if (std::isfinite(value) && value >= 0) return value;
  Debug::Log(std::string(kTag) + name + " is not a finite, non-negative number; uses " + std::to_string(fallback));
  return fallback;
}
}  // namespace

void PlayerController::Awake() {
  CheckSettings();
  _rigidbody = node()->GetComponent<engine::Rigidbody>();
  engine::Node* container = node()->GetChild(0);
  if (!container) Debug::Log(std::string(kTag) + "set-up: the body has no container node; no model is fitted");

  _carIndex = MainManager::Instance()->GetCarIndex();
  const auto carCount = static_cast<std::int32_t>(MetaInfo::playerCarList.size());
  // The index must be in range before MakeModel, PlaceProbes and PlaceMirrorCameras run, since
  // they index their tables with it unchecked.
  if (_carIndex < 0 || _carIndex >= carCount) {
    Debug::Log(std::string(kTag) + "set-up: car index " + std::to_string(_carIndex) + " is not a player car; uses 0");
    _carIndex = 0;
  }
  if (container) MakeModel(container);
  _material1 = engine::Material::Load(kNormalMaterial);
  _material2 = engine::Material::Load(kBrakeMaterial);

  engine::Node* model = _model.get();
  // Names come in left and right pairs, so axle 1 takes entries 2 and 3. There are names for two
  // axles only; a further axle gets no mesh here, and VisualizeWheel passes over a wheel without
  // one.
  for (size_t axle = 0; axle < truck_Infos.size() && axle < 2; ++axle) {
    WheelInfo& w = truck_Infos[axle];
    w.leftWheelMesh = model ? model->Find(kWheelNames[axle * 2]) : nullptr;
    w.rightWheelMesh = model ? model->Find(kWheelNames[axle * 2 + 1]) : nullptr;
  }
  if (container) {
    FitWheelColliders(container);
    if (model) {
      // Pickups, gates and patrol cars recognise the car by this layer. The loop covers the
      // model's direct children, so a collider deeper down needs the layer from elsewhere.
      const int player = engine::Layers::Player;
      model->SetLayer(player);
      for (auto& child : model->children()) child->SetLayer(player);
    }
    PlaceProbes(container);
    PlaceMirrorCameras(container);
  }
  BindAxles();
  if (engine::Rigidbody* rb = _rigidbody.get()) rb->SetCenterOfMass(kCenterOfMass);
  else Debug::Log(std::string(kTag) + "set-up: the car body has no Rigidbody");
}

void PlayerController::CheckSettings() {
  maxMotorTorque = SettingOr(maxMotorTorque, 150, "maxMotorTorque");
  maxBreakTorque = SettingOr(maxBreakTorque, 750, "maxBreakTorque");
  maxSteeringAngle = SettingOr(maxSteeringAngle, 40, "maxSteeringAngle");
  // A negative value is let through because the immunity is only ever tested with > 0, so it means
  // the same as zero.
  if (!std::isfinite(crashImmunDistance)) {
    Debug::Log(std::string(kTag) + "crashImmunDistance is not finite; uses 0");
    crashImmunDistance = 0;
  }
}

void PlayerController::MakeModel(engine::Node* container) {
  const std::string path = kModelFolder + MetaInfo::playerCarList[static_cast<size_t>(_carIndex)];
  engine::Node* model = engine::Instantiate(path, container);
  if (!model) {
    Debug::Log(std::string(kTag) + "set-up: no car model at " + path);
    // _model stays null here, and the later steps test for that instead of failing.
    return;
  }
  _model = model;
  _bodyRenderer = model->GetComponent<engine::MeshRenderer>();
  _brakeLampGlow = model->Find("BrakeLamps");
}

void PlayerController::FitWheelColliders(engine::Node* container) {
  engine::Node* wheels = container->Find("Wheel Colliders");
  if (!wheels) {
    Debug::Log(std::string(kTag) + "set-up: no \"Wheel Colliders\" under the body; the car has no wheels");
    return;
  }
  engine::Node* model = _model.get();
  if (!model) return;
  const auto* info = model->GetComponent<CarModelInfo>();
  for (auto& w : wheels->children()) {
    // Collider nodes and model wheels are paired by name, so renaming one side leaves that
    // collider at its template position.
    engine::Node* visible = model->Find(w->name());
    if (!visible) {
      Debug::Log(std::string(kTag) + "set-up: the model has no wheel " + w->name());
      continue;
    }
    w->SetPosition(visible->position());
    // A wheel the size of the model's wheel rests with its centre where the model has it.
    if (auto* wc = w->GetComponent<engine::WheelCollider>()) {
      if (info && std::isfinite(info->wheelRadius) && info->wheelRadius > 0) wc->radius = info->wheelRadius;
      // The suspension lets the wheel hang below the collider's centre, so the centre is raised by
      // the expected droop. With targetPosition 0.5 and suspensionDistance 0.2 that is (1 - 0.5) *
      // 0.2 = 0.1 units.
      const float rest = (1 - wc->suspensionSpring.targetPosition) * wc->suspensionDistance;
      if (std::isfinite(rest)) wc->center = engine::Vec3(0, rest, 0);
    }
  }
}

void PlayerController::PlaceProbes(engine::Node* container) {
  engine::Node* probes = container->Find("Car_Collider");
  if (!probes) {
    Debug::Log(std::string(kTag) + "set-up: no \"Car_Collider\" under the body; bays cannot see the car");
    return;
  }
  // Rows run parallel to playerCarList, so a new car needs a row here and in playerCarCameraList
  // too. Probes are matched to entries by child order, not by name.
  const auto& row = MetaInfo::playerCarAreaList[static_cast<size_t>(_carIndex)];
  for (size_t i = 0; i < probes->childCount(); ++i) {
    if (i >= row.size()) {
      Debug::Log(std::string(kTag) + "set-up: more than four corner probes; " + probes->GetChild(i)->name() +
                 " keeps its place");
      continue;
    }
    probes->GetChild(i)->SetLocalPosition(row[i]);
  }
}

void PlayerController::PlaceMirrorCameras(engine::Node* container) {
  engine::Node* root = container->Find("CameraRoot");
  if (!root) {
    Debug::Log(std::string(kTag) + "set-up: no \"CameraRoot\" under the body; no mirrors");
    return;
  }
  const auto& row = MetaInfo::playerCarCameraList[static_cast<size_t>(_carIndex)];
  const char* names[3] = {"LeftCamera", "RightCamera", "BackCamera"};
  for (size_t k = 0; k < 3; ++k) {
    engine::Node* cam = root->Find(names[k]);
    if (!cam) {
      Debug::Log(std::string(kTag) + "set-up: no mirror camera " + names[k]);
      continue;
    }
    // A row alternates position and angles in the order of names: RightCamera, k = 1, reads
    // entries 2 and 3. The row therefore needs six entries.
    cam->SetLocalPosition(row[2 * k]);
    cam->SetLocalEulerAngles(row[2 * k + 1]);
  }
}

// Finds the colliders that FixedUpdate drives. A path from the template wins; an empty one falls
// back to the standard wheel name, for the first two axles only.
void PlayerController::BindAxles() {
  if (truck_Infos.empty()) Debug::Log(std::string(kTag) + "set-up: the body template lists no axles; the car cannot drive");
  engine::Node* container = node()->GetChild(0);
  const std::string wheelsPath = container ? container->name() + "/Wheel Colliders/" : std::string();
  for (size_t axle = 0; axle < truck_Infos.size(); ++axle) {
    WheelInfo& w = truck_Infos[axle];
    auto resolve = [&](const std::string& path, size_t side) -> engine::WheelCollider* {
      std::string p = path;
      if (p.empty() && axle < 2 && !wheelsPath.empty()) p = wheelsPath + kWheelNames[axle * 2 + side];
      engine::Node* n = engine::ResolveNodePath(node(), p);
      auto* wc = n ? n->GetComponent<engine::WheelCollider>() : nullptr;
      if (!wc) Debug::Log(std::string(kTag) + "set-up: axle " + std::to_string(axle) + " has no wheel collider at \"" + p + "\"");
      return wc;
    };
    w.leftWheel = resolve(w.leftWheelPath, 0);
    w.rightWheel = resolve(w.rightWheelPath, 1);
  }
}

void PlayerController::SetButton() {
  // The second argument is a typed null pointer that is never read; it only tells the lambda which
  // component type to look for.
  auto take = [](const char* name, auto* typed) {
    using T = std::remove_pointer_t<decltype(typed)>;
    // Lookup is by name in the scene, so SetButton has to be called once the controls exist, and
    // again if they are rebuilt.
    engine::Node* n = engine::Scene::Find(name);
    T* c = n ? n->GetComponent<T>() : nullptr;
    if (!c) Debug::Log(std::string(kTag) + "SetButton() : no control on \"" + name + "\"");
    return c;
  };
  gearButton = take("btnGear", static_cast<GearButton*>(nullptr));
  handleButton = take("btnHand", static_cast<HandleButton*>(nullptr));
  breakAccelButton = take("btnBreakAccel", static_cast<BreakAccelButton*>(nullptr));
}

bool PlayerController::controlsBound() const { return gearButton && handleButton && breakAccelButton; }

void PlayerController::VisualizeWheel(WheelInfo& wheelPair) {
  const std::pair<engine::WheelCollider*, engine::Node*> sides[2] = {
      {wheelPair.leftWheel.get(), wheelPair.leftWheelMesh.get()},
      {wheelPair.rightWheel.get(), wheelPair.rightWheelMesh.get()}};
  for (const auto& [wheel, mesh] : sides) {
    if (!wheel || !mesh) continue;
    engine::Vec3 p;
    engine::Quat q;
    // The physics pose includes suspension travel, steering and spin, so the visible wheel follows
    // all three without any calculation here.
    wheel->GetWorldPose(p, q);
    mesh->SetPosition(p);
    mesh->SetRotation(q);
  }
}

void PlayerController::FixedUpdate() {
  GearButton* gear = gearButton.get();
  HandleButton* handle = handleButton.get();
  BreakAccelButton* pedals = breakAccelButton.get();
  if (!gear || !handle || !pedals) return;

  const std::int32_t pedal = pedals->GetCursor();
  const std::int32_t lever = gear->GetCursor();
  const float angle = handle->GetAngle();

  float motor = 0, brake = 0;
  bool brakeLamps = false;
  // The brake pedal is tested first and wins over any lever position. motor then stays 0 and is
  // still written below, which clears the torque of the previous step.
  if (pedal == BreakAccelButton::kBrake) {
    brake = maxBreakTorque;
    brakeLamps = true;
  } else if (lever == 0 || lever == 2) {
    // Forward or reverse; with no pedal the car creeps at a tenth of full torque.
    const float torque = pedal == BreakAccelButton::kAccel ? maxMotorTorque : maxMotorTorque / 10;
    motor = lever == 0 ? torque : -torque;
  } else {
    // The lever holds the car without lighting the brake lamps; only the pedal does that.
    brake = maxBreakTorque;  // hold and park-hold
  }
  ShowBrakeLamps(brakeLamps);

  // 0 - x, not -x: a centred wheel gives +0, never -0.
  const float steer = 0.0f - angle * maxSteeringAngle / HandleButton::kMaxAngle;
  for (WheelInfo& axle : truck_Infos) {
    engine::WheelCollider* l = axle.leftWheel.get();
    engine::WheelCollider* r = axle.rightWheel.get();
    if (axle.steering) {
      // A wheel angle of 270 with a maximum of 40 gives steer = 0 - 270 * 40 / 540 = -20; a
      // reverseTurn axle gets 20 and turns the opposite way.
      const float s = axle.reverseTurn ? -steer : steer;
      if (l) l->steerAngle = s;
      if (r) r->steerAngle = s;
    }
    if (axle.motor) {
      if (l) l->motorTorque = motor;
      if (r) r->motorTorque = motor;
      engine::Rigidbody* rb = l ? l->attachedRigidbody() : _rigidbody.get();
      const float speed = rb ? glm::length(rb->velocity()) : 0.0f;
      // The return speed follows the car's speed and is refreshed only here, so a body without a
      // motor axle would never update it.
      handle->SetToZeroVelocity(speed * MetaInfo::toZeroHandleValue);
      // At a standstill the speed is 0 and the immunity does not shrink: waiting beside an
      // obstacle does not use it up.
      if (crashImmunDistance > 0) crashImmunDistance -= speed;
    }
    // Braking reaches all axles, driven or not, and a brake of 0 has to be written too, to release
    // the wheels.
    if (l) l->brakeTorque = brake;
    if (r) r->brakeTorque = brake;
    VisualizeWheel(axle);
  }
}

void PlayerController::ShowBrakeLamps(bool lit) {
  // FixedUpdate calls this in every driven step, so the material and the glow are touched only
  // when the state changes.
  if (lit == _brakeLampsLit) return;
  _brakeLampsLit = lit;
  const auto& material = lit ? _material2 : _material1;
  // Only material slot 0 is swapped. If a material failed to load, the body keeps its look and the
  // glow still switches.
  if (engine::MeshRenderer* r = _bodyRenderer.get(); r && material) r->SetMaterial(material, 0);
  if (engine::Node* glow = _brakeLampGlow.get()) glow->SetActive(lit);
}

void PlayerController::OnCollisionEnter(const engine::Collision& collision) {
  // Objects with this text anywhere in their name can be driven over: they neither count as a
  // crash nor start the immunity.
  if (collision.other && collision.other->name().find("Object_Bump") != std::string::npos) return;
  if (crashImmunDistance > 0) return;
  // The car's own position stands in when the collision brings no contact points.
  engine::Vec3 point = node()->position();
  if (!collision.contacts.empty()) point = collision.contacts[0].point;
  // Set before the report: the view may end the play (and the car) from inside it.
  crashImmunDistance = MetaInfo::crashImmunDistance;
  if (PlayReport* report = playReport()) report->AddCrashCount(point);
  else Debug::Log(std::string(kTag) + "OnCollisionEnter() : no play to report the crash to");
}

}  // namespace game
