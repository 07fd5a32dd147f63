/*
 * Flies the main camera over the stage in an endless loop until the player closes the view.
 * Initialize binds the nodes, takes the route from RoutePoints and starts one tween, whose
 * callback has PlaceCamera put the camera on a slow orbit around the target. The button and the
 * back key both end in Close, which stops the tween, hides the view and then runs the exit
 * callback. The tween runs on unscaled time, so a stopped game clock does not freeze the flight.
 */
#include "game/vehicle/CameraMovePopup.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/render/Camera.h"
#include "engine/ui/Label.h"
#include "engine/ui/Selectable.h"
#include "game/support/Utils.h"
#include "game/ui/UIManager.h"
#include "game/vehicle/CameraControlButton.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(CameraMovePopup);

namespace {
const char* kTag = "CameraMovePopup ";
engine::Vec3 Flat(engine::Vec3 p) { return engine::Vec3(p.x, 0, p.z); }
}  // namespace

// The list is never empty: without a car it starts at the world origin, and Initialize relies on
// that when it takes the front point. Three missions give four points and 15 seconds.
std::vector<engine::Vec3> CameraMovePopup::RoutePoints(float* seconds) {
  std::vector<engine::Vec3> points;
  engine::Node* player = engine::Scene::Find("Player");
  engine::Node* car = player ? player->GetChild(0) : nullptr;
  points.push_back(car ? Flat(car->position()) : engine::Vec3(0));
  size_t missions = 0;
  if (engine::Node* root = engine::Scene::Find("MissionObject")) {
    missions = root->childCount();
    for (size_t i = 0; i < missions; ++i) points.push_back(Flat(root->GetChild(i)->position()));
  }
  if (seconds) *seconds = static_cast<float>(missions) * kSecondsPerMission;
  return points;
}

void CameraMovePopup::SetChild() {
  engine::Node* self = node();
  _imgBg = self->Find("imgBg");
  _cameraTarget = self->Find("CameraTarget");
  engine::Node* comment = self->Find("imgBg/lblComment");
  _lblComment = comment ? comment->GetComponent<engine::Label>() : nullptr;
  _btnClose = self->Find("imgBg/btnClose");
  if (engine::Node* b = _btnClose.get())
    if (auto* button = b->GetComponent<engine::Button>()) {
      // SetChild runs on every Initialize, so without the removal a second opening would stack a
      // second close handler on the button.
      button->onClick.RemoveAllListeners();
      button->onClick.AddListener([this] { OnClickClose(); });
    }
  if (!_cameraTarget) {
    // The target is only a point in the world; make it when a template lacks it.
    Debug::Log(std::string(kTag) + "SetChild: no \"CameraTarget\"; made one");
    _cameraTarget = engine::Node::Create("CameraTarget", self);
  }
}

void CameraMovePopup::Initialize(const Options& options) {
  // Close does nothing once this flag is set, so each opening has to clear it.
  _closed = false;
  _exitCallback = nullptr;
  if (!options.TryGet("exit", _exitCallback) || !_exitCallback)
    Debug::Log(std::string(kTag) + "Initialize: no \"exit\" callback; closing only hides the preview");
  SetChild();
  _camera = nullptr;
  if (engine::Node* cam = engine::Scene::Find("MainCamera")) _camera = cam->GetComponent<engine::Camera>();
  if (!_camera) Debug::Log(std::string(kTag) + "Initialize: no camera on \"MainCamera\"; the route is not shown");
  yRot = CameraControlButton::kDefaultYRot;
  xRot = CameraControlButton::kDefaultXRot;

  float seconds = 0;
  std::vector<engine::Vec3> points = RoutePoints(&seconds);
  engine::Node* target = _cameraTarget.get();
  // The car is the start of the flight, not a waypoint: the target is put there and the point
  // removed, which leaves only missions in the list.
  target->SetPosition(points.front());
  points.erase(points.begin());
  // A path left from an earlier opening would go on turning the camera beside the new one.
  _path.Kill();
  // Without missions the duration is 0 and there is nowhere to fly. The tween then only serves as
  // a repeating tick: its value is ignored and the target stays at the car.
  if (points.empty()) {
    Debug::Log(std::string(kTag) + "Initialize: no mission objects; the camera circles the car");
    // Still circle the car so the player sees where it stands.
    _path = engine::Tween::Float(0, 1, 1, [this](float) { PlaceCamera(engine::Time::unscaledDeltaTime); })
                .SetLoops(-1)
                .SetUpdate(true)
                .SetLink(target);
  } else {
    // Yoyo takes the target back along the same path; a plain restart would make it jump from the
    // last mission to the car.
    _path = engine::Tween::Path(target, points, seconds, 10)
                .SetEase(engine::Ease::Linear)
                .SetLoops(-1, engine::LoopType::Yoyo)
                .SetUpdate(true)
                .OnUpdate([this] { PlaceCamera(engine::Time::unscaledDeltaTime); });
  }
  // Puts the camera in place before the tween's first step; a dt of 0 leaves the angle as it is.
  PlaceCamera(0);
}

// Advances the orbit by dt seconds; at 0.125 radians per second a full circle takes about 50
// seconds.
void CameraMovePopup::PlaceCamera(float dt) {
  engine::Camera* cam = _camera.get();
  engine::Node* target = _cameraTarget.get();
  if (!cam || !target) return;
  xRot += dt * kTurnRate;
  yRot = std::clamp(yRot, CameraControlButton::kMinYRot, CameraControlButton::kMaxYRot);
  // The flight has no end, so the angle is wrapped to keep it small and its float steps fine.
  xRot = std::fmod(xRot, CameraControlButton::kFullTurn);
  const engine::Vec3 at = target->position();
  // With the starting angles and distance 30 this is about (0, 23.6, -18.5): above the target and
  // behind it along z.
  const engine::Vec3 offset =
      engine::Vec3(std::cos(xRot) * std::cos(yRot), std::sin(yRot), std::sin(xRot) * std::cos(yRot)) * distance;
  engine::Node* c = cam->node();
  c->SetPosition(at + offset);
  // The elevation limit of 75 degrees keeps the view direction from lining up with the up vector,
  // where the look rotation would be undefined.
  c->SetRotation(glm::quatLookAtLH(glm::normalize(-offset), engine::Vec3(0, 1, 0)));
}

void CameraMovePopup::OnClickClose() {
  if (!CanHandleInput()) return;
  Utils::PlayClickAction(_btnClose.get());
  Close();
}

// The player may leave the preview with the back key as with the button.
void CameraMovePopup::BackKeyAction() {
  if (!CanHandleInput()) return;
  Close();
}

void CameraMovePopup::Close() {
  if (_closed) return;
  _closed = true;
  Utils::PlayClickSound("Sounds/SFX/Sn5");
  _path.Kill();
  // Moved into a local before the hide, so the call at the end does not depend on this view's own
  // state.
  LambdaFunc exit = std::move(_exitCallback);
  _exitCallback = nullptr;
  UIManager::Instance()->Hide(GetViewName(), true);
  if (exit) exit();
}

}  // namespace game
