/*
 * Fills the lobby screen and answers its input. Initialize binds the child nodes, fits the layout,
 * resets the clock and the music, then has Refresh write the title and the totals. Update repeats
 * the fit, redraws when the language differs from the one the title was set for, and keeps the
 * page label in step with the stage list. The button handlers open popups through the UIManager,
 * start a scene load or send a request to the host, and act only while CanHandleInput allows it.
 * The shop and garage popups carry a callback that runs Refresh when they exit.
 */
#include "game/ui/MainView.h"

#include <algorithm>
#include <string>

#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Label.h"
#include "game/bridge/AdaptManager.h"
#include "game/bridge/AdsManagerInfo.h"
#include "game/bridge/HostActivity.h"
#include "game/data/MainManager.h"
#include "game/data/MetaInfo.h"
#include "game/data/UIConstants.h"
#include "game/support/AudioManager.h"
#include "game/ui/PopupKit.h"
#include "game/ui/SceneLoader.h"
#include "game/ui/ScrollItem.h"
#include "game/ui/ScrollList.h"
#include "game/ui/UIManager.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(MainView);

using Consts::MetaInfo;
using Consts::UIConstants;

// Languages without a case of their own get the English title.
const char* MainView::TitleSprite() {
  switch (MainManager::Instance()->language) {
    case Consts::LANGUAGE::KO: return "Sprites/00_main/title_ko";
    case Consts::LANGUAGE::JA: return "Sprites/00_main/title_ja";
    case Consts::LANGUAGE::ZH_CH: return "Sprites/00_main/title_cn";
    default: return "Sprites/00_main/title_en";
  }
}

// Every node but imgBg is looked up by its path below imgBg, so without that node the method stops
// and the other references stay as they were.
void MainView::SetChild() {
  engine::Node* self = node();
  if (!self) return;
  imgBg = self->Find("imgBg");
  engine::Node* bg = imgBg.get();
  if (!bg) return;
  imgTitle = bg->Find("imgTitle");
  btnExit = BindButton(bg, "btnExit", [this] { OnClickExit(); });
  imgStar = bg->Find("imgStar");
  lblStar = bg->Find("imgStar/lblStar");
  btnGold = BindButton(bg, "btnGold", [this] { OnClickGold(); });
  lblGold = bg->Find("btnGold/lblGold");
  imgSide_l = bg->Find("imgSide_l");
  btnOption_l = BindButton(bg, "imgSide_l/btnOption_l", [this] { OnClickOptionl(); });
  imgSide_r = bg->Find("imgSide_r");
  btnShop_r = BindButton(bg, "imgSide_r/btnShop_r", [this] { OnClickShopr(); });
  btnGarage_r = BindButton(bg, "imgSide_r/btnGarage_r", [this] { OnClickGarager(); });
  btnChallenge_r = BindButton(bg, "imgSide_r/btnChallenge_r", [this] { OnClickChallenger(); });
  btnMulti_r = BindButton(bg, "imgSide_r/btnMulti_r", [this] { OnClickMultir(); });
  objScrollList = bg->Find("ScrollList");
  lblPage = bg->Find("lblPage");
  SetChildManually();
}

// The language is recorded even when the title node or its image is absent; otherwise Update would
// see a difference and call Refresh in every frame.
void MainView::SetChildManually() {
  _titleLanguage = MainManager::Instance()->language;
  if (auto* image = imgTitle.get() ? imgTitle->GetComponent<engine::Image>() : nullptr) image->SetSprite(TitleSprite());
}

void MainView::Initialize(const Options& options) {
  (void)options;
  SetChild();
  // Has to follow SetChild, which finds the imgBg node that is resized here.
  FitToScreen();
  // Puts the game clock back to normal speed, whatever the scene before left it at.
  engine::Time::timeScale = 1;
  AudioManager::Instance()->PlayBGM("Sounds/BGM/Sn20", false);
  MainManager::Instance()->SetVideoAds(true, 0);
  Refresh();
}

ScrollList* MainView::scrollList() const {
  engine::Node* n = objScrollList.get();
  return n ? n->GetComponent<ScrollList>() : nullptr;
}

void MainView::Refresh() {
  // The language may have changed since the lobby opened.
  SetChildManually();
  // Comes after SetChildManually because it replaces the language's title; any one of the three
  // debug switches is enough.
  if (MetaInfo::debugFrame || MetaInfo::debugRecord || MetaInfo::debugStageOpen)
    if (auto* image = imgTitle.get() ? imgTitle->GetComponent<engine::Image>() : nullptr)
      image->SetSprite("Sprites/00_main/title_debug");
  MainManager* mm = MainManager::Instance();
  SetLabel(lblGold.get(), std::to_string(std::max(0, mm->GetUserGold())));
  // Each stage counts for three stars: with 20 stages the most is 60, so a saved total of 75 shows
  // as "60 / 60".
  const std::int32_t most = mm->GetStageCount() * 3;
  SetLabel(lblStar.get(), std::to_string(std::clamp(mm->GetTotalStar(), 0, most)) + " / " + std::to_string(most));
  SetShown(btnExit.get(), true);
}

// Clears the pages before the list refreshes, and does nothing when there is no list.
void MainView::Refresh_ItemList() {
  ScrollList* list = scrollList();
  if (!list) return;
  list->ClearPages();
  list->Refresh();
}

// Opens a popup first, unlike the exit button, which sends the request to the host directly.
void MainView::BackKeyAction() {
  if (!CanHandleInput()) return;
  UIManager::Instance()->Show("ExitGamePopup", Options());
}

