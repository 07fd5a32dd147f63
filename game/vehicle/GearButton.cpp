/*
 * Turns touches, key presses and SetCursor calls into one of four lever positions. They all go
 * through MoveKnob, which limits the height, picks the nearest position, runs the listeners,
 * stores the index and has the camera area place its target again. While a finger holds the knob
 * it stays at the finger's height; a release or SetCursor snaps it and refreshes the play's
 * report. _isClick marks a press the lever accepted, and while it is set the keys are ignored.
 */
#include "game/vehicle/GearButton.h"

#include <algorithm>
#include <cmath>

#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/platform/Screen.h"
#include "engine/ui/NodePath.h"
#include "game/data/MetaInfo.h"
#include "game/vehicle/PlayReport.h"
#include "game/support/AudioManager.h"
#include "game/vehicle/CameraControlButton.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(GearButton);

namespace {
bool Paused() { return engine::Time::timeScale == 0; }
const char* kTag = "GearButton ";
}  // namespace

// MoveKnob uses the first and last heights as limits and searches the gaps upward, so the order
// matters as much as the count.
bool GearButton::ListValid() const {
  return _listGear.size() == 4 && std::is_sorted(_listGear.begin(), _listGear.end());
}

void GearButton::Awake() {
  if (!ListValid()) {
    Debug::Log(std::string(kTag) + "_listGear must hold four rising heights; uses -96, -32, 32, 96");
    _listGear = {-96, -32, 32, 96};
  }
  _objCursor = engine::ResolveNodePath(node(), objCursorPath);
  if (!_objCursor) Debug::Log(std::string(kTag) + "no knob at \"" + objCursorPath + "\"");
  _imgGear.clear();
  for (const std::string& p : imgGearPaths) {
    engine::Node* img = engine::ResolveNodePath(node(), p);
    if (!img) Debug::Log(std::string(kTag) + "no position image at \"" + p + "\"");
    // A missing image still takes a slot, so that slot i goes on standing for position i.
    _imgGear.emplace_back(img);
  }
  _cursorIndex = Consts::MetaInfo::startGear;
  ShowImages();
  // Placed directly instead of through MoveKnob, so loading the lever plays no sound and runs no
  // listener.
  if (engine::Node* knob = _objCursor.get())
    knob->SetLocalPosition(engine::Vec3(kKnobX, static_cast<float>(_listGear[static_cast<size_t>(_cursorIndex)]), 0));
}

float GearButton::LocalY(engine::Vec2 position) const {
  // Into the 1280 x 720 reference frame, then into the lever's own frame.
  const engine::Vec2 canvas = engine::Screen::canvasSize();
  // Each axis is scaled on its own: on a 1600 x 900 canvas, y 450 becomes 360.
  const engine::Vec3 ref(position.x * engine::Screen::kReferenceWidth / canvas.x,
                         position.y * engine::Screen::kReferenceHeight / canvas.y, 0);
  return node()->InverseTransformPoint(ref).y;
}

void GearButton::MoveObject(engine::Vec2 position, std::int32_t pointerUp) { MoveKnob(LocalY(position), pointerUp); }

void GearButton::MoveKnob(float localY, std::int32_t pointerUp) {
  // A height that is not a number would pass through the clamp unchanged, so the current
  // position's height replaces it.
  if (!std::isfinite(localY)) localY = static_cast<float>(_listGear[static_cast<size_t>(_cursorIndex)]);
  const float y = std::clamp(localY, static_cast<float>(_listGear.front()), static_cast<float>(_listGear.back()));
  if (engine::Node* knob = _objCursor.get()) knob->SetLocalPosition(engine::Vec3(kKnobX, y, 0));
  // The borders lie midway between neighbouring heights: -64, 0 and 64 for the default list. A y
  // of -70 gives 0, and 10 gives 2; a y exactly on a border goes to the upper position, and
  // anything from 64 up keeps 3.
  std::int32_t index = 3;
  for (std::int32_t i = 0; i < 3; ++i)
    if (y < static_cast<float>((_listGear[i] + _listGear[i + 1]) / 2)) {
      index = i;
      break;
    }
  // Compared before the new index is stored, so the sound marks a change of position and not every
  // move of the finger.
  if (index != _cursorIndex) AudioManager::Instance()->PlaySFX("Sounds/SFX/Sn23");
  onMove.Invoke();
  _cursorIndex = index;
  // After the index is stored, so one key press or console shift into reverse already moves the
  // chase camera back.
  if (CameraControlButton* cam = CameraControlButton::Find()) cam->SetCameraTransform();
  ShowImages();
  // During a drag the index may already have changed while the knob still sits between two
  // positions; only this last step lines them up.
  if (pointerUp == 1)
    if (engine::Node* knob = _objCursor.get())
      knob->SetLocalPosition(engine::Vec3(kKnobX, static_cast<float>(_listGear[static_cast<size_t>(index)]), 0));
}

void GearButton::ShowImages() {
  for (size_t i = 0; i < _imgGear.size(); ++i)
    if (engine::Node* img = _imgGear[i].get()) img->SetActive(static_cast<std::int32_t>(i) == _cursorIndex);
}

void GearButton::RefreshView() {
  if (PlayReport* report = playReport()) report->Refresh();
}

// Index 2 becomes height 32, which MoveKnob maps back to 2. Indexes outside 0 to 3 go to the
// nearest end.
void GearButton::SetCursor(std::int32_t index) {
  index = std::clamp(index, 0, 3);
  MoveKnob(static_cast<float>(_listGear[static_cast<size_t>(index)]), 1);
  RefreshView();
}

void GearButton::OnPointerDown(engine::PointerEventData& e) {
  // A press during a pause leaves _isClick false, so the drag and release that follow it are
  // ignored too.
  if (Paused()) return;
  _isClick = true;
  MoveObject(e.position, 0);
}

// The knob follows the finger from the first movement, not after the drag threshold.
void GearButton::OnInitializePotentialDrag(engine::PointerEventData& e) { e.useDragThreshold = false; }

void GearButton::OnDrag(engine::PointerEventData& e) {
  if (Paused() || !_isClick) return;
  MoveObject(e.position, 0);
}

void GearButton::OnPointerUp(engine::PointerEventData& e) {
  const bool wasClick = _isClick;
  // Cleared before the pause check, so a release during a pause does not leave the keys blocked
  // afterwards.
  _isClick = false;
  if (Paused() || !wasClick) return;
  MoveObject(e.position, 1);
  RefreshView();
}

void GearButton::Update() {
  if (Paused() || _isClick) return;
  // Up and down in the same frame cancel out.
  int notch = 0;
  if (engine::Input::GetKeyDown("up") || engine::Input::GetKeyDown("pad_rightshoulder")) notch += 1;
  if (engine::Input::GetKeyDown("down") || engine::Input::GetKeyDown("pad_leftshoulder")) notch -= 1;
  if (notch == 0) return;
  const std::int32_t target = std::clamp(_cursorIndex + notch, 0, 3);
  // At either end of the lever a further press does nothing, so it causes no listener call or
  // refresh.
  if (target != _cursorIndex) SetCursor(target);
}

}  // namespace game
