// The result screen and the pause popup on their real templates: what each play end shows, the
// reward road's figures and what passes under its car, the continue's price and charge, the multi
// players, and the pause popup's switches and questions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/platform/Screen.h"
#include "engine/ui/RectTransform.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/Selectable.h"
#include "game/data/MainManager.h"
#include "game/data/MetaInfo.h"
#include "game/play/GamePausePopup.h"
#include "game/play/GameResultPopup.h"
#include "game/support/TextManager.h"
#include "game/ui/UIManager.h"
#include "test_records_fixture.h"

using namespace game;

namespace {

// Searches the whole log, unlike LogWith, which begins at the mark taken in SetUp.
bool Logged(const std::string& part) {
  for (const auto& l : engine::Log::All())
    if (l.find(part) != std::string::npos) return true;
  return false;
}

class ResultPopupTest : public RecordsFixture {
 protected:
  void SetUp() override {
    // The base comes first: it resets the engine and moves the storage root, so the managers
    // fetched below are new and load from this test's folder.
    RecordsFixture::SetUp();
    engine::Screen::SetSize(1280, 720);
    mm = MainManager::Instance();
    ui = UIManager::Instance();
  }
  void TearDown() override {
    // Time scale and screen size are global, so they are put back for the tests that follow.
    engine::Time::timeScale = 1;
    engine::Screen::SetSize(1280, 720);
    RecordsFixture::TearDown();
  }
  GameResultPopup* Open(const Options& o) {
    auto* p = ui->Show<GameResultPopup>(o);
    // An ASSERT cannot be used in a function that returns a value, so a null popup is recorded
    // here and still returned.
    EXPECT_NE(p, nullptr);
    return p;
  }
  engine::Node* Child(GameResultPopup* p, const std::string& path) { return p->node()->Find(path); }
  // Counts a node as shown only if its parents are active too; a path that does not exist counts
  // as not shown.
  bool Shown(GameResultPopup* p, const std::string& path) {
    engine::Node* n = Child(p, path);
    return n && n->activeInHierarchy();
  }
  std::string Text(ViewBase* p, const std::string& path) {
    engine::Node* n = p->node()->Find(path);
    auto* l = n ? n->GetComponent<engine::Label>() : nullptr;
    return l ? l->text : "<none>";
  }
  // Runs real-time frames until the popup stops moving (at most `seconds`).
  void Settle(GameResultPopup* p, float seconds = 8) {
    // With the default of 8 seconds this runs at most 480 frames, so a popup that never comes to
    // rest ends in failed checks, not in an endless loop.
    for (int i = 0; i < static_cast<int>(seconds * 60) && p->isAnimating(); ++i) engine::Engine::Frame();
    engine::Engine::RunFrames(70);  // the collected copies' fade
  }
  // gold and gold2 are equal here, so any rise in the shown gold comes from the road's markers.
  static Options Won(int star, int star2, int reward, int reward2, int gold = 500) {
    return Options{{"mode", GM_STAGE}, {"win", true}, {"gold", std::int32_t{gold}}, {"gold2", std::int32_t{gold}},
                   {"star", std::int32_t{star}}, {"star2", std::int32_t{star2}}, {"reward", std::int32_t{reward}},
                   {"reward2", std::int32_t{reward2}}};
  }
  MainManager* mm = nullptr;
  UIManager* ui = nullptr;
};

}  // namespace

