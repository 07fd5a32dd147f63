/*
 * Runs the pause popup: it finds its controls, shows the stored settings, and writes changes back
 * to MainManager as they are made. Each opening goes through Initialize, which binds the controls
 * anew and takes the callbacks of the play that opened it. The handlers ignore input until
 * CanHandleInput allows it, and that is what lets Initialize set the switches without saving
 * anything. Leaving and restarting first ask a question in a message popup, while resuming closes
 * this popup and then calls back into the play.
 */
#include "game/play/GamePausePopup.h"

#include "engine/Log.h"
#include "engine/ui/Selectable.h"
#include "game/data/MainManager.h"
#include "game/data/UIConstants.h"
#include "game/play/PopupFit.h"
#include "game/support/AudioManager.h"
#include "game/support/TextManager.h"
#include "game/support/Utils.h"
#include "game/ui/UIManager.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(GamePausePopup);

// Looks the controls up by path and binds them. A missing node is logged and leaves its reference
// empty, so the rest of the popup still works and later code has to test each reference.
void GamePausePopup::SetChild() {
  engine::Node* root = node();
  if (!root) return;
  auto find = [&](const char* path) {
    engine::Node* n = root->Find(path);
    if (!n) Debug::Log(std::string("GamePausePopup SetChild() : no child ") + path);
    return n;
  };
  auto toggle = [&](const char* path) -> engine::Toggle* {
    engine::Node* n = find(path);
    return n ? n->GetComponent<engine::Toggle>() : nullptr;
  };
  auto button = [&](const char* path) -> engine::Button* {
    engine::Node* n = find(path);
    return n ? n->GetComponent<engine::Button>() : nullptr;
  };
  _tglBgm = toggle("imgPopup/objSound/tglBgm");
  _tglEff = toggle("imgPopup/objSound/tglEff");
  _tglControl1 = toggle("imgPopup/objControl/Toggle1");
  _tglControl2 = toggle("imgPopup/objControl/Toggle2");
  _btnExit = button("imgPopup/pnlBtns/btnExit");
  _btnRetry = button("imgPopup/pnlBtns/btnRetry");
  _btnYes = button("imgPopup/pnlBtns/btnYes");
  auto bindToggle = [](engine::Toggle* t, std::function<void(bool)> fn) {
    if (!t) return;
    // SetChild runs on every opening, so the old listeners go first; otherwise a popup opened
    // twice would handle one switch two times. The buttons below follow the same rule.
    t->onValueChanged.RemoveAllListeners();
    t->onValueChanged.AddListener(std::move(fn));
  };
  auto bindButton = [](engine::Button* b, std::function<void()> fn) {
    if (!b) return;
    b->onClick.RemoveAllListeners();
    b->onClick.AddListener(std::move(fn));
  };
  bindToggle(_tglBgm.get(), [this](bool on) { OnValueChangedBgm(on); });
  bindToggle(_tglEff.get(), [this](bool on) { OnValueChangedEff(on); });
  bindToggle(_tglControl1.get(), [this](bool on) { OnValueChangedControl1(on); });
  bindToggle(_tglControl2.get(), [this](bool on) { OnValueChangedControl2(on); });
  bindButton(_btnExit.get(), [this] { OnClickExit(); });
  bindButton(_btnRetry.get(), [this] { OnClickRetry(); });
  bindButton(_btnYes.get(), [this] { OnClickYes(); });
}

void GamePausePopup::Initialize(const Options& options) {
  SetChild();
  // Cleared before reading, so that a key missing from the options does not leave the callback of
  // an earlier play in place.
  _exitCallback = _retryCallback = _continueCallback = nullptr;
  _isMulti = false;
  options.TryGet("exit", _exitCallback);
  options.TryGet("retry", _retryCallback);
  options.TryGet("continue", _continueCallback);
  options.TryGet("multi", _isMulti);
  if (!_continueCallback) Debug::Log("GamePausePopup Initialize() : no \"continue\" callback, resume only closes");
  AudioManager::Instance()->StopSFX("Sounds/SFX/Sn1");
  // The popup is not the top view yet, so the handlers ignore these and nothing is written.
  auto* mm = MainManager::Instance();
  if (_tglBgm.get()) _tglBgm->SetIsOn(mm->GetAudioBgm());
  if (_tglEff.get()) _tglEff->SetIsOn(mm->GetAudioEff());
  const std::int32_t type = mm->GetControlType();
  if (type != 0 && type != 1) Debug::Log("GamePausePopup Initialize() : unknown control type " + std::to_string(type));
  // Type 0 lights the first switch and type 1 the second; an unknown type lights neither.
  if (_tglControl1.get()) _tglControl1->SetIsOn(type == 0);
  if (_tglControl2.get()) _tglControl2->SetIsOn(type == 1);
  // The frame with its ribbon needs 700 x 680 units.
  FitPopupToScreen(node(), {node()->Find("imgPopup")}, 700, 680);
}

