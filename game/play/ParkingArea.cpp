/*
 * Counts car probes entering and leaving a trigger and acts once four are inside and the lever's
 * cursor is 3. Trigger events change the shared count, repaint the bay and report presence; Update
 * polls the same count each frame, then either completes the mission or, for a turntable, rotates
 * bay and car together. The car and lever come through SetPartners, and until a lever is set
 * Update does nothing.
 */
#include "game/play/ParkingArea.h"

#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "game/vehicle/PlayReport.h"
#include "game/support/AudioManager.h"
#include "game/vehicle/GearButton.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(ParkingArea);

namespace {
// An empty path and a path that fails to load both end at the fallback, whose own result may still
// be null.
std::shared_ptr<engine::Material> LoadOr(const std::string& path, const char* fallback) {
  if (!path.empty())
    if (auto m = engine::Material::Load(path)) return m;
  return engine::Material::Load(fallback);
}

void Paint(engine::Node* n, const std::shared_ptr<engine::Material>& m) {
  if (auto* r = n->GetComponent<engine::MeshRenderer>()) r->SetMaterial(m, 0);
}
}  // namespace

void ParkingArea::Awake() {
  _normalMaterial = LoadOr(normalMaterialPath, kNormalMaterial);
  _endMaterial = LoadOr(endMaterialPath, kEndMaterial);
  // Child 0 is the direction marker, shown only when the car's heading matters; a turntable's is
  // left as it is.
  if (!_isRotate)
    if (engine::Node* marker = node()->GetChild(0)) marker->SetActive(_isDirection);
  SetMeterialColor();
}

void ParkingArea::SetPartners(engine::Node* car, GearButton* lever) {
  targetobject = car;
  gearButton = lever;
  // The heading test depends on the car, so the colour is worked out again for the new one.
  SetMeterialColor();
}

engine::Node* ParkingArea::Target() { return targetobject.get(); }

GearButton* ParkingArea::Lever() { return gearButton.get(); }

bool ParkingArea::targetInCollider() {
  if (triggerEnterCount < 4) return false;
  if (!_isDirection) return true;
  engine::Node* car = Target();
  if (!car) return false;
  // Facing is a half-plane test: a dot product of 0.5 is 60 degrees and passes, 0 is 90 and fails.
  // The clamp keeps rounding just past 1 out of acos, and a NaN from a zero-length vector counts
  // as not facing.
  const float c = glm::dot(glm::normalize(car->forward()), glm::normalize(node()->forward()));
  // Exactly 90 degrees is not enough: the dot product must be positive.
  return std::isfinite(c) && glm::degrees(std::acos(std::clamp(c, -1.0f, 1.0f))) < 90.0f;
}

void ParkingArea::SetMeterialColor() {
  if (_isRotate) return;
  const auto& m = targetInCollider() ? _endMaterial : _normalMaterial;
  if (!m) return;
  for (auto& child : node()->children()) {
    if (child->GetComponent<engine::MeshRenderer>()) {
      Paint(child.get(), m);
      // A child with its own renderer is painted alone; its children are looked at only when it
      // has none.
      continue;
    }
    for (auto& grand : child->children()) Paint(grand.get(), m);
  }
}

bool ParkingArea::IsProbe(const engine::Collider* other) {
  const engine::Node* n = other ? other->node() : nullptr;
  return n && n->parent() && n->parent()->name() == kProbeParent;
}

void ParkingArea::Report(bool clearMission) {
  PlayReport* view = playReport();
  if (!view) {
    Debug::Log("ParkingArea " + node()->name() + ": no play to report to");
    return;
  }
  view->RefreshMission(clearMission ? false : targetInCollider(), clearMission);
}

void ParkingArea::OnTriggerEnter(engine::Collider* other) {
  if (!IsProbe(other)) return;
  ++triggerEnterCount;
  SetMeterialColor();
  Report(false);
}

void ParkingArea::OnTriggerExit(engine::Collider* other) {
  if (!IsProbe(other)) return;
  // The floor at 0 keeps an unmatched exit from making four later entries fall short of four.
  triggerEnterCount = std::max(0, triggerEnterCount - 1);
  SetMeterialColor();
  Report(false);
}

void ParkingArea::Update() {
  if (_completed || triggerEnterCount < 4) return;
  GearButton* lever = Lever();
  if (!lever || lever->GetCursor() != 3 || !targetInCollider()) return;
  if (_isRotate) Turn();
  else Complete();
}

void ParkingArea::Complete() {
  // Set first, so a later Update cannot complete the bay twice.
  _completed = true;
  // Out of "MissionObject" first: the count of open missions drops now, not at the end of the frame.
  engine::Node* missions = node()->parent();
  if (missions) node()->SetParent(missions->parent());
  AudioManager::Instance()->PlaySFX("Sounds/SFX/Sn9");
  engine::Node::Destroy(node());
  Report(true);
}

void ParkingArea::Turn() {
  // At 10 degrees per second a 0.02 s frame turns 0.2 degrees, whatever the frame rate.
  const float angle = engine::Time::deltaTime * kTurnSpeed;
  const engine::Quat turn = glm::angleAxis(glm::radians(angle), engine::Vec3(0, 1, 0));
  const engine::Vec3 pivot = node()->position();
  node()->SetRotation(turn * node()->rotation());
  if (engine::Node* car = Target()) {
    // Rotating the car's offset from the pivot carries it round the bay's centre; turning its
    // rotation by the same amount keeps its heading relative to the bay.
    car->SetPosition(pivot + turn * (car->position() - pivot));
    car->SetRotation(turn * car->rotation());
  }
  AudioManager* audio = AudioManager::Instance();
  // Turn runs every frame, so the sound restarts only after it has ended.
  if (!audio->IsPlayingSFX("Sounds/SFX/Sn4")) audio->PlaySFX("Sounds/SFX/Sn4");
  Report(true);
}

void ParkingArea::OnCollisionEnter(const engine::Collision& c) {
  Debug::Log("ParkingArea OnCollisionEnter " + std::to_string(c.other ? c.other->layer() : -1));
}
void ParkingArea::OnCollisionStay(const engine::Collision& c) {
  Debug::Log("ParkingArea OnCollisionStay " + std::to_string(c.other ? c.other->layer() : -1));
}
void ParkingArea::OnCollisionExit(const engine::Collision& c) {
  Debug::Log("ParkingArea OnCollisionExit " + std::to_string(c.other ? c.other->layer() : -1));
}

}  // namespace game
