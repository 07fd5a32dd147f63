#pragma once
// The lobby: the title in the player's language, the gold and star totals, the shop, garage,
// option, challenge, versus and exit buttons, and the paged stage list.
#include "engine/Node.h"
#include "game/bridge/AdaptTargets.h"
#include "game/data/Consts.h"
#include "game/ui/ViewBase.h"

namespace game {

class ScrollList;

class MainView : public ViewBase, public AdaptLobbyTarget {
  CURBSIDE_COMPONENT(MainView)
 public:
  static const char* GetViewName() { return "MainView"; }

  engine::NodeRef imgBg, imgTitle, btnExit, imgStar, lblStar, btnGold, lblGold, imgSide_l, btnOption_l, imgSide_r,
      btnShop_r, btnGarage_r, btnChallenge_r, btnMulti_r, objScrollList, lblPage;

  void SetChild() override;
  void SetChildManually();
  // The options are not read.
  void Initialize(const Options& options) override;
  void Refresh() override;
  void Refresh_ItemList() override;
  void BackKeyAction() override;
  void Update() override;
  // The button of the next stage to play, when its page is shown.
  engine::Node* DefaultFocus() override;

  void OnClickExit();
  void OnClickGold();
  void OnClickOptionl();
  void OnClickShopr();
  void OnClickGarager();
  void OnClickChallenger();
  // Asks the host's game service for a versus match; the host answers by announcing a room.
  void OnClickMultir();

  ScrollList* scrollList() const;
  void FitToScreen();

 private:
  LambdaFunc RefreshOnExit();
  // The language the title was set for: the host may report another at any time.
  Consts::LANGUAGE _titleLanguage = Consts::LANGUAGE::EN;
  // The title sprite of the current language.
  static const char* TitleSprite();
};

}  // namespace game
