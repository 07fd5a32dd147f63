/*
 * Runs the shop's two tabs: gold, from a video or store packs, and the item bought with gold.
 * Initialize binds the nodes, applies the requested tab and stores the exit callback; after that
 * Refresh redraws the whole popup from MainManager and the state of the toggles. Click handlers
 * first ask CanHandleInput, then act, and purchases themselves are passed on to MainManager or
 * AdaptManager. The video reward takes a longer path: the gold is added when the video's callback
 * runs, and a routine on the advertising channel's node opens RewardPopup later.
 */
#include "game/data/ShopPopup.h"

#include <algorithm>
#include <string>

#include "engine/Log.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/Selectable.h"
#include "engine/Routine.h"
#include "game/bridge/AdaptManager.h"
#include "game/bridge/AdsManagerInfo.h"
#include "game/data/MainManager.h"
#include "game/data/MetaInfo.h"
#include "game/data/UIConstants.h"
#include "game/support/TextManager.h"
#include "game/support/Utils.h"
#include "game/play/PopupFit.h"
#include "game/ui/PopupKit.h"
#include "game/ui/UIManager.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(ShopPopup);

using Consts::MetaInfo;
using Consts::UIConstants;

void ShopPopup::SetChild() {
  engine::Node* self = node();
  if (!self) return;
  imgBg = self->Find("imgBg");
  imgPopup = self->Find("imgPopup");
  engine::Node* popup = imgPopup.get();
  if (!popup) return;
  imgTitle = popup->Find("imgTitle");
  btnClose = BindButton(popup, "btnClose", [this] { OnClickClose(); });
  imgGold = popup->Find("imgGold");
  lblGold = popup->Find("imgGold/lblGold");
  TogglePanel = popup->Find("TogglePanel");
  Toggle1 = popup->Find("TogglePanel/Toggle1");
  Toggle2 = popup->Find("TogglePanel/Toggle2");
  for (engine::NodeRef* ref : {&Toggle1, &Toggle2}) {
    engine::Toggle* t = ToggleOf(ref->get());
    if (!t) continue;
    // A copy of the reference goes into the listener, which resolves it at the time of the click.
    engine::NodeRef who = *ref;
    // SetChild runs on each Initialize, so without this the handlers would pile up and one tab
    // change would be handled several times.
    t->onValueChanged.RemoveAllListeners();
    t->onValueChanged.AddListener([this, who](bool on) { OnClickTab(who.get(), on); });
  }
  GoldPanel = popup->Find("GoldPanel");
  _goldButtons.clear();
  _goldButtons.emplace_back(BindButton(popup, "GoldPanel/btnGold1", [this] { OnClickGold(0); }));
  // Emptied before refilling for the same reason: a second opening would otherwise append another
  // set. Node names count from 1 and indices from 0, so btnPack1 calls OnClickPack(0).
  _packButtons.clear();
  for (int i = 0; i < kPacks; ++i)
    _packButtons.emplace_back(
        BindButton(popup, "GoldPanel/btnPack" + std::to_string(i + 1), [this, i] { OnClickPack(i); }));
  ItemPanel = popup->Find("ItemPanel");
  btnItem1 = BindButton(popup, "ItemPanel/btnItem1", [this] { OnClickItem1(); });
  lblItemText = popup->Find("ItemPanel/btnItem1/lblItemText");
  lblItemCount = popup->Find("ItemPanel/btnItem1/lblItemCount");
}

void ShopPopup::Initialize(const Options& options) {
  SetChild();
  FitPopupToScreen(node(), {imgPopup.get()}, 1000, 700);
  bool isGold = false, isItem = false;
  // The tab switches reach the tab handler, which lets them pass: the popup is not on top yet.
  if (ReadOption(options, "isGold", isGold, "ShopPopup") && isGold)
    if (auto* t = ToggleOf(Toggle1.get())) t->SetIsOn(true);
  if (ReadOption(options, "isItem", isItem, "ShopPopup") && isItem)
    if (auto* t = ToggleOf(Toggle2.get())) t->SetIsOn(true);
  // Reset first, so an opening without an exit option does not run the callback of an earlier one.
  _exitCallback = [] {};
  LambdaFunc exit;
  if (ReadOption(options, "exit", exit, "ShopPopup") && exit) _exitCallback = exit;
  // Needed even after the switches above, because without a tab option no handler may have run and
  // the labels would stay stale.
  Refresh();
}

bool ShopPopup::goldTab() const {
  engine::Toggle* t = ToggleOf(Toggle1.get());
  return t && t->isOn();
}