// Saves the switch at once, with no confirm step, and then asks for the click sound. The effects
// switch below works the same way.
void GamePausePopup::OnValueChangedBgm(bool isOn) {
  if (!CanHandleInput()) return;
  MainManager::Instance()->SetAudioBgm(isOn);
  Utils::PlayClickSound(Consts::UIConstants::DefaultButtonSound);
}

void GamePausePopup::OnValueChangedEff(bool isOn) {
  if (!CanHandleInput()) return;
  MainManager::Instance()->SetAudioEff(isOn);
  Utils::PlayClickSound(Consts::UIConstants::DefaultButtonSound);
}

void GamePausePopup::OnValueChangedControl1(bool isOn) {
  // Changing layout turns one switch off and the other on, and both report it. Just the one turned
  // on writes, so the type is set by the switch the player chose.
  if (!CanHandleInput() || !isOn) return;
  MainManager::Instance()->SetControlType(0);
  Utils::PlayClickSound(Consts::UIConstants::DefaultButtonSound);
}

void GamePausePopup::OnValueChangedControl2(bool isOn) {
  if (!CanHandleInput() || !isOn) return;
  MainManager::Instance()->SetControlType(1);
  Utils::PlayClickSound(Consts::UIConstants::DefaultButtonSound);
}

// Asks before leaving. The pause popup stays open under the question, so "yes" can still use the
// exit callback stored here and "no" simply returns to the pause.
void GamePausePopup::OnClickExit() {
  if (!CanHandleInput()) return;
  Utils::PlayClickAction(_btnExit.get() ? _btnExit->node() : nullptr);
  Utils::PlayClickSound(Consts::UIConstants::DefaultButtonSound);
  Options o;
  o.Set("type", MP_TYPE_YESNO);
  o.Set("msg", TextManager::Instance()->GetText(TextList::GAME_END));
  o.Set("ads", true);
  o.Set("yes", LambdaFunc([this] {
          if (_exitCallback) _exitCallback();
        }));
  // Nothing to undo on "no": the clock was set when the pause opened and is left alone.
  o.Set("no", LambdaFunc([] {}));
  UIManager::Instance()->Show("MessagePopup", o);
  Debug::Log("OnClickExit");
}

// Works like OnClickExit, with its own message and the retry callback.
void GamePausePopup::OnClickRetry() {
  if (!CanHandleInput()) return;
  Utils::PlayClickAction(_btnRetry.get() ? _btnRetry->node() : nullptr);
  Utils::PlayClickSound(Consts::UIConstants::DefaultButtonSound);
  Options o;
  o.Set("type", MP_TYPE_YESNO);
  o.Set("msg", TextManager::Instance()->GetText(TextList::GAME_RESTART));
  o.Set("ads", true);
  o.Set("yes", LambdaFunc([this] {
          if (_retryCallback) _retryCallback();
        }));
  o.Set("no", LambdaFunc([] {}));
  UIManager::Instance()->Show("MessagePopup", o);
  Debug::Log("OnClickRetry");
}

void GamePausePopup::OnClickYes() {
  if (!CanHandleInput()) return;
  Utils::PlayClickAction(_btnYes.get() ? _btnYes->node() : nullptr);
  Utils::PlayClickSound(Consts::UIConstants::CancelButtonSound);
  // The popup closes before the play is told to go on, so the clock starts and the view refreshes
  // with the popup already out of the way. Without a callback this just closes it.
  UIManager::Instance()->Hide(GetViewName(), false);
  if (_continueCallback) _continueCallback();
  Debug::Log("OnClickYes");
}

// The back key means resume, not leave: it does what the yes button does, without the button's
// click animation.
void GamePausePopup::BackKeyAction() {
  if (!CanHandleInput()) return;
  UIManager::Instance()->Hide(GetViewName(), false);
  Utils::PlayClickSound(Consts::UIConstants::CancelButtonSound);
  if (_continueCallback) _continueCallback();
}

}  // namespace game