TEST_F(ResultPopupTest, WonStageShowsThePlaysStarsAnimatingOnlyTheNewOnes) {
  // star is the best result before the play and star2 the result of this play; shown follows star2
  // alone.
  struct Case {
    int star, star2;
    std::vector<bool> shown;
    int animated;
  };
  // The animated count is star2 minus star, not below zero: 1 to 2 animates one star, 3 to 1
  // animates none.
  const std::vector<Case> cases = {
      {0, 0, {false, false, false}, 0}, {0, 3, {true, true, true}, 3}, {1, 2, {true, true, false}, 1},
      {3, 1, {true, false, false}, 0},  // a replay worse than the best shows only this play's star
      {2, 2, {true, true, false}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("star " + std::to_string(c.star) + " star2 " + std::to_string(c.star2));
    auto* p = Open(Won(c.star, c.star2, 0, 4));
    // One frame starts the animation but does not finish it, so the new stars are still enlarged
    // when they are counted.
    engine::Engine::Frame();
    int animated = 0;
    for (int k = 0; k < 3; ++k) {
      engine::Node* s = Child(p, "imgPopup/pnlStage_Win/imgStar" + std::to_string(k + 1));
      EXPECT_EQ(s->activeSelf(), c.shown[k]) << "star " << k;
      // A star at rest has scale 1, so a scale above 1.5 marks one that is still coming in.
      if (s->localScale().x > 1.5f) ++animated;
    }
    EXPECT_EQ(animated, c.animated);
    EXPECT_TRUE(Shown(p, "imgPopup/pnlStage_Win"));
    EXPECT_TRUE(Shown(p, "imgPopup/pnlReward"));
    EXPECT_TRUE(Shown(p, "imgPopup/pnlBtns/btnNext"));
    EXPECT_FALSE(Shown(p, "imgPopup/pnlBtns/btnContinue"));
    EXPECT_FALSE(Shown(p, "imgPopup/pnlStage_Lose"));
    Settle(p);
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(Child(p, "imgPopup/pnlStage_Win/imgStar" + std::to_string(k + 1))->localScale().x, 1, 1e-4);
    EXPECT_TRUE(Shown(p, "pnlRewardBtn")) << "the reward button comes once everything stands still";
    // With false the popup is kept, so the next case opens the same one and also shows that
    // nothing of this case is left over.
    ui->Hide("GameResultPopup", false);
  }
}

TEST_F(ResultPopupTest, RoadFiguresAndTheMarkersThatPassUnderTheCar) {
  // Reward bar steps (prize, points): 10/60, 10/60, 15/80, 20/100, 1 shield/60, ... cumulative
  // 60, 120, 200, 300, 360, 420, 500, 600, 680, then the cycle again.
  struct Case {
    // Points before and after the play, then the length and time of the drive, then the number of
    // markers passed and the gold among them.
    int reward, reward2;
    float distance, duration;
    int collected, gold;
  };
  // A point is 5 units of road, and the car covers 100 units a second: 52 points give 260 units
  // and 2.6 seconds. A step counts when it lies above the start and not beyond the end, so 60
  // counts for 56 to 60 but not for 60 to 64.
  const std::vector<Case> cases = {
      {0, 52, 260, 2.6f, 0, 0},        // first 3-star clear: no step reached
      {50, 102, 260, 2.6f, 1, 10},     // step 0 (60) completed: 10 gold
      {56, 60, 20, 0.2f, 1, 10},       // a replay's 4 points that end exactly on a step
      {60, 64, 20, 0.2f, 0, 0},        // the step at the start was paid before
      {290, 370, 400, 4.0f, 2, 20},    // 300 (20 gold) and 360 (1 shield: no gold)
      {670, 722, 260, 2.6f, 1, 0},     // the last step (2 shields) at 680; none of gold
      {100, 100, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.reward) + " -> " + std::to_string(c.reward2));
    auto* p = Open(Won(1, 1, c.reward, c.reward2, 1000));
    EXPECT_FLOAT_EQ(p->roadDistance(), c.distance);
    EXPECT_NEAR(p->roadDuration(), c.duration, 1e-5);
    // 18 is twice the nine steps of the cycle, and it stays the same even when the car does not
    // move.
    EXPECT_EQ(p->markers().size(), 18u);
    Settle(p);
    EXPECT_EQ(p->collectedCount(), c.collected);
    EXPECT_EQ(p->collectedGold(), c.gold);
    EXPECT_EQ(p->shownGold(), 1000 + c.gold) << "the gold label counts up the gold markers only";
    EXPECT_EQ(Text(p, "imgPopup/imgGold/lblGold"), std::to_string(1000 + c.gold));
    // What the car has passed stays out of sight; what lies ahead in the window shows.
    const float carX = Child(p, "imgPopup/pnlReward/imgCar")->position().x;
    int behindShown = 0, aheadShown = 0;
    for (auto& m : p->markers()) {
      const float a = m.get()->GetComponent<engine::CanvasGroup>()->alpha;
      if (m.get()->position().x < carX && a > 0) ++behindShown;
      // The 5 units of margin leave out a marker standing right at the car, as after 56 to 60; the
      // 390 keep the check within the visible stretch of road.
      if (m.get()->position().x > carX + 5 && m.get()->position().x < carX + 390 && a >= 1) ++aheadShown;
    }
    EXPECT_EQ(behindShown, 0);
    EXPECT_GE(aheadShown, 1);
    ui->Hide("GameResultPopup", false);
  }
}

