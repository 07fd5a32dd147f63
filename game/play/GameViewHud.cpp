// The HUD of a play: finding the children, reading the options, Refresh() with the end check, the
// target arrow and the three buttons.
#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/platform/Screen.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/tween/Tween.h"
#include "engine/ui/GridLayout.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/bridge/HostActivity.h"
#include "game/data/MainManager.h"
#include "game/data/MetaInfo.h"
#include "game/play/GameView.h"
#include "game/support/AudioManager.h"
#include "game/support/Utils.h"
#include "game/ui/UIManager.h"
#include "game/ui/UISafearea.h"
#include "game/vehicle/BreakAccelButton.h"
#include "game/vehicle/CameraControlButton.h"
#include "game/vehicle/GearButton.h"
#include "game/vehicle/HandleButton.h"
#include "game/vehicle/PlayerController.h"
#include "game/vehicle/TutorialPointerImage.h"

namespace game {

using Consts::MetaInfo;

namespace {
constexpr const char* kMusic = "Sounds/BGM/Sn21";
constexpr const char* kDriveSound = "Sounds/SFX/Sn1";

template <class T>
T* Comp(engine::Node* n) {
  return n ? n->GetComponent<T>() : nullptr;
}

void SetActive(engine::Node* n, bool on) {
  // Acts only on a change, so Refresh can run as often as it likes without switching nodes that
  // are already in the wanted state.
  if (n && n->activeSelf() != on) n->SetActive(on);
}
template <class T>
void SetActive(const engine::Ref<T>& r, bool on) {
  if (T* c = r.get()) SetActive(c->node(), on);
}

// Interface nodes are placed relative to their anchor, others by local position with z set to 0. A
// missing node is skipped, so callers need no test of their own.
void Place(engine::Node* n, float x, float y) {
  if (!n) return;
  if (auto* rt = n->GetComponent<engine::RectTransform>()) rt->SetAnchoredPosition(engine::Vec2(x, y));
  else n->SetLocalPosition(engine::Vec3(x, y, 0));
}

// The lower-right bounce of the pointer: (1, -2, 0) normalised, times 20.
engine::Vec3 LowerRightJump() { return glm::normalize(engine::Vec3(1, -2, 0)) * 20.0f; }
}  // namespace

// ---- options and children

void GameView::Initialize(const Options& options) {
  // A missing key is normal and passes silently, while a value of another type is logged. The
  // decay strips the reference from the field's type, so that TryGet is asked for the plain value
  // type.
  auto read = [&options](const char* key, auto& field) {
    using T = std::decay_t<decltype(field)>;
    if (!options.ContainsKey(key)) return;
    if (!options.TryGet<T>(key, field))
      Debug::Log(std::string("GameView Initialize() : option \"") + key + "\" has the wrong type; keeps its default");
  };
  read("gameMode", _gameMode);
  read("stageNumber", _stageNumber);
  read("isRealMulti", _isRealMulti);
  read("name1", _name1);
  read("nation1", _nation1);
  read("name2", _name2);
  read("nation2", _nation2);
  // Corrected before _isTutorial is worked out, so an unknown mode with a low stage number still
  // gets the tutorial.
  if (!IsDefined(_gameMode)) {
    Debug::Log("GameView Initialize() : game mode " + std::to_string(static_cast<int>(_gameMode)) + " is unknown; plays the ladder");
    _gameMode = GM_STAGE;
  }
  _isTutorial = _gameMode == GM_STAGE && _stageNumber <= MetaInfo::tutorialStage;
  SetChild();
}

// Looks the children up by name. A missing one is logged and leaves a null reference, so the rest
// of the HUD tests each reference before use and goes on without that piece.
void GameView::SetChild() {
  engine::Node* root = node();
  auto find = [root](const char* name) -> engine::Node* {
    engine::Node* n = root->FindDeep(name);
    if (!n) Debug::Log(std::string("GameView SetChild() : no child ") + name);
    return n;
  };
  _imgFront = Comp<engine::Image>(find("imgFront"));
  _pnlBtns = find("pnlBtns");
  _btnPause = Comp<engine::Button>(find("btnPause"));
  _btnItem = Comp<engine::Button>(find("btnItem"));
  _lblItem = Comp<engine::Label>(find("lblItem"));
  _btnCamera = Comp<engine::Button>(find("btnCamera"));
  engine::Node* timers = find("pnlItemTimer");
  _pnlItemTimer = Comp<engine::GridLayout>(timers);
  // Emptied first, as is _imgLife below, so that running this again does not append a second set
  // of entries.
  _imgItemTimer.clear();
  // A child without an Image still takes a slot, as a null entry. RefreshItemTimer works out each
  // piece's share from its index, so the positions must match the order of the children.
  if (timers)
    for (auto& c : timers->children()) _imgItemTimer.emplace_back(c->GetComponent<engine::Image>());
  _pnlParkingInfo = find("pnlParkingInfo");
  _imgInfoBg1 = Comp<engine::Image>(find("imgInfoBg1"));
  _imgInfoBg2 = Comp<engine::Image>(find("imgInfoBg2"));
  _pnlLife = find("pnlLife");
  _imgLife.clear();
  if (engine::Node* life = _pnlLife.get())
    for (auto& c : life->children()) _imgLife.emplace_back(Comp<engine::Image>(c->GetChild(0)));
  _imgMission = Comp<engine::Image>(find("imgMission"));
  _lblMission = Comp<engine::Label>(find("lblMission"));
  engine::Node* pedals = find("btnBreakAccel");
  _btnBreakAccel = Comp<BreakAccelButton>(pedals);
  _imgBreak = Comp<engine::Image>(pedals ? pedals->Find("imgBreak") : nullptr);
  _imgAccel = Comp<engine::Image>(pedals ? pedals->Find("imgAccel") : nullptr);
  _btnGear = Comp<GearButton>(find("btnGear"));
  _btnHand = Comp<HandleButton>(find("btnHand"));
  _btnCameraCon = Comp<CameraControlButton>(find("btnCameraControl"));
  _objDirection = find("objDirection");
  _objItemEff = find("objItemEff");
  _lblTimer = Comp<engine::Label>(find("lblTimer"));
  _pnlTutorial = find("pnlTutorial");
  _imgTutoPointer = Comp<TutorialPointerImage>(find("imgTutoPointer"));
  _backMirror = find("backMirror");
  _leftMirror = find("leftMirror");
  _rightMirror = find("rightMirror");
  // Looked up directly rather than through find, so its absence is not logged.
  _objTimer = root->FindDeep("objTimer");
  // The mirror images show what the car's mirror cameras draw into these shared targets.
  struct Mirror {
    engine::NodeRef* image;
    const char* target;
    engine::Vec2 size;
  };
  const Mirror mirrors[3] = {{&_backMirror, "BackMirror", {512, 192}},
                             {&_leftMirror, "LeftMirror", {320, 200}},
                             {&_rightMirror, "RightMirror", {320, 200}}};
  for (const Mirror& m : mirrors)
    if (auto* raw = Comp<engine::RawImage>(m.image->get())) raw->SetTexture(engine::RenderTargets::Get(m.target, m.size));

  // The listeners hold this reference instead of a bare pointer and check it at each click, so a
  // click after the view is gone does nothing.
  engine::Ref<GameView> self(this);
  auto bind = [&self](engine::Button* b, void (GameView::*handler)()) {
    if (!b) return;
    // Without this, a second SetChild would leave two listeners and run the handler twice for each
    // click.
    b->onClick.RemoveAllListeners();
    b->onClick.AddListener([self, handler] {
      if (GameView* v = self.get()) (v->*handler)();
    });
  };
  bind(_btnPause.get(), &GameView::OnClickPause);
  bind(_btnItem.get(), &GameView::OnClickItem);
  bind(_btnCamera.get(), &GameView::OnClickCamera);
  // The controls (and the camera area) redraw the HUD through the view.
  HandPlayReport(root, this);
}

// ---- Refresh

void GameView::Layout(std::int32_t controlType) {
  // A screen narrower than the 1280-unit layout shows it whole, scaled down.
  const engine::Vec2 canvas = engine::Screen::canvasSize();
  // A canvas 1024 units wide gives 0.8, and one wider than the layout stays at 1. The test for a
  // positive width keeps fit above zero, which matters because later steps divide by it.
  const float fit = canvas.x > 0 ? std::min(1.0f, canvas.x / engine::Screen::kReferenceWidth) : 1.0f;
  if (node()->localScale() != engine::Vec3(fit, fit, 1)) node()->SetLocalScale(engine::Vec3(fit, fit, 1));
  // The driver's-eye frame always covers the whole screen, whatever its shape.
  if (engine::Image* front = _imgFront.get())
    if (auto* rt = front->node()->GetComponent<engine::RectTransform>()) {
      // The frame sits under the scaled root, so its size is divided by fit to cancel that scale.
      // On a 1024-unit canvas it becomes 1280 wide and is drawn 1024 wide.
      const engine::Vec2 size = canvas / fit;
      if (rt->sizeDelta() != size) rt->SetSizeDelta(size);
    }
  // With another control type the scale and the frame above are still updated, but the pieces stay
  // where they are.
  if (controlType != 0 && controlType != 1) return;
  // On a screen taller than the layout (scaled down to fit its width) the top and bottom rows
  // move out to the edges instead of leaving bands of play uncovered above and below.
  const float spread = std::max(0.0f, (canvas.y / fit - engine::Screen::kReferenceHeight) / 2);
  // A screen with an unsafe margin (a notch, rounded corners) pulls every corner piece in by it.
  engine::Vec2 inset = UISafearea::shiftValue();
  // Written as a negated test so that a NaN margin, for which every comparison is false, is also
  // replaced by zero.
  if (!(inset.x >= 0 && inset.y >= 0)) inset = engine::Vec2(0);
  // From canvas units to the layout's own units, which the root scale shrinks again.
  inset /= fit;
  // Control type 1 is the mirror image of type 0: a piece at x 452 on the right moves to -452 on
  // the left.
  const float m = controlType == 0 ? 1.0f : -1.0f;
  auto corner = [&](engine::Node* n, float x, float y) {
    // A piece centred at x 0 gets no sideways shift. Vertically there is no middle case: whatever
    // is not above the centre counts as the bottom row.
    const float sx = x > 0 ? 1.0f : (x < 0 ? -1.0f : 0.0f), sy = y > 0 ? 1.0f : -1.0f;
    // The spread pushes outwards and the inset pulls back in. With a spread of 40 and an inset of
    // (20, 10), the piece at (-585, 212) goes to (-565, 242), and one at y -287 goes to -317.
    Place(n, x - sx * inset.x, y + sy * (spread - inset.y));
  };
  corner(_pnlBtns.get(), -585 * m, 212);
  corner(_pnlParkingInfo.get(), -444 * m, 295);
  if (BreakAccelButton* b = _btnBreakAccel.get()) corner(b->node(), -467 * m, -287);
  if (GearButton* g = _btnGear.get()) corner(g->node(), 557 * m, 210);
  if (HandleButton* h = _btnHand.get()) corner(h->node(), 452 * m, -170);
  corner(_objTimer.get(), 0, 318);
  if (engine::GridLayout* grid = _pnlItemTimer.get()) {
    // Placed without corner, because it sits at mid-height and belongs to neither the top nor the
    // bottom row.
    Place(grid->node(), 152 * m, 0);
    const auto corner = controlType == 0 ? engine::GridLayout::Corner::UpperLeft : engine::GridLayout::Corner::UpperRight;
    const auto align = controlType == 0 ? engine::TextAnchor::MiddleLeft : engine::TextAnchor::MiddleRight;
    // The grid is marked for a new arrangement only when its side has changed, not at each
    // Refresh.
    if (grid->startCorner != corner || grid->childAlignment != align) {
      grid->startCorner = corner;
      grid->childAlignment = align;
      grid->SetDirty();
    }
  }
}

// Searched afresh on each call, so a replaced car model leaves no stale reference. Null when there
// is no player, no model or no child of that name.
engine::Node* GameView::Shield(const char* name) const {
  PlayerController* p = _player.get();
  engine::Node* model = p ? p->model() : nullptr;
  return model ? model->Find(name) : nullptr;
}

void GameView::RefreshItemTimer() {
  engine::Node* shield = Shield("Shield");
  engine::Node* shield2 = Shield("Shield2");
  if (!(_itemTime > 0)) {
    if (engine::GridLayout* g = _pnlItemTimer.get()) SetActive(g->node(), false);
    SetActive(shield, false);
    SetActive(shield2, false);
    return;
  }
  if (engine::GridLayout* g = _pnlItemTimer.get()) SetActive(g->node(), true);
  // For the last itemBlickTimer seconds, the end included, "Shield2" takes the place of "Shield".
  const bool blink = _itemTime <= static_cast<float>(MetaInfo::itemBlickTimer);
  SetActive(shield, !blink);
  SetActive(shield2, blink);
  if (engine::Node* on = blink ? shield2 : shield)
    if (auto* r = on->GetComponent<engine::MeshRenderer>()) r->SetEnabled(false);
  const float T = static_cast<float>(MetaInfo::itemTimer);
  for (size_t i = 0; i < _imgItemTimer.size(); ++i) {
    engine::Image* img = _imgItemTimer[i].get();
    if (!img) continue;
    // The time left is shared out over the pieces, each standing for T seconds. With T at 10 and
    // 25 seconds left, the shares are 2.5, 1.5 and 0.5, so two pieces are full, the third is half
    // full and later ones are hidden.
    const float f = (_itemTime - static_cast<float>(i) * T) / T;
    if (f <= 0) {
      SetActive(img->node(), false);
      continue;
    }
    SetActive(img->node(), true);
    img->SetFillAmount(std::clamp(f, 0.0f, 1.0f));
    if (auto* lbl = Comp<engine::Label>(img->node()->GetChild(1))) {
      const auto whole = static_cast<std::int32_t>(std::trunc(_itemTime)) - static_cast<std::int32_t>(i) * MetaInfo::itemTimer;
      // Only the piece now running down shows seconds. In the example of 25 seconds the third
      // shows 25 - 20 = 5, and the full ones before it get an empty text.
      lbl->SetText(f <= 1 ? std::to_string(whole) : std::string());
    }
  }
}

void GameView::RefreshMissionLabel() {
  engine::Label* lbl = _lblMission.get();
  if (!lbl) return;
  // A challenge shows a plain running count. The other modes show done out of total: with 5
  // missions and 3 remaining, the text is "2 / 5".
  const std::string text = _gameMode == GM_CHALLENGE
                               ? std::to_string(_missionClearCount)
                               : std::to_string(_remainMissionCountMax - _remainMissionCount) + " / " +
                                     std::to_string(_remainMissionCountMax);
  // Compared before the new text is set, so the icon pulses only on a real change. An empty label
  // means this is the first fill, which is no progress to celebrate.
  if (text != lbl->text && !lbl->text.empty())
    if (engine::Image* img = _imgMission.get()) {
      engine::Node* n = img->node();
      // Grows to 1.3 and then shrinks back to 1. The second half starts later, so it goes through
      // a reference that can tell whether the node still exists.
      engine::Tween::Scale(n, 1.3f, 0.5f).OnComplete([ref = engine::NodeRef(n)] {
        if (engine::Node* m = ref.get()) engine::Tween::Scale(m, 1.0f, 0.5f);
      });
    }
  lbl->SetText(text);
}

// The frame and the side mirrors belong to camera type 3, while the back mirror also appears at
// gear cursor 2. Each mirror camera is switched together with its image, so none draws into a
// target that is not on show.
void GameView::RefreshMirrors() {
  const CameraControlButton* cam = _btnCameraCon.get();
  const GearButton* gear = _btnGear.get();
  const bool D = cam && cam->GetCameraType() == 3;
  const bool R = gear && gear->GetCursor() == 2;
  SetActive(_imgFront, D);
  SetActive(_leftMirror.get(), D);
  SetActive(_rightMirror.get(), D);
  SetActive(_leftCamera, D);
  SetActive(_rightCamera, D);
  SetActive(_backMirror.get(), D || R);
  SetActive(_backCamera, D || R);
}

// Points at lever image k, or hides the pointer if there is no such image or the control type is
// unknown.
void GameView::PointAtLever(std::int32_t k) {
  TutorialPointerImage* pointer = _imgTutoPointer.get();
  const GearButton* gear = _btnGear.get();
  if (!pointer) return;
  const std::int32_t type = MainManager::Instance()->GetControlType();
  // A negative k turns into a huge unsigned number and fails the size test, so it too ends as a
  // null image.
  engine::Node* img = gear && static_cast<size_t>(k) < gear->_imgGear.size() ? gear->_imgGear[static_cast<size_t>(k)].get() : nullptr;
  if (!img || (type != 0 && type != 1)) {
    pointer->Hide();
    return;
  }
  // The jump and the last argument are mirrored between the control types, just as Layout mirrors
  // the gear lever's position.
  if (type == 0) pointer->SetTarget(img->position(), engine::Vec3(-20, 0, 0), false);
  else pointer->SetTarget(img->position(), engine::Vec3(20, 0, 0), true);
}

// Picks at most one hint, and the order of the tests is the priority. Being on the parking area
// comes before the stage's own hint: first the brake pedal, then, once it is held, lever 3. Off
// the area, stage 2 asks for lever 2 and stage 1 for the accelerator, and the pointer hides once
// that is done.
void GameView::RefreshTutorialPointer() {
  TutorialPointerImage* pointer = _imgTutoPointer.get();
  if (!pointer) return;
  if (!_isTutorial || _gP != GP_PLAYING) {
    pointer->Hide();
    return;
  }
  const BreakAccelButton* pedals = _btnBreakAccel.get();
  const GearButton* gear = _btnGear.get();
  const std::int32_t pedal = pedals ? pedals->GetCursor() : 0;
  if (_isOnParkingArea) {
    if (pedal == BreakAccelButton::kBrake) return PointAtLever(3);
    const engine::Image* brake = _imgBreak.get();
    if (!brake) return pointer->Hide();
    return pointer->SetTarget(brake->node()->position() + engine::Vec3(20, 20, 0), LowerRightJump(), false);
  }
  if (_stageNumber == 2) {
    if (gear && gear->GetCursor() != 2) return PointAtLever(2);
    return pointer->Hide();
  }
  if (_stageNumber == 1 && pedal != BreakAccelButton::kAccel) {
    const engine::Image* accel = _imgAccel.get();
    if (!accel) return pointer->Hide();
    return pointer->SetTarget(accel->node()->position(), LowerRightJump(), false);
  }
  pointer->Hide();
}

// Brings the whole HUD in line with the current state of play. It can be called repeatedly, since
// it derives what it shows from the state each time. The end check comes last because it can run a
// game action, and the HUD should be drawn by then.
void GameView::Refresh() {
  AudioManager* audio = AudioManager::Instance();
  if (_gP == GP_GAMEEND) audio->StopBGM(false);
  else audio->PlayBGM(kMusic, false);

  Layout(MainManager::Instance()->GetControlType());

  SetActive(_btnPause, _gameMode != GM_MULTI);

  const bool stage = _gameMode == GM_STAGE;
  SetActive(_imgInfoBg1, stage);
  SetActive(_pnlLife.get(), stage);
  SetActive(_imgInfoBg2, !stage);
  if (stage) {
    const std::int32_t lives = GetLives();
    for (size_t i = 0; i < _imgLife.size(); ++i) SetActive(_imgLife[i], static_cast<std::int32_t>(i) < lives);
    // The third icon follows the star instead of the number of lives, so this has to come after
    // the loop and override what it set.
    if (_imgLife.size() > 2) SetActive(_imgLife[2], _isGetStar);
  }

  SetActive(_btnItem, _gameMode != GM_MULTI);
  if (engine::Button* item = _btnItem.get())
    item->SetInteractable(_itemTime < 3.0f * static_cast<float>(MetaInfo::itemTimer));
  if (engine::Label* lbl = _lblItem.get()) lbl->SetText(std::to_string(MainManager::Instance()->GetItem(0)));

  RefreshItemTimer();
  RefreshMissionLabel();
  RefreshMirrors();

  // The ladder shows the clock only when debugRecord is on; the other modes show it regardless.
  const bool clock = _gameMode != GM_STAGE || MetaInfo::debugRecord;
  SetActive(_lblTimer, clock);
  SetActive(_objTimer.get(), clock);
  // The fraction is cut off, not rounded: 12.9 shows 12, and -0.5 shows 0.
  if (engine::Label* lbl = _lblTimer.get()) lbl->SetText(std::to_string(static_cast<std::int32_t>(std::trunc(_playTime))));

  // The driving sound loops, so it is started only when it is not already playing; otherwise each
  // Refresh would start it again.
  if (_gP != GP_PLAYING) audio->StopSFX(kDriveSound);
  else if (!audio->IsPlayingSFX(kDriveSound)) audio->PlaySFX(kDriveSound, 0, 0, true);

  RefreshTutorialPointer();
  EndCheck();
}

// Does nothing outside GP_PLAYING, so a Refresh in another phase, such as after the end, does not
// trigger the end again.
void GameView::EndCheck() {
  if (_gP != GP_PLAYING) return;
  if (_remainMissionCount < 1 || GetLives() == 0) RunGameAction(GA_GAMECLEAR);
  // Strictly below zero: a challenge whose clock stands at exactly 0 is still being played.
  if (_gameMode == GM_CHALLENGE && _playTime < 0) RunGameAction(GA_GAMECLEAR);
}

// ---- the target arrow

void GameView::Update() {
  if (_missionObject) UpdateArrow();
}

// Turns the arrow towards the first remaining child of the mission object, relative to where the
// camera target faces.
void GameView::UpdateArrow() {
  engine::Node* arrow = _objDirection.get();
  engine::Node* missions = _missionObject.get();
  if (!arrow || !missions) return;
  // The parking area hides the arrow only in the ladder. The test for no children also protects
  // GetChild(0) below.
  const bool hidden = _gameMode == GM_CHALLENGE || (_gameMode == GM_STAGE && _isOnParkingArea) || missions->childCount() == 0;
  PlayerController* p = _player.get();
  if (hidden) {
    SetActive(arrow, false);
    return;
  }
  if (!p) return;
  SetActive(arrow, true);
  const engine::Vec3 d3 = missions->GetChild(0)->position() - p->node()->position();
  // Standing exactly on the target gives no direction, and normalising a zero vector would divide
  // by zero, so the arrow keeps its last angle.
  if (!(glm::length(d3) > 0)) return;
  const engine::Vec3 d = glm::normalize(d3);
  // With x before z, the angle is 0 along +z and 90 along +x. The height difference plays no part
  // in it.
  float bearing = glm::degrees(std::atan2(d.x, d.z));
  if (bearing < 0) bearing += 360;
  float heading = 0;
  // The node is searched for only while the reference is empty, then reused in later frames. Until
  // it is found, the heading counts as 0.
  if (!_cameraTarget) _cameraTarget = engine::Scene::Find("MainCameraTarget");
  if (engine::Node* cam = _cameraTarget.get()) {
    const engine::Vec3 f = cam->forward();
    heading = glm::degrees(std::atan2(f.x, f.z));
  }
  // With the target along +x (bearing 90) and the camera facing +z (heading 0), the arrow turns to
  // -90. Once the camera faces the target, both are 90 and the arrow is back at 0.
  arrow->SetEulerAngles(engine::Vec3(0, 0, heading - bearing));
}

// ---- buttons

void GameView::OnClickPause() {
  // All three handlers start with this test, so a click at a moment when input is not accepted
  // leaves no trace: no sound, no animation and no action.
  if (!CanHandleInput()) return;
  HostActivity::Send("ShowPuseAD");
  if (engine::Button* b = _btnPause.get()) Utils::PlayClickAction(b->node());
  Utils::PlayClickSound("Sounds/SFX/Sn5");
  RunGameAction(GA_PAUSE);
  Debug::Log("OnClickPause");
}

void GameView::OnClickItem() {
  if (!CanHandleInput()) return;
  if (engine::Button* b = _btnItem.get()) Utils::PlayClickAction(b->node());
  Utils::PlayClickSound("Sounds/SFX/Sn5");
  // The handler does not look at the remaining item time itself; Refresh enforces that limit by
  // making the button non-interactable.
  RunGameAction(GA_ITEMUSE);
  Debug::Log("OnClickItem");
}

void GameView::OnClickCamera() {
  if (!CanHandleInput()) return;
  // The view type is kept by the camera control, and RefreshMirrors reads it from there to decide
  // which mirrors to show.
  if (CameraControlButton* cam = _btnCameraCon.get()) cam->ChangeCameraStatus();
  if (engine::Button* b = _btnCamera.get()) Utils::PlayClickAction(b->node());
  Utils::PlayClickSound("Sounds/SFX/Sn5");
  Debug::Log("OnClickCamera");
}

}  // namespace game
