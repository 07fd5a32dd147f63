#pragma once
// Tells the player that gold was granted: a title, the amount and one confirming button. The gold
// is already added when it opens; confirming runs the opener's callback.
#include "engine/Node.h"
#include "game/ui/ViewBase.h"

namespace game {

class RewardPopup : public ViewBase {
  CURBSIDE_COMPONENT(RewardPopup)
 public:
  static const char* GetViewName() { return "RewardPopup"; }

  engine::NodeRef imgBg, imgPopup, lblTitle, btnYes2, imgGold, lblGold;
  LambdaFunc _okCallback;

  void SetChild() override;
  void Initialize(const Options& options) override;
  void OnClickYes2();
  void BackKeyAction() override { OnClickYes2(); }
};

}  // namespace game