TEST_F(ResultPopupTest, ChallengeLaysGoldMarkersAndCountsTheParkedTargets) {
  // The mission text is the number of parked targets, and it decides both how many markers are
  // laid and how far the car drives.
  struct Case {
    std::string mission;
    size_t markers;
    int collected, gold;
  };
  // Markers every 20 points worth i x 2 gold; m targets drive the car m x 20 points.
  const std::vector<Case> cases = {{"0", 5, 0, 0}, {"3", 8, 3, 2 + 4 + 6}, {"x", 5, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mission);
    // gold2 is 112 in every case, yet only mission "3" may end there. The other two must stay at
    // 100, which shows that the label follows the markers passed.
    auto* p = Open(Options{{"mode", GM_CHALLENGE}, {"gold", std::int32_t{100}}, {"gold2", std::int32_t{112}},
                           {"mission", c.mission}});
    EXPECT_EQ(p->markers().size(), c.markers);
    for (auto& m : p->markers()) EXPECT_EQ(m.get()->name(), "objGold") << "challenge markers are all gold";
    // The label repeats the mission text as given, even when it is not a number.
    EXPECT_EQ(Text(p, "imgPopup/pnlChallenge/lblChallenge"), c.mission);
    EXPECT_TRUE(Shown(p, "imgPopup/pnlChallenge"));
    EXPECT_FALSE(Shown(p, "imgPopup/pnlBtns/btnNext"));
    EXPECT_FALSE(Shown(p, "imgPopup/pnlStage_Win"));
    Settle(p);
    EXPECT_EQ(p->collectedCount(), c.collected);
    EXPECT_EQ(p->shownGold(), 100 + c.gold);
    ui->Hide("GameResultPopup", false);
  }
}

TEST_F(ResultPopupTest, LostStageOffersTheContinueAtItsPriceAndChargesIt) {
  // Changes the record in memory, so the file cannot hold the charged amount until the popup saves
  // it.
  mm->GetUserInfo().gold = 450;
  int continued = 0;
  // In these options "continue" is the price and "next" is the callback that a paid continue runs.
  Options o{{"mode", GM_STAGE}, {"win", false}, {"star", std::int32_t{0}}, {"star2", std::int32_t{0}},
            {"mission", std::string("0 / 1")}, {"continue", std::int32_t{300}},
            {"next", LambdaFunc([&] { ++continued; })}};
  auto* p = Open(o);
  EXPECT_EQ(Text(p, "imgPopup/pnlStage_Lose/lblMission"), "0 / 1");
  EXPECT_EQ(Text(p, "imgPopup/pnlBtns/btnContinue/lblContinue"), "300");
  EXPECT_EQ(Text(p, "imgPopup/imgGold/lblGold"), "450") << "a loss shows the wallet at once";
  EXPECT_TRUE(Shown(p, "imgPopup/pnlBtns/btnContinue"));
  EXPECT_FALSE(Shown(p, "imgPopup/pnlBtns/btnNext"));
  EXPECT_FALSE(Shown(p, "imgPopup/pnlReward"));
  // The press takes 300 from 450, runs the callback once and closes the popup.
  Child(p, "imgPopup/pnlBtns/btnContinue")->GetComponent<engine::Button>()->Press();
  EXPECT_EQ(continued, 1);
  EXPECT_EQ(mm->GetUserGold(), 150);
  // Looks in the file itself, because a charge kept only in memory would be lost at a restart.
  EXPECT_NE(Stored("Json/userInfo.json").find("\"gold\":150"), std::string::npos) << "the charge is written";
  EXPECT_FALSE(ui->IsTopView("GameResultPopup"));

  // The next loss of the play costs more than what is left: nothing is charged, the popup stays.
  o.Set("continue", std::int32_t{400});
  p = Open(o);
  Child(p, "imgPopup/pnlBtns/btnContinue")->GetComponent<engine::Button>()->Press();
  EXPECT_EQ(continued, 1);
  EXPECT_EQ(mm->GetUserGold(), 150);
  // The result has to survive the refusal, so that the player can still continue after a visit to
  // the shop.
  EXPECT_TRUE(p->node()->activeSelf());
  EXPECT_NE(ui->GetView("GameResultPopup"), nullptr);
  EXPECT_TRUE(Logged("not enough gold for the continue (150 of 400)"));
  // The shop opens on its gold tab over the result, which stays below.
  ASSERT_TRUE(ui->IsTopView("ShopPopup"));
  // Closing the shop has to bring back the result popup as the top view.
  ui->GetView("ShopPopup")->BackKeyAction();
  EXPECT_TRUE(ui->IsTopView("GameResultPopup"));
}

