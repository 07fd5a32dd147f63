/*
 * Turns the steering wheel by finger, keys or gamepad stick and lets it run back to centre when
 * none of them acts. _RotZ is the wheel's angle in degrees, positive counter-clockwise and limited
 * to kMaxAngle either way; whatever changes it then calls ApplyRotation to turn the node.
 * _isHandling is set by a grab or by Hold, and while it is set the keys, the stick and the return
 * are off. Update tries keys and stick first and falls back to the return.
 */
#include "game/vehicle/HandleButton.h"

#include <algorithm>
#include <cmath>

#include "engine/Input.h"
#include "engine/Time.h"
#include "engine/platform/Screen.h"
#include "engine/ui/RectTransform.h"
#include "game/support/AudioManager.h"
#include "game/ui/UIManager.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(HandleButton);

namespace {
bool Paused() { return engine::Time::timeScale == 0; }

// Stick travel that counts as the stick being centred.
constexpr float kStickDeadZone = 0.15f;

// Falls back to the canvas size while the UI root is missing or has no area.
engine::Vec2 UiRootSize() {
  if (UIManager::HasInstance())
    if (engine::Node* root = UIManager::Instance()->uiRootTransform())
      if (auto* rt = root->GetComponent<engine::RectTransform>()) {
        const engine::Vec2 s = rt->size();
        if (s.x > 0 && s.y > 0) return s;
      }
  return engine::Screen::canvasSize();
}

// The unsigned angle between two vectors in degrees; 0 when either has no length.
float UnsignedAngle(engine::Vec2 a, engine::Vec2 b) {
  const float la = glm::length(a), lb = glm::length(b);
  // Also avoids dividing by zero when the finger is exactly on the centre.
  if (la * lb < 1e-15f) return 0;
  // Rounding can push the cosine slightly past 1, for which acos gives no number.
  return glm::degrees(std::acos(std::clamp(glm::dot(a, b) / (la * lb), -1.0f, 1.0f)));
}
}  // namespace

void HandleButton::SetToZeroVelocity(float velocity) { _toZeroVelocity = velocity; }

// Each side is clamped at 0, so the return never swings past the centre: 3 degrees with a step of
// 5 ends at 0, not -2.
void HandleButton::SetRotateToZero(float angle) {
  if (_isHandling) return;
  if (_RotZ >= 0) _RotZ = std::clamp(_RotZ - angle, 0.0f, kMaxAngle);
  else _RotZ = std::clamp(_RotZ + angle, -kMaxAngle, 0.0f);
  ApplyRotation();
}

// Sets the angle without a finger and keeps it there until a release; an angle that is not a
// number counts as 0.
void HandleButton::Hold(float angle) {
  _RotZ = std::clamp(std::isfinite(angle) ? angle : 0.0f, -kMaxAngle, kMaxAngle);
  _isHandling = true;
  ApplyRotation();
}

// The angle itself stays; the next unpaused Update starts the return or follows the keys.
void HandleButton::Release() { _isHandling = false; }

void HandleButton::ApplyRotation() {
  // Unchanged angles leave the node alone, so a still wheel does not re-lay out the HUD.
  if (!node() || _RotZ == _appliedRotZ) return;
  _appliedRotZ = _RotZ;
  node()->SetLocalEulerAngles(engine::Vec3(0, 0, _RotZ));
}

// Gives the pointer's offset from the wheel's centre in UI root units. With a 1280 x 720 root, a
// 1920 x 1080 screen and scale 1.5, a pointer at (960, 540) is (320, 180) from the middle; a wheel
// at (200, 150) is (-440, -210) from it, so the result is (760, 390).
engine::Vec2 HandleButton::RelativePosition(engine::Vec2 position) const {
  const float scale = engine::Screen::canvasScale();
  const int w = engine::Screen::width(), h = engine::Screen::height();
  const float cx = position.x * scale - static_cast<float>(w / 2);
  const float cy = position.y * scale - static_cast<float>(h / 2);
  const engine::Vec2 root = UiRootSize();
  const engine::Vec2 ui(root.x * cx / static_cast<float>(w), root.y * cy / static_cast<float>(h));
  // The wheel's place measured from the middle of the UI root (640, 360 on the reference screen).
  const engine::Vec3 world = node()->position();
  const engine::Vec2 centre(world.x - root.x / 2, world.y - root.y / 2);
  return ui - centre;
}

void HandleButton::OnPointerDown(engine::PointerEventData& e) {
  if (Paused()) return;
  _isHandling = true;
  _point = RelativePosition(e.position);
  // A press on the hub plays a sound instead of grabbing the wheel, and drags from there are
  // ignored.
  if (glm::length(_point) < kHubRadius) {
    _isHandling = false;
    AudioManager::Instance()->PlaySFX("Sounds/SFX/Sn26");
  }
}

// The rim follows the finger from the first movement, not after the drag threshold.
void HandleButton::OnInitializePotentialDrag(engine::PointerEventData& e) { e.useDragThreshold = false; }

void HandleButton::OnDrag(engine::PointerEventData& e) {
  if (Paused() || !_isHandling) return;
  const engine::Vec2 n = RelativePosition(e.position);
  // Only the turn since the last event is added, so the wheel can follow the finger through more
  // than half a circle.
  float a = UnsignedAngle(_point, n);
  // The second vector is the old grab point turned 90 degrees counter-clockwise; a negative
  // product means a clockwise move. From (100, 0) to (0, -100) gives -90.
  if (glm::dot(n, engine::Vec2(-_point.y, _point.x)) < 0) a = -a;
  _RotZ = std::clamp(_RotZ + a, -kMaxAngle, kMaxAngle);
  // Updated even at the limit, so turning back takes effect at once without first unwinding the
  // extra finger travel.
  _point = n;
  ApplyRotation();
}

void HandleButton::OnPointerUp(engine::PointerEventData&) { _isHandling = false; }

bool HandleButton::SteerFromKeys() {
  if (_isHandling || Paused()) return false;
  const float dt = engine::Time::deltaTime;
  float keys = 0;
  if (engine::Input::GetKey("left")) keys += 1;  // counter-clockwise: to the left
  if (engine::Input::GetKey("right")) keys -= 1;
  if (keys != 0) {
    // The absolute value keeps a negative speed setting from swapping left and right.
    _RotZ = std::clamp(_RotZ + keys * std::fabs(keyTurnSpeed) * dt, -kMaxAngle, kMaxAngle);
    ApplyRotation();
    return true;
  }
  const float stick = engine::Input::GetAxis("leftx");
  if (std::fabs(stick) <= kStickDeadZone) return false;
  // The stick sets an angle to reach, not a turning speed: half travel to the right aims at half
  // of kMaxAngle clockwise.
  const float target = -stick * kMaxAngle;
  const float step = std::fabs(padTurnSpeed) * dt;
  // Moves toward the target by at most one step: from 0 with target -100 and step 5 it goes to -5,
  // and a target within reach is met exactly.
  _RotZ = std::clamp(target, _RotZ - step, _RotZ + step);
  ApplyRotation();
  // True even when the wheel is already at the target, so the return does not pull against a held
  // stick.
  return true;
}

void HandleButton::Update() {
  if (SteerFromKeys()) return;
  SetRotateToZero(engine::Time::deltaTime * _toZeroVelocity);
}

}  // namespace game
