#pragma once
// The lobby's question whether to leave the game.
#include "engine/Node.h"
#include "game/ui/ViewBase.h"

namespace game {

class ExitGamePopup : public ViewBase {
  CURBSIDE_COMPONENT(ExitGamePopup)
 public:
  static const char* GetViewName() { return "ExitGamePopup"; }

  engine::NodeRef imgBg, imgPopup, lblText, btnNo, btnYes;

  void SetChild() override;
  // The options are not read.
  void Initialize(const Options& options) override;
  void OnClickNo();
  void OnClickYes();
  void BackKeyAction() override;
};

}  // namespace game
