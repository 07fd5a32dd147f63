/*
 * Turns pointer events, keys and gamepad triggers into one pedal state, _cursorIndex. Pointer
 * events go through DragEvent to Evaluate, which looks at the node under the finger; Update sets
 * the state directly from keys and triggers. ShowImages then draws the state and RefreshView tells
 * the play report. Whichever source writes last wins, and a held key writes again each frame.
 */
#include "game/vehicle/BreakAccelButton.h"

#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/NodePath.h"
#include "game/bridge/HostActivity.h"
#include "game/vehicle/PlayReport.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(BreakAccelButton);

namespace {
bool Paused() { return engine::Time::timeScale == 0; }
const char* kTag = "BreakAccelButton ";

void SetLook(engine::Image* img, float alpha) {
  if (img) img->color = engine::Vec4(1, 1, 1, alpha);
}
}  // namespace

void BreakAccelButton::Awake() {
  auto find = [this](const std::string& path) -> engine::Image* {
    engine::Node* n = engine::ResolveNodePath(node(), path);
    auto* img = n ? n->GetComponent<engine::Image>() : nullptr;
    // A missing image is only logged; its ref stays null, and later code tests for that.
    if (!img) Debug::Log(std::string(kTag) + "no pedal image at \"" + path + "\"");
    return img;
  };
  _imgBreak = find(imgBreakPath);
  _imgAccel = find(imgAccelPath);
  _imgBreaking = find(imgBreakingPath);
  _imgAcceling = find(imgAccelingPath);
  SetLook(_imgBreaking.get(), kHiddenAlpha);
  SetLook(_imgAcceling.get(), kHiddenAlpha);
}

void BreakAccelButton::DragEvent(const engine::PointerEventData* eventData, std::int32_t pointerUp) {
  // Without an event there is no node to test and the call counts as a release, whatever pointerUp
  // says.
  Evaluate(eventData ? eventData->pointerCurrentRaycast.get() : nullptr, pointerUp == 1 || !eventData);
}

void BreakAccelButton::Evaluate(const engine::Node* under, bool pointerUp) {
  Debug::Log(std::string(kTag) + "DragEvent " + (pointerUp ? "up" : "down"));
  HostActivity::Send("VURMEK");
  std::int32_t state = kNone;
  if (!pointerUp && under) {
    const engine::Image* accel = _imgAccel.get();
    const engine::Image* brake = _imgBreak.get();
    // The hit must be the pedal image's own node; anything else under the finger leaves the state
    // at kNone.
    if (accel && under == accel->node()) state = kAccel;
    else if (brake && under == brake->node()) state = kBrake;
  }
  // The report is refreshed only on a change, so dragging within one pedal does not repeat it. The
  // new state is stored first, so the report can already read it.
  if (state != _cursorIndex) {
    _cursorIndex = state;
    RefreshView();
  }
  ShowImages();
}

// Does not notify the report; callers add RefreshView when a press begins or ends.
void BreakAccelButton::SetState(std::int32_t state) {
  _cursorIndex = state;
  ShowImages();
}

void BreakAccelButton::ShowImages() {
  // Each pedal swaps two pictures: for kAccel, imgAccel drops to 0.01 and imgAcceling rises to 1,
  // while the brake pair shows its idle picture.
  const bool accel = _cursorIndex == kAccel, brake = _cursorIndex == kBrake;
  SetLook(_imgAccel.get(), accel ? kHiddenAlpha : 1);
  SetLook(_imgAcceling.get(), accel ? 1 : kHiddenAlpha);
  SetLook(_imgBreak.get(), brake ? kHiddenAlpha : 1);
  SetLook(_imgBreaking.get(), brake ? 1 : kHiddenAlpha);
}

void BreakAccelButton::RefreshView() {
  if (PlayReport* report = playReport()) report->Refresh();
}

void BreakAccelButton::ReleasePointer() {
  // DragEvent has no pause test, so this releases the pedals even when time is already stopped.
  DragEvent(nullptr, 1);
  _isClick = false;
}

void BreakAccelButton::Press(std::int32_t pedal) {
  if (pedal == kNone) {
    ReleasePointer();
    return;
  }
  const engine::Image* target = pedal == kAccel ? _imgAccel.get() : _imgBreak.get();
  // Stays set until a release, so later drag events are accepted as if a finger had gone down.
  _isClick = true;
  Evaluate(target ? target->node() : nullptr, false);
  // A pedal pair without that pedal's image still presses it, as the keyboard does.
  if (!target && _cursorIndex != pedal) {
    SetState(pedal);
    RefreshView();
  }
}

void BreakAccelButton::OnPointerDown(engine::PointerEventData& e) {
  if (Paused()) return;
  _isClick = true;
  DragEvent(&e, 0);
}

// Sliding between the pedals switches at once, not after the drag threshold.
void BreakAccelButton::OnInitializePotentialDrag(engine::PointerEventData& e) { e.useDragThreshold = false; }

void BreakAccelButton::OnDrag(engine::PointerEventData& e) {
  // A drag counts only after an accepted press, so one begun during a pause does nothing when play
  // resumes.
  if (Paused() || !_isClick) return;
  DragEvent(&e, 0);
}

void BreakAccelButton::OnPointerUp(engine::PointerEventData& e) {
  if (Paused()) {
    // A release during a pause is carried out even without a recorded press, so no pedal stays
    // down afterwards.
    DragEvent(&e, 1);
    _isClick = false;
    return;
  }
  if (!_isClick) return;
  _isClick = false;
  DragEvent(&e, 1);
}

void BreakAccelButton::Update() {
  // The gamepad's triggers act as the two keys: right trigger accelerator, left trigger brake.
  const bool padAccel = engine::Input::GetAxis("triggerright") > triggerThreshold;
  const bool padBrake = engine::Input::GetAxis("triggerleft") > triggerThreshold;
  // Triggers report only a position, so their edges come from comparing with the last frame: at a
  // threshold of 0.5, going from 0.4 to 0.6 is a press and from 0.6 to 0.3 a release.
  const bool accelDown = engine::Input::GetKeyDown("x") || (padAccel && !_padAccel);
  const bool brakeDown = engine::Input::GetKeyDown("z") || (padBrake && !_padBrake);
  const bool accelUp = engine::Input::GetKeyUp("x") || (!padAccel && _padAccel);
  const bool brakeUp = engine::Input::GetKeyUp("z") || (!padBrake && _padBrake);
  // Stored only after all four edges are worked out; any earlier and no trigger edge would be
  // seen.
  _padAccel = padAccel;
  _padBrake = padBrake;
  if (accelDown) {
    SetState(kAccel);
    RefreshView();
  }
  if (brakeDown) {
    SetState(kBrake);
    RefreshView();
  }
  if (engine::Input::GetKey("x") || padAccel) SetState(kAccel);
  // Tested after the accelerator, so the brake wins when both are held.
  if (engine::Input::GetKey("z") || padBrake) SetState(kBrake);
  if (accelUp || brakeUp) {
    // Letting go of one pedal while the other is held gives kNone for this frame; the held tests
    // above restore the other in the next.
    SetState(kNone);
    RefreshView();
  }
}

}  // namespace game