TEST_F(ResultPopupTest, ContinuePriceZeroOrBadHidesTheContinue) {
  // A price of 0 or less means that no continue is offered; a negative one is reported as 0, so it
  // can never add gold.
  for (std::int32_t price : {0, -5}) {
    auto* p = Open(Options{{"mode", GM_STAGE}, {"win", false}, {"continue", price}});
    EXPECT_FALSE(Shown(p, "imgPopup/pnlBtns/btnContinue")) << price;
    EXPECT_EQ(p->continueGold(), 0);
    ui->Hide("GameResultPopup", false);
  }
}

TEST_F(ResultPopupTest, MultiResultShowsBothPlayersWithFlagsAndRematchRules) {
  // nation2 is the code passed in, flag2 the picture it must lead to, and retry whether a rematch
  // can be asked for.
  struct Case {
    bool win, real, enemyGone;
    std::string nation2;
    std::string flag2;
    bool retry;
  };
  // A rematch needs a real opponent who is still there, whoever won. An unknown or empty nation
  // code falls back to the "none" flag.
  const std::vector<Case> cases = {
      {true, true, false, "us", "Sprites/flag/us", true},
      {false, false, false, "cc", "Sprites/flag/cc", false},  // a generated opponent: no rematch
      {true, true, true, "ZZ", "Sprites/flag/none", false},   // opponent left; unknown code
      {false, true, false, "", "Sprites/flag/none", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nation2);
    // These two flags live in the manager and outlast the popup, so each case sets them before
    // opening.
    mm->multiEnemyDisconnect = c.enemyGone;
    mm->multiMyRematch = false;
    auto* p = Open(Options{{"mode", GM_MULTI}, {"win", c.win}, {"name1", std::string("ME")},
                           {"nation1", std::string("kr")}, {"name2", std::string("Sophia7")},
                           {"nation2", c.nation2}, {"isRealMulti", c.real}});
    EXPECT_EQ(Text(p, "imgPopup/pnlMulti/imgPanel1/lblName1"), "ME");
    EXPECT_EQ(Text(p, "imgPopup/pnlMulti/imgPanel2/lblName2"), "Sophia7");
    EXPECT_EQ(Child(p, "imgPopup/pnlMulti/imgPanel1/imgFlag1")->GetComponent<engine::Image>()->sprite,
              "Sprites/flag/kr");
    EXPECT_EQ(Child(p, "imgPopup/pnlMulti/imgPanel2/imgFlag2")->GetComponent<engine::Image>()->sprite, c.flag2);
    // The right name is not enough: the picture behind it has to load as well.
    EXPECT_NE(Child(p, "imgPopup/pnlMulti/imgPanel2/imgFlag2")->GetComponent<engine::Image>()->GetSprite(), nullptr)
        << "the flag picture exists";
    const std::string r1 = Child(p, "imgPopup/pnlMulti/imgPanel1/imgResult1")->GetComponent<engine::Image>()->sprite;
    EXPECT_EQ(r1, std::string("Sprites/01_ingame/result/result_text_multi_") + (c.win ? "win" : "lose"));
    // Only a win shows the reward beside the player's own name.
    EXPECT_EQ(Shown(p, "imgPopup/pnlMulti/imgPanel1/imgReward1"), c.win);
    EXPECT_FALSE(Shown(p, "imgPopup/imgGold"));
    EXPECT_FALSE(Shown(p, "imgPopup/pnlReward"));
    EXPECT_FALSE(Shown(p, "pnlRewardBtn"));
    auto* retry = Child(p, "imgPopup/pnlBtns/btnRetry")->GetComponent<engine::Button>();
    EXPECT_EQ(retry->interactable(), c.retry);
    // The press records the wish in the manager and disables the button, but leaves the popup
    // open.
    if (c.retry) {
      retry->Press();
      EXPECT_TRUE(mm->multiMyRematch);
      EXPECT_FALSE(retry->interactable()) << "a rematch is asked once";
      EXPECT_TRUE(ui->IsTopView("GameResultPopup")) << "the popup waits for the opponent";
    }
    ui->Hide("GameResultPopup", false);
  }
  // The same kept popup for a stage result afterwards: its retry can be pressed again.
  mm->multiEnemyDisconnect = false;
  // The last case left the retry button disabled by its press, so opening for a stage has to
  // enable it again and bring back the gold panel.
  auto* p = Open(Won(0, 1, 0, 4));
  EXPECT_TRUE(Child(p, "imgPopup/pnlBtns/btnRetry")->GetComponent<engine::Button>()->interactable());
  EXPECT_TRUE(Shown(p, "imgPopup/imgGold"));
}

