/*
 * Runs the options panel, which slides in over a fading dim layer and holds the music, effect and
 * language controls. Initialize binds the children, starts the slide and the fade, and sets the
 * toggles from MainManager; Close plays both movements backwards and hides the view when the slide
 * ends. Input is locked while the panel slides, and the handlers check CanHandleInput before
 * acting. Settings live in MainManager, so the popup keeps no copy of them.
 */
#include "game/ui/GameOptionPopup.h"

#include <cmath>

#include "engine/Log.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Label.h"
#include "engine/ui/Selectable.h"
#include "game/bridge/AdaptManager.h"
#include "game/bridge/AdaptTargets.h"
#include "game/data/MainManager.h"
#include "game/support/TextManager.h"
#include "game/data/UIConstants.h"
#include "game/support/Utils.h"
#include "game/ui/PopupKit.h"
#include "game/ui/UIManager.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(GameOptionPopup);

using Consts::UIConstants;

namespace {
engine::Graphic* GraphicOf(engine::Node* n) { return n ? n->GetComponent<engine::Graphic>() : nullptr; }

// Old listeners are removed first, so running SetChild again does not make one press call the
// handler twice. `out` receives the node even when it has no Toggle; the result is then null.
engine::Toggle* BindToggle(engine::Node* root, const std::string& path, std::function<void(bool)> handler,
                           engine::NodeRef& out) {
  engine::Node* n = root->Find(path);
  out = n;
  engine::Toggle* t = ToggleOf(n);
  if (!t) return nullptr;
  t->onValueChanged.RemoveAllListeners();
  t->onValueChanged.AddListener(std::move(handler));
  return t;
}

// A fade of the dimming layer's alpha on real time: the panel may open while the clock is stopped.
void FadeDim(engine::Node* layer, float alpha, float seconds) {
  engine::Graphic* g = GraphicOf(layer);
  if (!g) return;
  // The tween's target is the graphic, the same pointer that Initialize and Close pass to
  // KillTarget, so a running fade can be found and stopped. Both lambdas hold that bare pointer,
  // hence the link to the layer.
  engine::Tween::ToAlpha([g] { return g->color.w; }, [g](float a) { g->color.w = a; }, alpha, seconds)
      .SetTarget(static_cast<const void*>(g))
      .SetLink(layer)
      .SetUpdate(true);
}
}  // namespace

void GameOptionPopup::SetChild() {
  engine::Node* self = node();
  if (!self) return;
  btnBg = BindButton(self, "btnBg", [this] { OnClickBg(); });
  // The panel may sit in a layout frame of the template.
  engine::Node* panel = self->FindDeep("imgPopup");
  imgPopup = panel;
  // Without a panel only the background button is bound, and Close then hides the view with no
  // slide.
  if (!panel) return;
  btnGameOption = BindButton(panel, "btnGameOption", [this] { OnClickGameOption(); });
  BindToggle(panel, "btnBgm", [this](bool on) { OnClickBgm(on); }, btnBgm);
  BindToggle(panel, "btnEff", [this](bool on) { OnClickEff(on); }, btnEff);
  btnLangPrev = BindButton(panel, "btnLangPrev", [this] { OnClickLanguage(-1); });
  btnLangNext = BindButton(panel, "btnLangNext", [this] { OnClickLanguage(1); });
  lblLanguage = panel->Find("lblLanguage");
}

// The position in the table is the numeric value of the language, so the order must match
// Consts::LANGUAGE. Values outside 0 to 15 show as English.
const char* GameOptionPopup::LanguageName(Consts::LANGUAGE language) {
  static constexpr const char* names[16] = {"한국어",   "English",   "日本語",  "简体中文",  "繁體中文", "Deutsch",
                                            "Italiano", "Español",   "Français", "Bahasa Indonesia", "Português",
                                            "Tiếng Việt", "Türkçe", "ไทย",     "Русский",   "हिन्दी"};
  const auto i = static_cast<std::int32_t>(language);
  return i >= 0 && i < 16 ? names[i] : "English";
}

void GameOptionPopup::LateUpdate() {
  // The host's answer comes a frame later: the row shows whatever language is in force.
  if (engine::Node* n = lblLanguage.get())
    if (auto* label = n->GetComponent<engine::Label>()) label->text = LanguageName(MainManager::Instance()->language);
}

void GameOptionPopup::OnClickLanguage(int step) {
  if (!CanHandleInput()) return;
  Utils::PlayClickAction(step < 0 ? btnLangPrev.get() : btnLangNext.get());
  Utils::PlayClickSound(UIConstants::DefaultButtonSound);
  MainManager* mm = MainManager::Instance();
  // Adding 16 keeps the remainder from going negative: from 0 a step of -1 gives 15 % 16 = 15, and
  // from 15 a step of 1 gives 32 % 16 = 0.
  const auto next = static_cast<Consts::LANGUAGE>((static_cast<std::int32_t>(mm->language) + 16 + step) % 16);
  // When the host takes the request, nothing changes here yet; LateUpdate shows the new name once
  // MainManager's language has changed.
  if (AdaptManager::SendLanguage(next)) return;
  Debug::Log("GameOptionPopup OnClickLanguage() : no host took the language; set here");
  mm->language = next;
  TextManager::Instance()->ReadTextData(next);
  lang::Lang::ReloadLanguage();
  // Refreshed last, after the new texts are read, so the lobby does not redraw with the old ones.
  if (ViewBase* lobby = UIManager::Instance()->GetView("MainView"))
    if (auto* target = dynamic_cast<AdaptLobbyTarget*>(lobby)) target->Refresh();
}

