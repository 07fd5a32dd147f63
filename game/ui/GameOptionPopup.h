#pragma once
// The settings panel: slides in from the left over a dimmed screen, with the music and
// sound-effect switches.
#include "engine/Node.h"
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
  engine::NodeRef btnBg, imgPopup, btnGameOption, btnBgm, btnEff;

  void Fields(engine::FieldIO& io) override { io("_aniTime", _aniTime); }
  void SetChild() override;
  // The options are not read.
  void Initialize(const Options& options) override;
  void OnClickBg();
  void OnClickGameOption();
  void OnClickBgm(bool isOn);
  void OnClickEff(bool isOn);
  void BackKeyAction() override;

  bool panelMoving() const;

 private:
  void Close();
};

}  // namespace game