TEST_F(ResultPopupTest, ButtonsActOnlyOnTopAndTheBackKeyLeaves) {
  // The callbacks hold references to these counters, so the counters must outlive every press
  // below.
  int exits = 0, retries = 0, nexts = 0;
  Options o = Won(0, 1, 0, 4);
  o.Set("exit", LambdaFunc([&] { ++exits; }));
  o.Set("retry", LambdaFunc([&] { ++retries; }));
  o.Set("next", LambdaFunc([&] { ++nexts; }));
  auto* p = Open(o);
  // Another view over it: its buttons do nothing.
  mm->GetHardWareInfo();
  // The pause popup is now the top view, and a press on the result below it has to be ignored.
  auto* pause = ui->Show<GamePausePopup>();
  ASSERT_NE(pause, nullptr);
  Child(p, "imgPopup/pnlBtns/btnNext")->GetComponent<engine::Button>()->Press();
  EXPECT_EQ(nexts, 0);
  ui->Hide("GamePausePopup", false);
  // The result is on top again, so only the lock can stop this press.
  p->SetLockButton(true);
  Child(p, "imgPopup/pnlBtns/btnRetry")->GetComponent<engine::Button>()->Press();
  EXPECT_EQ(retries, 0) << "locked";
  p->SetLockButton(false);
  Child(p, "imgPopup/pnlBtns/btnNext")->GetComponent<engine::Button>()->Press();
  EXPECT_EQ(nexts, 1);
  // The popup is opened once more for the back key, after the press on next.
  Open(o);
  // The first frame runs with the key up, so the next one sees it go down. It is released at once,
  // or later frames would find it held.
  engine::Engine::Frame();
  engine::Input::SetKey("escape", true);
  engine::Engine::Frame();
  engine::Input::SetKey("escape", false);
  EXPECT_EQ(exits, 1);
  EXPECT_FALSE(ui->IsTopView("GameResultPopup"));
}

// ---- the pause popup

TEST_F(ResultPopupTest, PauseTogglesFollowTheSettingsWithoutWriting) {
  // type is the control layout: 0 belongs to Toggle1 and 1 to Toggle2.
  struct Case {
    bool bgm, eff;
    int type;
  };
  for (const Case& c : std::vector<Case>{{true, true, 0}, {false, true, 1}, {true, false, 0}}) {
    mm->GetHardWareInfo().sound_bgm = c.bgm;
    mm->GetHardWareInfo().sound_eff = c.eff;
    mm->GetHardWareInfo().controlType = c.type;
    // Removed after the settings were changed in memory, so a file found later can only have been
    // written by opening the popup. Setting the toggles to match must not count as the player
    // switching them.
    std::filesystem::remove(File("Json/hardwareInfo.json"));
    auto* p = ui->Show<GamePausePopup>();
    ASSERT_NE(p, nullptr);
    auto tgl = [&](const char* path) { return p->node()->Find(path)->GetComponent<engine::Toggle>()->isOn(); };
    EXPECT_EQ(tgl("imgPopup/objSound/tglBgm"), c.bgm);
    EXPECT_EQ(tgl("imgPopup/objSound/tglEff"), c.eff);
    EXPECT_EQ(tgl("imgPopup/objControl/Toggle1"), c.type == 0);
    EXPECT_EQ(tgl("imgPopup/objControl/Toggle2"), c.type == 1);
    EXPECT_FALSE(Has("Json/hardwareInfo.json")) << "opening the popup writes nothing";
    ui->Hide("GamePausePopup", false);
  }
}