void ShopPopup::Refresh() {
  MainManager* mm = MainManager::Instance();
  SetLabel(lblGold.get(), std::to_string(std::max(0, mm->GetUserGold())));
  // Both panels are hidden first and then shown according to the toggles, so the result does not
  // depend on which tab was visible before.
  SetShown(GoldPanel.get(), false);
  SetShown(ItemPanel.get(), false);
  if (goldTab()) {
    SetShown(GoldPanel.get(), true);
    for (int i = 0; i < kPacks && i < static_cast<int>(_packButtons.size()); ++i) {
      engine::Node* b = _packButtons[static_cast<size_t>(i)].get();
      if (!b) continue;
      // The price list may be shorter than the row of packs. A pack beyond its end gets the
      // unavailable text, which then goes through the same check as a real price.
      const std::string price = static_cast<size_t>(i) < mm->InAppPriceList.size()
                                    ? mm->InAppPriceList[static_cast<size_t>(i)]
                                    : std::string(AdaptManager::kPriceUnavailable);
      const bool available = AdaptManager::IsPriceAvailable(price);
      if (auto* button = b->GetComponent<engine::Button>()) button->SetInteractable(available);
      SetShown(b->Find("imgPrice"), available);
      SetShown(b->Find("imgUnavailable"), !available);
      SetLabel(b->Find("imgPrice/lblPrice"), price);
      if (auto* pic = b->Find("imgPic") ? b->Find("imgPic")->GetComponent<engine::Image>() : nullptr)
        pic->material = available ? "" : "Materials/GrayScale";
    }
  }
  if (engine::Toggle* t = ToggleOf(Toggle2.get()); t && t->isOn()) {
    SetShown(ItemPanel.get(), true);
    TextManager* tm = TextManager::Instance();
    SetLabel(lblItemText.get(), tm->GetText(TextList::ITEM_INFO) + "\n" + tm->GetText(TextList::ITEM_INFO2));
    SetLabel(lblItemCount.get(), tm->GetText(TextList::ITEM_COUNT) + " : " + std::to_string(mm->GetItem(0)));
    // Both guards matter: the button may not have been found, and an empty price list shows 0
    // instead of being indexed.
    SetLabel(btnItem1.get() ? btnItem1->Find("imgPrice/lblPrice") : nullptr,
             std::to_string(MetaInfo::ItemPriceList.empty() ? 0 : MetaInfo::ItemPriceList[0]));
  }
}

void ShopPopup::OnClickTab(engine::Node* toggle, bool isOn) {
  // A toggle that goes off needs no work, as Refresh for the one that goes on redraws both panels.
  if (!isOn) return;
  if (!CanHandleInput()) {
    // Set while opening: the panels follow without the click's pulse and sound.
    Refresh();
    return;
  }
  ClickFeedback(toggle, UIConstants::DefaultButtonSound);
  Refresh();
}

void ShopPopup::OnClickClose() {
  if (!CanHandleInput()) return;
  ClickFeedback(btnClose.get(), UIConstants::CancelButtonSound);
  // Called through a local copy, so a callback that replaces _exitCallback does not destroy the
  // function being run. Here it runs before Hide; in BackKeyAction it runs after.
  LambdaFunc exit = _exitCallback;
  if (exit) exit();
  UIManager::Instance()->Hide(GetViewName(), false);
  Debug::Log("OnClickClose");
}

void ShopPopup::BackKeyAction() {
  if (!CanHandleInput()) return;
  UIManager::Instance()->Hide(GetViewName(), false);
  Utils::PlayClickSound(UIConstants::CancelButtonSound);
  LambdaFunc exit = _exitCallback;
  if (exit) exit();
}

void ShopPopup::OnClickGold(int index) {
  if (!CanHandleInput()) return;
  engine::Node* b = static_cast<size_t>(index) < _goldButtons.size() ? _goldButtons[static_cast<size_t>(index)].get()
                                                                      : nullptr;
  ClickFeedback(b, UIConstants::DefaultButtonSound);
  AdsManagerInfo* ads = AdsManagerInfo::Instance();
  if (!ads) {
    Debug::Log("ShopPopup OnClickGold() : no advertising channel; no video asked for");
    return;
  }
  // Only a video watched to the end pays; the popup follows on the channel's node, which outlives
  // the shop if the player closes it in the meantime.
  ads->PlayAdsVideo([] {
    // The gold is added before the channel is looked up again, so it is kept even if there is no
    // node left to run the popup routine.
    MainManager::Instance()->AddGold(MetaInfo::adsVideoGold);
    if (AdsManagerInfo* channel = AdsManagerInfo::Instance())
      engine::Routines::Start(channel->node(), ShowVideoReward());
  });
}

// Static, so the coroutine holds no pointer to a shop that may be gone when the wait ends.
engine::Routine ShopPopup::ShowVideoReward() {
  co_await engine::WaitSeconds{kVideoRewardDelay};
  // Lobby and shop are refreshed on confirmation; the gold itself was added before the wait, and
  // the popup is given the same constant to display.
  const LambdaFunc ok = [] {
    AdaptManager::RefreshLobby();
    AdaptManager::RefreshShop();
  };
  const Options options{{"title", TextManager::Instance()->GetText(TextList::REWARD_SUCCESS)},
                        {"gold", MetaInfo::adsVideoGold},
                        {"ok", ok}};
  if (!UIManager::Instance()->Show("RewardPopup", options)) Debug::Log("ShopPopup: the reward popup did not open");
}

void ShopPopup::OnClickPack(int index) {
  if (!CanHandleInput()) return;
  // The index must be below kPacks. SetChild keeps one entry per pack, even for a button that was
  // not found, so positions match pack indices.
  engine::Node* b = _packButtons[static_cast<size_t>(index)].get();
  ClickFeedback(b, UIConstants::DefaultButtonSound);
  MainManager* mm = MainManager::Instance();
  // Checked again although Refresh disables such buttons, since the price list may have changed
  // after the last redraw.
  if (static_cast<size_t>(index) >= mm->InAppPriceList.size() ||
      !AdaptManager::IsPriceAvailable(mm->InAppPriceList[static_cast<size_t>(index)])) {
    Debug::Log("ShopPopup OnClickPack() : gold pack " + std::to_string(index) + " is not for sale here");
    return;
  }
  // This only sends the request; no gold is credited here.
  AdaptManager::SendInappPurchase(index);
}

void ShopPopup::OnClickItem1() {
  if (!CanHandleInput()) return;
  ClickFeedback(btnItem1.get(), UIConstants::DefaultButtonSound);
  // When BuyItem returns false the player is taken to the gold tab. The Refresh below runs in both
  // cases, and after a purchase it updates the gold and the item count.
  if (!MainManager::Instance()->BuyItem(0))
    if (auto* t = ToggleOf(Toggle1.get())) t->SetIsOn(true);
  Refresh();
  Debug::Log("OnClickItem1");
}

}  // namespace game
