#pragma once
// The settings panel: slides in from the left over a dimmed screen, with the music and
// sound-effect switches.
#include "engine/Node.h"
#include "game/data/Consts.h"
#include "game/ui/ViewBase.h"

namespace game {

class GameOptionPopup : public ViewBase {
  CURBSIDE_COMPONENT(GameOptionPopup)
 public:
  static const char* GetViewName() { return "GameOptionPopup"; }
  // The panel's local X off the screen and in place.
  static constexpr float kHiddenX = -912.0f;
  static constexpr float kShownX = -350.0f;
  // Alpha of the dimming layer while the panel is in.
  static constexpr float kDimAlpha = 0.9375f;

  float _aniTime = 0.5f;  // seconds of the slide and the fade
  engine::NodeRef btnBg, imgPopup, btnGameOption, btnBgm, btnEff, btnLangPrev, btnLangNext, lblLanguage;

  void Fields(engine::FieldIO& io) override { io("_aniTime", _aniTime); }
  void SetChild() override;
  // The options are not read.
  void Initialize(const Options& options) override;
  void OnClickBg();
  void OnClickGameOption();
  void OnClickBgm(bool isOn);
  void OnClickEff(bool isOn);
  // The next (+1) or previous (-1) of the 16 languages: asked of the host, which answers with the
  // language it keeps; without a host the game takes it at once.
  void OnClickLanguage(int step);
  void LateUpdate() override;
  // Each language's name in its own writing.
  static const char* LanguageName(Consts::LANGUAGE language);
  void BackKeyAction() override;

  bool panelMoving() const;

 private:
  void Close();
};

}  // namespace game