TEST_F(ResultPopupTest, PauseLayoutSwitchWritesOnceAndMusicSwitchWrites) {
  // Both settings start opposite to what is chosen below, so each SetIsOn is a real change.
  mm->GetHardWareInfo().controlType = 0;
  mm->GetHardWareInfo().sound_bgm = true;
  auto* p = ui->Show<GamePausePopup>();
  ASSERT_NE(p, nullptr);
  auto* t2 = p->node()->Find("imgPopup/objControl/Toggle2")->GetComponent<engine::Toggle>();
  auto* t1 = p->node()->Find("imgPopup/objControl/Toggle1")->GetComponent<engine::Toggle>();
  // One change has three effects: the setting becomes 1, the other toggle goes off and the new
  // layout is in the file.
  t2->SetIsOn(true);
  EXPECT_EQ(mm->GetControlType(), 1);
  EXPECT_FALSE(t1->isOn()) << "one layout at a time";
  EXPECT_NE(Stored("Json/hardwareInfo.json").find("\"controlType\":1"), std::string::npos);
  p->node()->Find("imgPopup/objSound/tglBgm")->GetComponent<engine::Toggle>()->SetIsOn(false);
  EXPECT_FALSE(mm->GetAudioBgm());
}

TEST_F(ResultPopupTest, PauseLeaveAndRestartAskFirstAndResumeRunsContinue) {
  int exits = 0, retries = 0, resumes = 0;
  // Here "continue" is the callback for resuming, whereas the result popup takes a price under the
  // same name.
  Options o{{"exit", LambdaFunc([&] { ++exits; })}, {"retry", LambdaFunc([&] { ++retries; })},
            {"continue", LambdaFunc([&] { ++resumes; })}, {"multi", false}};
  auto* p = ui->Show<GamePausePopup>(o);
  ASSERT_NE(p, nullptr);
  auto* message = ui->GetView("MessagePopup");
  // Leave and restart each ask first; "no" returns to the pause popup with nothing run.
  for (const char* btn : {"imgPopup/pnlBtns/btnExit", "imgPopup/pnlBtns/btnRetry"}) {
    SCOPED_TRACE(btn);
    p->node()->Find(btn)->GetComponent<engine::Button>()->Press();
    ASSERT_TRUE(ui->IsTopView("MessagePopup"));
    // Fetched again for each question, since the message popup may not have existed when the
    // pointer was first taken.
    message = ui->GetView("MessagePopup");
    // The expected question follows from the button's path: the one with "Exit" asks about ending
    // the game, the other about restarting.
    const TextList asked = std::string(btn).find("Exit") != std::string::npos ? TextList::GAME_END : TextList::GAME_RESTART;
    EXPECT_EQ(Text(message, "imgPopup/lblText"), TextManager::Instance()->GetText(asked));
    engine::Node* no = message->node()->FindDeep("btnNo");
    ASSERT_NE(no, nullptr);
    no->GetComponent<engine::Button>()->Press();
    EXPECT_TRUE(ui->IsTopView("GamePausePopup"));
    // The sum is zero only if none of the three callbacks ran.
    EXPECT_EQ(exits + retries + resumes, 0);
  }
  // "Yes" to the restart runs the retry callback.
  p->node()->Find("imgPopup/pnlBtns/btnRetry")->GetComponent<engine::Button>()->Press();
  ASSERT_TRUE(ui->IsTopView("MessagePopup"));
  // The answer runs only the callback of the button that asked, so exits stays 0.
  ui->GetView("MessagePopup")->node()->FindDeep("btnYes")->GetComponent<engine::Button>()->Press();
  EXPECT_EQ(retries, 1);
  EXPECT_EQ(exits, 0);
  ui->Hide("GamePausePopup", false);
  p = ui->Show<GamePausePopup>(o);
  // This btnYes belongs to the pause popup itself and resumes directly, without a question.
  p->node()->Find("imgPopup/pnlBtns/btnYes")->GetComponent<engine::Button>()->Press();
  EXPECT_EQ(resumes, 1);
  EXPECT_EQ(retries, 1);
  EXPECT_FALSE(ui->IsTopView("GamePausePopup"));
  // Back key: the same as resume.
  ui->Show<GamePausePopup>(o);
  // As with the result popup, a frame with the key up comes first so that the press is seen as
  // new.
  engine::Engine::Frame();
  engine::Input::SetKey("escape", true);
  engine::Engine::Frame();
  engine::Input::SetKey("escape", false);
  EXPECT_EQ(resumes, 2);
  // An empty stack shows that no question or pause popup was left open on the way.
  EXPECT_EQ(ui->stackSize(), 0u);
}