// Any tween on the panel counts, opening or closing. Initialize does not start a second slide over
// it, and Close ignores the request.
bool GameOptionPopup::panelMoving() const {
  engine::Node* panel = imgPopup.get();
  return panel && engine::TweenManager::IsTweening(panel);
}

void GameOptionPopup::Initialize(const Options& options) {
  (void)options;
  SetChild();
  // Catches NaN, infinity and negative times, any of which would reach the tweens below; zero is
  // accepted.
  if (!std::isfinite(_aniTime) || _aniTime < 0) {
    Debug::Log("GameOptionPopup Initialize() : slide time " + std::to_string(_aniTime) + " is not usable; 0.5 s");
    _aniTime = 0.5f;
  }
  engine::Node* panel = imgPopup.get();
  if (panel && !panelMoving()) {
    SetLockButton(true);
    panel->SetLocalPosition(engine::Vec3(kHiddenX, 0, 0));
    // The popup may be gone when the slide ends, so the callback holds a Ref and checks it rather
    // than capturing `this`.
    engine::Ref<GameOptionPopup> self(this);
    // A relative move: the panel has just been put at kHiddenX, so the distance is kShownX -
    // kHiddenX and it ends at kShownX.
    engine::Tween::LocalMoveX(panel, kShownX - panel->localPosition().x, _aniTime)
        .SetRelative()
        .SetUpdate(true)
        .OnComplete([self] {
          if (GameOptionPopup* p = self.get()) p->SetLockButton(false);
        });
  }
  if (engine::Graphic* dim = GraphicOf(btnBg.get())) {
    // A fade left from an earlier opening or closing would go on writing the same alpha as the new
    // one.
    engine::TweenManager::KillTarget(static_cast<const void*>(dim));
    dim->color = engine::Vec4(0, 0, 0, 0);
    FadeDim(btnBg.get(), kDimAlpha, _aniTime);
  }
  // Not on top yet and locked: these reach the handlers, which let them pass.
  MainManager* mm = MainManager::Instance();
  if (engine::Toggle* t = ToggleOf(btnBgm.get())) t->SetIsOn(mm->GetAudioBgm());
  if (engine::Toggle* t = ToggleOf(btnEff.get())) t->SetIsOn(mm->GetAudioEff());
}

void GameOptionPopup::Close() {
  Utils::PlayClickSound(UIConstants::CancelButtonSound);
  engine::Node* panel = imgPopup.get();
  // The cancel sound has already played by now, so a request during a slide is heard but changes
  // nothing.
  if (panelMoving()) return;
  SetLockButton(true);
  if (engine::Graphic* dim = GraphicOf(btnBg.get())) {
    engine::TweenManager::KillTarget(static_cast<const void*>(dim));
    FadeDim(btnBg.get(), 0.0f, _aniTime);
  }
  if (!panel) {
    UIManager::Instance()->Hide(GetViewName(), false);
    return;
  }
  engine::Ref<GameOptionPopup> self(this);
  // An absolute move, unlike the one in Initialize. Hide waits for its end, so the panel is seen
  // leaving.
  engine::Tween::LocalMoveX(panel, kHiddenX, _aniTime).SetUpdate(true).OnComplete([self] {
    GameOptionPopup* p = self.get();
    if (!p) return;
    p->SetLockButton(false);
    UIManager::Instance()->Hide(GetViewName(), false);
  });
}

void GameOptionPopup::OnClickBg() {
  if (!CanHandleInput()) return;
  Utils::PlayClickAction(btnBg.get());
  Close();
}

void GameOptionPopup::OnClickGameOption() {
  if (!CanHandleInput()) return;
  Utils::PlayClickAction(btnGameOption.get());
  Close();
}

void GameOptionPopup::BackKeyAction() {
  if (!CanHandleInput()) return;
  Close();
}

void GameOptionPopup::OnClickBgm(bool isOn) {
  // SetIsOn in Initialize also reaches this handler; without the check, opening the popup would
  // write the setting back and play a click.
  if (!CanHandleInput()) return;
  MainManager::Instance()->SetAudioBgm(isOn);
  Utils::PlayClickSound(UIConstants::DefaultButtonSound);
}

void GameOptionPopup::OnClickEff(bool isOn) {
  if (!CanHandleInput()) return;
  // Stored before the click sound is requested, so that sound already comes after the new choice.
  MainManager::Instance()->SetAudioEff(isOn);
  Utils::PlayClickSound(UIConstants::DefaultButtonSound);
}

}  // namespace game
