#include "game/vehicle/CameraControlButton.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/Layers.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "game/data/MainManager.h"
#include "game/data/MetaInfo.h"
#include "game/vehicle/CameraTraking.h"
#include "game/vehicle/GearButton.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(CameraControlButton);

namespace {
const char* kTag = "CameraControlButton ";
bool Paused() { return engine::Time::timeScale == 0; }

// The play this area lives in: the reporter handed over, else the first reporter among the
// area's ancestors (the in-game view), so a mode change always redraws the HUD.
PlayReport* FindReport(const engine::Node* from) {
  for (const engine::Node* n = from; n; n = n->parent())
    for (const auto& c : n->components())
      if (auto* r = dynamic_cast<PlayReport*>(c.get())) return r;
  return nullptr;
}
}  // namespace

CameraControlButton* CameraControlButton::Find() {
  if (engine::Node* n = engine::Scene::Find("btnCameraControl"))
    if (auto* c = n->GetComponent<CameraControlButton>()) return c;
  return engine::Scene::FindObjectOfType<CameraControlButton>();
}

void CameraControlButton::Awake() {
  const Consts::HardWareInfo& info = MainManager::Instance()->GetHardWareInfo();
  type = info.cameraType;
  yRot = info.cameraYRot;
  xRot = info.cameraXRot;
  if (type < 0 || type > 3) {
    Debug::Log(std::string(kTag) + "Awake: saved camera mode " + std::to_string(type) + " is not 0 to 3; uses 1");
    type = 1;
  }
  if (!std::isfinite(yRot) || !std::isfinite(xRot)) {
    Debug::Log(std::string(kTag) + "Awake: saved camera angles are not numbers; uses the defaults");
    yRot = kDefaultYRot;
    xRot = kDefaultXRot;
  }
}

void CameraControlButton::OnDestroy() {
  // Engine teardown may have dropped the managers already; nothing to write to then.
  if (!MainManager::HasInstance()) return;
  MainManager* mm = MainManager::Instance();
  Consts::HardWareInfo& info = mm->GetHardWareInfo();
  info.cameraType = type;
  info.cameraYRot = yRot;
  info.cameraXRot = xRot;
  mm->WriteHardInfo();
}

void CameraControlButton::SetCamera() {
  _mainCamera = engine::Scene::Find("MainCameraTarget");
  // Said once: the lever asks on every move.
  if (!_mainCamera && !_missingLogged) {
    Debug::Log(std::string(kTag) + "SetCamera: no \"MainCameraTarget\" in the scene");
    _missingLogged = true;
  }
  _cameraTracking = engine::Ref<CameraTraking>();
  if (engine::Node* cam = engine::Scene::Find("MainCamera")) _cameraTracking = cam->GetComponent<CameraTraking>();
  if (!_cameraTracking) Debug::Log(std::string(kTag) + "SetCamera: no camera follower on \"MainCamera\"");
  _btnGear = engine::Ref<GearButton>();
  if (engine::Node* gear = engine::Scene::Find("btnGear")) _btnGear = gear->GetComponent<GearButton>();
  if (CameraTraking* t = _cameraTracking.get()) t->SetImmidiatly(type == 3);
  // Read once: a later bind in the driver's eye would read the mask without the car.
  if (CameraTraking* t = _cameraTracking.get(); t && !_maskRead)
    if (auto* cam = t->node()->GetComponent<engine::Camera>()) {
      _sceneMask = cam->cullingMask;
      _maskRead = true;
    }
  ApplyViewLayers();
  if (!_mainCamera) return;
  SetCameraTransform();
  // The play opens on the chase view: the follower only moves while the clock runs, and the
  // multi countdown holds it still with nothing else placing the camera.
  if (CameraTraking* t = _cameraTracking.get()) t->SnapToTarget();
}