TEST_F(ResultPopupTest, EveryNationOfTheTablesHasAFlag) {
  // Joins the two nation tables and adds "none", the picture used for unknown and empty codes.
  std::vector<std::string> codes = Consts::MetaInfo::multiRotateNation;
  codes.insert(codes.end(), Consts::MetaInfo::multiFakeNation.begin(), Consts::MetaInfo::multiFakeNation.end());
  codes.push_back("none");
  // Proves first that a missing picture gives null; if a substitute came back, the loop below
  // could not fail.
  engine::Image missing;
  missing.sprite = "Sprites/flag/qq";
  ASSERT_EQ(missing.GetSprite(), nullptr) << "a missing picture must show as missing here";
  for (const auto& c : codes) {
    engine::Image img;
    img.sprite = "Sprites/flag/" + c;
    auto s = img.GetSprite();
    ASSERT_NE(s, nullptr) << c;
  }
}

TEST_F(ResultPopupTest, PopupsStayWholeOnNarrowScreens) {
  struct Size {
    int w, h;
  };
  // The base size, a square, a 4:3 screen and a very wide one, so both width and height get to be
  // the tight side.
  for (const Size sz : {Size{1280, 720}, Size{720, 720}, Size{1024, 768}, Size{2560, 1080}}) {
    SCOPED_TRACE(std::to_string(sz.w) + "x" + std::to_string(sz.h));
    engine::Screen::SetSize(sz.w, sz.h);
    // A frame passes after the size change, before the popups are opened on the new screen.
    engine::Engine::Frame();
    // A braced list is evaluated from left to right, so the result opens first and the pause popup
    // lies over it.
    ViewBase* views[] = {Open(Won(0, 3, 0, 52)), ui->Show<GamePausePopup>()};
    engine::Engine::Frame();
    for (ViewBase* v : views) {
      ASSERT_NE(v, nullptr);
      auto* screen = v->node()->GetComponent<engine::RectTransform>();
      auto* frame = v->node()->Find("imgPopup")->GetComponent<engine::RectTransform>();
      // Both rectangles are brought up to date before either is measured, since the comparison
      // needs positions from the same layout.
      screen->ReconcileChain();
      frame->ReconcileChain();
      const engine::Rect s = screen->WorldRect(), f = frame->WorldRect();
      // The four checks together require the frame to lie inside the screen's rectangle; touching
      // an edge is allowed.
      EXPECT_GE(f.x, s.x) << v->_viewName;
      EXPECT_LE(f.x + f.width, s.x + s.width) << v->_viewName;
      EXPECT_GE(f.y, s.y) << v->_viewName;
      EXPECT_LE(f.y + f.height, s.y + s.height) << v->_viewName;
      // Narrower screens may shrink the popup to make it fit, but from 1280 on it keeps its own
      // size, even at 2560.
      if (sz.w >= 1280) {
        EXPECT_NEAR(v->node()->Find("imgPopup")->localScale().x, 1, 1e-5) << "never scaled up";
      }
    }
    // The upper popup goes first, and both are kept for the next size.
    ui->Hide("GamePausePopup", false);
    ui->Hide("GameResultPopup", false);
  }
}

TEST_F(ResultPopupTest, APopupDestroyedMidDriveLeavesNoAnimationBehind) {
  // The scene can go while the road still drives (a leave from the pause of the next play, a
  // scene switch): nothing of the popup may run afterwards.
  Open(Won(0, 3, 0, 52));
  // 52 points take 2.6 seconds to drive, so after 20 frames the car is still on its way. The check
  // that follows makes sure there is something to stop.
  engine::Engine::RunFrames(20);
  ASSERT_GT(engine::TweenManager::ActiveCount(), 0);
  // With true the popup is destroyed instead of kept, so its animations lose the nodes they move.
  ui->Hide("GameResultPopup", true);
  engine::Engine::RunFrames(2);
  EXPECT_EQ(engine::TweenManager::ActiveCount(), 0);
  // Runs well past the planned end of the drive, so that a delayed callback still holding the
  // popup would come due within the test.
  engine::Engine::RunFrames(200);
}