void MainView::FitToScreen() {
  // The layout is drawn for 1280 x 720 units: a wider screen spreads its edges apart, a narrower
  // one shows it whole, scaled down about the centre.
  auto* rt = imgBg.get() ? imgBg->GetComponent<engine::RectTransform>() : nullptr;
  if (!rt) return;
  const float width = engine::Screen::canvasSize().x;
  // A width of 960 gives a scale of 0.75 on the full 1280 units. A width of 1600 keeps the scale
  // at 1 and widens the rectangle to 1600.
  const float s = std::min(1.0f, width / 1280.0f);
  rt->SetSizeDelta(engine::Vec2(std::max(1280.0f, width), 720.0f));
  imgBg->SetLocalScale(engine::Vec3(s, s, 1));
}

// The fit, the language check and the page label come before the input test, so they stay current
// while a popup covers the lobby.
void MainView::Update() {
  FitToScreen();
  if (MainManager::Instance()->language != _titleLanguage) Refresh();
  if (ScrollList* list = scrollList()) {
    const std::int32_t last = std::max(1, list->_indexCount);
    // The centre index counts from zero and the label from one: index 2 of 5 pages reads "3 / 5".
    // The clamp keeps an index outside the list on a real page, and an empty list reads "1 / 1".
    const std::int32_t page = std::clamp(list->GetCenterIndex(), 0, last - 1) + 1;
    SetLabel(lblPage.get(), std::to_string(page) + " / " + std::to_string(last));
  }
  // Page keys and shoulder buttons turn the stage pages while the lobby is on top.
  if (!CanHandleInput()) return;
  int turn = 0;
  if (engine::Input::GetKeyDown("pagedown") || engine::Input::GetKeyDown("pad_rightshoulder")) turn = 1;
  // Tested second, so going back wins when both directions are pressed in the same frame.
  if (engine::Input::GetKeyDown("pageup") || engine::Input::GetKeyDown("pad_leftshoulder")) turn = -1;
  if (turn != 0)
    if (ScrollList* list = scrollList()) list->TurnPage(turn);
}

// Takes the number of entries in starList as the index of the next stage. If a page held 10
// stages, 23 entries would lead to page 2, child 3. Returns null when no active page has that
// index, for example after the player has turned away from it.
engine::Node* MainView::DefaultFocus() {
  ScrollList* list = scrollList();
  if (!list || !list->node()) return nullptr;
  const auto cleared = static_cast<std::int32_t>(MainManager::Instance()->GetUserInfo().starList.size());
  const std::int32_t page = cleared / MetaInfo::scrollItemCount;
  for (auto& k : list->node()->children()) {
    auto* item = k->GetComponent<ScrollItem>();
    if (item && k->activeSelf() && item->_index == page)
      return k->GetChild(static_cast<size_t>(cleared % MetaInfo::scrollItemCount));
  }
  return nullptr;
}

void MainView::OnClickExit() {
  if (!CanHandleInput()) return;
  if (!HostActivity::Send("Exit")) Debug::Log("MainView OnClickExit() : the host did not take Exit");
}

// A popup's exit that redraws the totals it may have changed, if the lobby is still there.
LambdaFunc MainView::RefreshOnExit() {
  // Held through a Ref because the popup may run the callback after the lobby is destroyed, when a
  // captured this would dangle.
  engine::Ref<MainView> self(this);
  return [self] {
    if (MainView* v = self.get()) v->Refresh();
  };
}

// Opens the same shop with the same options as the shop button, but requests no interstitial.
void MainView::OnClickGold() {
  if (!CanHandleInput()) return;
  ClickFeedback(btnGold.get(), UIConstants::DefaultButtonSound);
  Options o;
  o.Set("isGold", true);
  o.Set("exit", RefreshOnExit());
  UIManager::Instance()->Show("ShopPopup", o);
}

// Needs no exit callback for a language change, since Update notices it by itself.
void MainView::OnClickOptionl() {
  if (!CanHandleInput()) return;
  AdsManagerInfo::RequestInterstitial("the option button");
  ClickFeedback(btnOption_l.get(), UIConstants::DefaultButtonSound);
  UIManager::Instance()->Show("GameOptionPopup", Options());
}

void MainView::OnClickShopr() {
  // Asked for even when the lobby cannot take the tap.
  AdsManagerInfo::RequestInterstitial("the shop button");
  if (!CanHandleInput()) return;
  ClickFeedback(btnShop_r.get(), UIConstants::DefaultButtonSound);
  Options o;
  o.Set("isGold", true);
  o.Set("exit", RefreshOnExit());
  UIManager::Instance()->Show("ShopPopup", o);
}

void MainView::OnClickGarager() {
  if (!CanHandleInput()) return;
  ClickFeedback(btnGarage_r.get(), UIConstants::DefaultButtonSound);
  Options o;
  o.Set("exit", RefreshOnExit());
  UIManager::Instance()->Show("GaragePopup", o);
}

// Leaves the lobby through the scene loader instead of opening a popup, so there are no totals to
// redraw afterwards.
void MainView::OnClickChallenger() {
  if (!CanHandleInput()) return;
  AdsManagerInfo::RequestInterstitial("the challenge button");
  ClickFeedback(btnChallenge_r.get(), UIConstants::DefaultButtonSound);
  SceneLoader::Instance()->SceneLoad("Scene/Game", 0, GM_CHALLENGE, false);
}

// The lobby stays open after the request, and a refusal is only logged.
void MainView::OnClickMultir() {
  if (!CanHandleInput()) return;
  ClickFeedback(btnMulti_r.get(), UIConstants::DefaultButtonSound);
  if (!AdaptManager::SendMultiplay()) Debug::Log("MainView OnClickMultir() : no host took the match request");
}

}  // namespace game