void CameraControlButton::SetCameraTransform() {
  if (!_mainCamera) {
    SetCamera();
    return;  // SetCamera placed the target when it found one
  }
  engine::Node* target = _mainCamera.get();
  const bool reverse = _btnGear && _btnGear->GetCursor() == 2;
  if (type == 3) {
    distance = 0;
    std::int32_t car = MainManager::Instance()->GetCarIndex();
    const auto& list = Consts::MetaInfo::playerCarCameraList;
    if (car < 0 || car >= static_cast<std::int32_t>(list.size())) {
      Debug::Log(std::string(kTag) + "SetCameraTransform: car " + std::to_string(car) + " has no seat; uses car 0");
      car = 0;
    }
    const auto& row = list[static_cast<size_t>(car)];
    target->SetLocalPosition(row[6]);
    target->SetLocalEulerAngles(row[7]);
    return;
  }
  distance = reverse ? kReverseRadius[type] : kRadius[type];
  yRot = std::clamp(yRot, kMinYRot, kMaxYRot);
  xRot = std::fmod(xRot, kFullTurn);
  target->SetLocalPosition(engine::Vec3(std::cos(xRot) * std::cos(yRot), std::sin(yRot), std::sin(xRot) * std::cos(yRot)) *
                           distance);
  if (engine::Node* car = target->parent()) {
    const engine::Vec3 look = car->position() - target->position();
    if (glm::length(look) > 1e-5f)
      target->SetRotation(glm::quatLookAtLH(glm::normalize(look), engine::Vec3(0, 1, 0)));
  }
}

void CameraControlButton::ChangeCameraStatus() {
  type = (type + 1) % 4;
  if (!_cameraTracking) SetCamera();
  if (CameraTraking* t = _cameraTracking.get()) t->SetImmidiatly(type == 3);
  ApplyViewLayers();
  if (!_report) _report = PlayReportRef(FindReport(node()));
  if (PlayReport* r = playReport()) r->Refresh();
  SetCameraTransform();
}

void CameraControlButton::TutorialCameraCon(const engine::Vec3& targetPos) {
  type = 1;
  if (!_cameraTracking) SetCamera();
  if (CameraTraking* t = _cameraTracking.get()) t->SetImmidiatly(false);
  ApplyViewLayers();
  yRot = kDefaultYRot - targetPos.y / 1000;
  xRot = kDefaultXRot - targetPos.x / 500;
  SetCameraTransform();
}

// From the driver's seat the camera would look at the inside of the car's own shell; the
// cockpit frame on the HUD stands in for it. The mirrors keep their own masks.
void CameraControlButton::ApplyViewLayers() {
  CameraTraking* t = _cameraTracking.get();
  auto* cam = t ? t->node()->GetComponent<engine::Camera>() : nullptr;
  if (!cam) return;
  const std::int32_t own = 1 << engine::Layers::Player;
  cam->cullingMask = type == 3 ? (_sceneMask & ~own) : _sceneMask;
}

bool CameraControlButton::ApplyDrag(engine::Vec2 delta) {
  if (type == 3 || Paused()) return false;
  if (!std::isfinite(delta.x) || !std::isfinite(delta.y)) return false;
  // Events come in canvas units; the turn rates are per screen pixel.
  delta *= engine::Screen::canvasScale();
  yRot -= delta.y / 1000;
  xRot -= delta.x / 500;
  return true;
}

void CameraControlButton::OnPointerDown(engine::PointerEventData& e) { (void)e; }

void CameraControlButton::OnDrag(engine::PointerEventData& e) {
  if (type == 3 || Paused()) return;
  if (!_cameraTracking) SetCamera();
  if (CameraTraking* t = _cameraTracking.get()) t->SetImmidiatly(true);
  if (ApplyDrag(e.delta)) SetCameraTransform();
}

void CameraControlButton::OnPointerUp(engine::PointerEventData& e) {
  if (type == 3 || Paused()) return;
  if (CameraTraking* t = _cameraTracking.get()) t->SetImmidiatly(false);
  if (ApplyDrag(e.delta)) SetCameraTransform();
}

}  // namespace game
