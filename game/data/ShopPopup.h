#pragma once
// The shop: the gold tab (a rewarded video and the store's gold packs, shown unavailable where the
// host has no store) and the items tab (the shield, bought with gold).
#include <vector>

#include "engine/Node.h"
#include "engine/Routine.h"
#include "game/bridge/AdaptTargets.h"
#include "game/ui/ViewBase.h"

namespace game {

class ShopPopup : public ViewBase, public AdaptShopTarget {
  CURBSIDE_COMPONENT(ShopPopup)
 public:
  static const char* GetViewName() { return "ShopPopup"; }
  static constexpr int kPacks = 6;

  engine::NodeRef imgBg, imgPopup, imgTitle, btnClose, imgGold, lblGold, TogglePanel, Toggle1, Toggle2, GoldPanel,
      ItemPanel, btnItem1, lblItemText, lblItemCount;
  std::vector<engine::NodeRef> _goldButtons;  // the video button
  std::vector<engine::NodeRef> _packButtons;  // the store's packs, by pack index
  LambdaFunc _exitCallback = [] {};

  void SetChild() override;
  void Initialize(const Options& options) override;
  void Refresh() override;
  void BackKeyAction() override;

  void OnClickTab(engine::Node* toggle, bool isOn);
  void OnClickClose();
  void OnClickGold(int index);
  static engine::Routine ShowVideoReward();
  static constexpr float kVideoRewardDelay = 2.0f;  // game seconds between the video and its popup
  void OnClickPack(int index);
  void OnClickItem1();

  bool goldTab() const;
};

}  // namespace game
