// The rules of a play and the HUD that shows them, on small stages built by the real builder:
// crashes and lives, the shield, the play clock, missions and the tutorial flag, the game actions'
// settlement, pause, the two layouts and the mirrors, and the maps that must not start a play.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/platform/Screen.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GridLayout.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/data/MainManager.h"
#include "game/play/GameScene.h"
#include "game/play/GameView.h"
#include "game/ui/MessagePopup.h"
#include "game/ui/SceneLoader.h"
#include "game/ui/UIManager.h"
#include "game/ui/UISafearea.h"
#include "game/vehicle/BreakAccelButton.h"
#include "game/vehicle/CameraControlButton.h"
#include "game/vehicle/GearButton.h"
#include "game/vehicle/HandleButton.h"
#include "game/vehicle/PlayerController.h"
#include "tests/game/test_records_fixture.h"

using namespace game;
using engine::Node;
using engine::Vec3;
namespace fs = std::filesystem;

namespace {

// One map entry as JSON text. The nine integers hold the position first and the scale last, both
// in tenths: 300 stands for 30 units and a scale of 10 for 1.
std::string Entry(const std::string& name, std::vector<int> t) {
  return engine::DumpJson(engine::Json{{"Name", name}, {"Transform", t}, {"Option", engine::Json::array()}});
}

// A ground plate, the car at the origin facing +z and `bays` bays ahead of it, 15 units apart.
std::string Doc(int bays, bool car = true, const std::string& playerTemplate = "PlayerCar") {
  std::string missions;
  // The first bay lies at 300, which is 30 units ahead of the car, the next at 45 and the third at
  // 60. Names count from 1.
  for (int i = 0; i < bays; ++i)
    missions += (i ? "," : "") + Entry("ParkingArea " + std::to_string(i + 1), {0, 0, 300 + 150 * i, 0, 0, 0, 10, 10, 10});
  // Without a car the player list is still written, only empty, so the builder meets a well-formed
  // map that has nobody to drive.
  const std::string player = car ? Entry(playerTemplate, {0, 0, 0, 0, 0, 0, 10, 10, 10}) : "";
  return R"({"InGamePlane":[)" + Entry("Ground", {0, 0, 0, 0, 0, 0, 10, 10, 10}) + R"(],"InGameObject":[],"InGamePlayer":[)" +
         player + R"(],"InGameMissionObject":[)" + missions + "]}";
}

// Tests write small maps into a temporary overlay folder and let the real stage builder load them.
// Build stops at the start popup and Play goes on to the running phase; both return the live view,
// whose fields the tests set and read directly. Settlements are read back from the log, counted
// from the last Mark.
class PlayRulesTest : public RecordsFixture {
 protected:
  void SetUp() override {
    RecordsFixture::SetUp();
    engine::EventSystem::Reset();
    UISafearea::ResetShared();
    engine::Screen::SetSize(1280, 720);
    // The process id keeps test processes that run side by side out of each other's maps.
    overlay_ = fs::temp_directory_path() / ("curbside-play-" + std::to_string(::getpid()));
    // A run that broke off earlier may have left maps under the same id.
    fs::remove_all(overlay_);
    engine::Resources::SetOverlay(overlay_);
    GameView::Random().seed(11);
    // The log may already hold settlement lines from earlier tests in this process; counting
    // starts after them.
    Mark();
  }
  void TearDown() override {
    engine::Resources::SetOverlay("");
    fs::remove_all(overlay_);
    engine::EventSystem::Reset();
    RecordsFixture::TearDown();
  }
  void WriteMap(const std::string& name, const std::string& text) {
    fs::create_directories(overlay_ / "Json/mapData");
    // The stream is a temporary, so the file is closed and complete at the end of this statement,
    // before anything can load it.
    std::ofstream(overlay_ / ("Json/mapData/" + name + ".json")) << text;
    // Several tests write a map under the same name again and again, so whatever was loaded before
    // is dropped after each write.
    engine::Resources::Reset();
  }
  // Builds the stage and waits for the builder to hand it over (the start popup then shows).
  GameView* Build(GameMode gm, int stage, const std::string& doc) {
    // A challenge has one map whatever the stage number; the other modes load the map named after
    // the stage.
    WriteMap(gm == GM_CHALLENGE ? "challenge" : std::to_string(stage), doc);
    EXPECT_TRUE(StartStage(gm, stage));
    GameView* view = nullptr;
    // Building takes several frames. The view is looked up anew in each one, because the scene
    // switch may not have created it yet, and a build that never finishes fails after 300 frames
    // instead of hanging.
    for (int i = 0; i < 300; ++i) {
      engine::Engine::Frame();
      view = UIManager::Instance()->GetView<GameView>();
      if (view && view->_isStageBuilt) break;
    }
    EXPECT_TRUE(view && view->_isStageBuilt);
    return view;
  }
  // Built, the start popup closed, playing.
  GameView* Play(GameMode gm, int stage, const std::string& doc) {
    // Hiding the popup does not start the play by itself, so StartAction is called by hand, as the
    // popup's closing would do. A null view is passed on for the caller to assert.
    GameView* view = Build(gm, stage, doc);
    if (!view) return nullptr;
    UIManager::Instance()->Hide("CameraMovePopup", true);
    view->StartAction();
    EXPECT_EQ(view->_gP, GP_PLAYING);
    return view;
  }
  // Crash effects are spawned without a parent, so looking through the scene's roots finds them
  // all.
  static int Crashes() {
    int n = 0;
    for (auto& top : engine::Scene::Roots())
      if (top->name() == "Particle_Crash") ++n;
    return n;
  }
  // Looks at the node's own flag only, not at its parents', and treats an unset reference as
  // inactive.
  static bool Active(const engine::NodeRef& r) { return r.get() && r.get()->activeSelf(); }
  template <class T>
  static bool Active(const engine::Ref<T>& r) {
    return r.get() && r.get()->node()->activeSelf();
  }
  // Searches the whole log, not just the lines since the last Mark.
  static bool LogHas(const std::string& part) {
    for (const auto& l : engine::Log::All())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  // The settlement lines logged since the last Mark().
  void Mark() { mark_ = engine::Log::All().size(); }
  std::vector<engine::Json> Settlements() const {
    std::vector<engine::Json> out;
    const std::string mark = "GameView GA_GAMECLEAR : ";
    const auto& all = engine::Log::All();
    // If the log has become shorter than the mark, the loop starts at its end and finds nothing
    // rather than reading past it.
    for (size_t i = std::min(mark_, all.size()); i < all.size(); ++i)
      if (const std::string& l = all[i]; l.find(mark) != std::string::npos)
        if (auto at = l.find(mark); at != std::string::npos)
        if (auto j = engine::ParseJson(l.substr(at + mark.size()))) out.push_back(*j);
    return out;
  }
  fs::path overlay_;
  size_t mark_ = 0;
};

// A stage has two lives and a challenge one; the crash that reaches that number ends the play. The
// effect shows only for a crash that leaves the play running, and not in camera type 3. With the
// shield up nothing is counted and the car keeps its speed.
TEST_F(PlayRulesTest, CrashesCountAgainstTheLivesOfTheMode) {
  struct Row {
    const char* what;
    GameMode gm;
    int cameraType;
    bool shield;
    int before;
    int after;
    bool effect;
    GamePhase phase;
  };
  const Row rows[] = {
      {"the first crash of a stage", GM_STAGE, 1, false, 0, 1, true, GP_PLAYING},
      {"the crash that uses up the last life", GM_STAGE, 1, false, 1, 2, false, GP_GAMEEND},
      {"in the driver's eye", GM_STAGE, 3, false, 0, 1, false, GP_PLAYING},
      {"with the shield up", GM_STAGE, 1, true, 0, 0, false, GP_PLAYING},
      {"the challenge's one life", GM_CHALLENGE, 1, false, 0, 1, false, GP_GAMEEND},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // A challenge turns 20 mission entries into parked cars, so 25 bays leave five targets, while
    // a stage needs just one.
    GameView* view = Play(r.gm, 7, Doc(r.gm == GM_CHALLENGE ? 25 : 1));
    ASSERT_TRUE(view);
    view->_crashCount = r.before;
    view->_btnCameraCon->type = r.cameraType;
    // Any shield time left counts as the shield being up; no item has to be used for it.
    if (r.shield) view->_itemTime = 10;
    engine::Rigidbody* rb = view->_player->body();
    rb->SetVelocity(Vec3(0, 0, 3));
    view->AddCrashCount(Vec3(1, 0.5f, 2));
    EXPECT_EQ(view->_crashCount, r.after);
    EXPECT_EQ(Crashes(), r.effect ? 1 : 0);
    if (r.effect) {
      EXPECT_EQ(engine::Scene::Find("Particle_Crash")->position(), Vec3(1, 0.5f, 2));
    }
    EXPECT_EQ(view->_gP, r.phase);
    // The car was given a speed of 3: it stays above 1 under the shield and drops to nothing when
    // the crash is counted.
    EXPECT_EQ(glm::length(rb->velocity()) > 1, r.shield) << "a counted crash stops the car";
    // Each row needs a fresh play, since the last one may have ended or left its crash effect in
    // the scene.
    engine::Engine::ResetForTests();
  }
}

TEST_F(PlayRulesTest, ALifeAfterOneCrashGivesItBackAndTheLifeImagesFollow) {
  GameView* view = Play(GM_STAGE, 7, Doc(1));
  ASSERT_TRUE(view);
  view->AddCrashCount(Vec3(0));
  view->GetItem(ItemObject::star, 0);
  // One crash with the star: life 0 shown, life 1 hidden, the star shown.
  ASSERT_EQ(view->_imgLife.size(), 3u);
  EXPECT_TRUE(Active(view->_imgLife[0]));
  EXPECT_FALSE(Active(view->_imgLife[1]));
  EXPECT_TRUE(Active(view->_imgLife[2]));
  // A life takes the count from 1 back to 0, so two more crashes are needed to end the play, not
  // one.
  view->GetItem(ItemObject::life, 0);
  EXPECT_EQ(view->_crashCount, 0);
  EXPECT_TRUE(Active(view->_imgLife[1]));
  view->AddCrashCount(Vec3(0));
  EXPECT_EQ(view->_gP, GP_PLAYING);
  view->AddCrashCount(Vec3(0));
  EXPECT_EQ(view->_gP, GP_GAMEEND) << "two crashes after the life end the play";
  ASSERT_EQ(Settlements().size(), 1u);
  EXPECT_EQ(Settlements()[0]["win"], false);
}

TEST_F(PlayRulesTest, TheShieldStacksAndItsTimersCountDownTheLastUse) {
  GameView* view = Play(GM_STAGE, 7, Doc(1));
  ASSERT_TRUE(view);
  // One use of the item is worth 15 seconds.
  engine::Routines::Start(view->node(), view->ItemTimerUpdate(15));
  for (int i = 0; i < 30; ++i) engine::Engine::Frame(0.1f);
  // 30 frames of 0.1 s take 3 s off the 15.
  EXPECT_NEAR(view->_itemTime, 12, 1e-3f);
  engine::Routines::Start(view->node(), view->ItemTimerUpdate(15));
  engine::Engine::Frame(0.1f);
  // The second use adds 15 to the 12 left. The frame just run may already have taken its 0.1 s, so
  // both 26.9 and 27 are right.
  EXPECT_GE(view->_itemTime, 26.85f) << "12 s left and another use: about 27";
  EXPECT_LE(view->_itemTime, 27.0f);
  // The running countdown is not restarted and no second one starts: 0.1 s per step.
  for (int i = 0; i < 5; ++i) {
    const float t = view->_itemTime;
    engine::Engine::Frame(0.1f);
    // Two countdowns running at once would take 0.2 s per frame here.
    EXPECT_NEAR(t - view->_itemTime, 0.1f, 1e-3f);
  }
  // 27 seconds spread over three images of 15 each: the first is full and carries no number, the
  // second holds the remaining 12, a fill of 12 / 15 = 0.8, and the third has nothing to show.
  view->_itemTime = 27;
  view->Refresh();
  ASSERT_EQ(view->_imgItemTimer.size(), 3u);
  auto label = [&](int i) { return view->_imgItemTimer[i]->node()->GetChild(1)->GetComponent<engine::Label>()->text; };
  EXPECT_FLOAT_EQ(view->_imgItemTimer[0]->fillAmount, 1);
  EXPECT_EQ(label(0), "");
  EXPECT_NEAR(view->_imgItemTimer[1]->fillAmount, 0.8f, 1e-4f);
  EXPECT_EQ(label(1), "12");
  EXPECT_FALSE(Active(view->_imgItemTimer[2]));
  Node* model = view->_player->model();
  EXPECT_TRUE(model->Find("Shield")->activeSelf());
  // Below five seconds the second shield model takes the place of the first.
  view->_itemTime = 4.9f;
  view->Refresh();
  EXPECT_FALSE(model->Find("Shield")->activeSelf());
  EXPECT_TRUE(model->Find("Shield2")->activeSelf()) << "the last five seconds blink";
  // A new use is allowed below three uses' worth.
  view->_itemTime = 44.9f;
  view->Refresh();
  EXPECT_TRUE(view->_btnItem->interactable());
  view->_itemTime = 45;
  view->Refresh();
  EXPECT_FALSE(view->_btnItem->interactable());
  view->_itemTime = 0;
  view->Refresh();
  EXPECT_FALSE(Active(view->_pnlItemTimer));
  EXPECT_FALSE(model->Find("Shield")->activeSelf());
  EXPECT_FALSE(model->Find("Shield2")->activeSelf());
}

// The clock starts at 60.9 and loses 0.25 per frame. After 243 frames 60.9 - 60.75 = 0.15 is left
// and the play still runs; the 244th takes it to -0.1 and ends it.
TEST_F(PlayRulesTest, TheChallengeClockEndsOnItsTwoHundredFortyFourthTick) {
  GameView* view = Play(GM_CHALLENGE, 0, Doc(25));
  ASSERT_TRUE(view);
  view->_btnGear->SetCursor(1);  // held: the car does not creep into the parked cars
  EXPECT_EQ(view->_lblTimer->text, "60") << "60.9 truncated";
  EXPECT_TRUE(Active(view->_lblTimer));
  int ticks = 0;
  std::string last;
  // The limit of 400 lies well above the expected 244, so a clock that never ends the play still
  // leaves the loop.
  while (view->_gP == GP_PLAYING && ticks < 400) {
    // Taken before the frame, so after the loop it holds the text that stood there just before the
    // last tick.
    last = view->_lblTimer->text;
    engine::Engine::Frame(0.25f);
    ++ticks;
  }
  EXPECT_EQ(ticks, 244);
  EXPECT_EQ(last, "0") << "the label shows 0 in the last second";
  EXPECT_NEAR(view->_playTime, -0.1f, 1e-3f);
  EXPECT_EQ(view->_crashCount, 0) << "ended by the clock alone";
}

TEST_F(PlayRulesTest, MissionsAreTakenOneAtATimeAndTheLabelCountsThem) {
  GameView* view = Play(GM_STAGE, 7, Doc(3));
  ASSERT_TRUE(view);
  Node* missions = view->_missionObject.get();
  auto active = [&] {
    std::vector<bool> a;
    for (auto& c : missions->children()) a.push_back(c->activeSelf());
    return a;
  };
  // Bays further on stay switched off until the ones before them are done.
  EXPECT_EQ(active(), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(view->_lblMission->text, "0 / 3");
  EXPECT_EQ(view->_imgMission->node()->localScale(), Vec3(1)) << "no pulse the first time the label is set";
  for (int done = 1; done <= 2; ++done) {
    // What a completed bay does: leave the missions, then report.
    Node* first = missions->GetChild(0);
    // The bay leaves the mission list before it is destroyed, so RefreshMission finds one child
    // fewer at once, whenever the destroy itself takes effect.
    first->SetParent(missions->parent());
    Node::Destroy(first);
    view->RefreshMission(false, true);
    EXPECT_EQ(view->_lblMission->text, std::to_string(done) + " / 3");
    EXPECT_EQ(active().front(), true);
    for (size_t i = 1; i < active().size(); ++i) EXPECT_FALSE(active()[i]);
    // Six frames in, the sign is still swollen; the 70 frames at the end of the round let the
    // pulse run out, so the next round sees a new one.
    engine::Engine::RunFrames(6);
    EXPECT_GT(view->_imgMission->node()->localScale().x, 1.05f) << "each later change pulses the sign";
    engine::Engine::RunFrames(70);
  }
}

TEST_F(PlayRulesTest, TheTutorialFlagFollowsTheStageAndEndsWithTheFirstMission) {
  // Stages 4 and 5 sit on either side of the limit.
  const std::pair<int, bool> rows[] = {{1, true}, {4, true}, {5, false}};
  for (auto [stage, tutorial] : rows) {
    SCOPED_TRACE(stage);
    GameView* view = Build(GM_STAGE, stage, Doc(2));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->_isTutorial, tutorial);
    // The first completed mission clears the flag although another bay is still open; on stage 5
    // it was never set and stays so.
    view->RefreshMission(false, true);
    EXPECT_FALSE(view->_isTutorial);
    engine::Engine::ResetForTests();
  }
}

// The stars are the lives left plus one for the star pickup: no crash with the star gives 2 + 1 =
// 3, one crash without it 1, and two crashes with it 0 + 1 = 1. With no bay remaining the stage
// counts as won even when both lives are gone.
TEST_F(PlayRulesTest, WonStagesAreWorthTheirLivesAndTheStar) {
  struct Row {
    int crashes;
    bool star;
    int stars;
  };
  // The last row: the last life went in the same moment as the bay was completed.
  const Row rows[] = {{0, true, 3}, {1, false, 1}, {0, false, 2}, {2, false, 0}, {2, true, 1}};
  int stage = 10;
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.crashes) + (r.star ? " with the star" : ""));
    // Moves the mark past the previous row's settlement, so that exactly one line is expected for
    // each row.
    Mark();
    ++stage;  // a stage of its own each time: the best stars so far would hide the new ones
    GameView* view = Play(GM_STAGE, stage, Doc(1));
    ASSERT_TRUE(view);
    view->_crashCount = r.crashes;
    view->_isGetStar = r.star;
    view->_remainMissionCount = 0;
    view->RunGameAction(GA_GAMECLEAR);
    ASSERT_EQ(Settlements().size(), 1u);
    const engine::Json s = Settlements()[0];
    EXPECT_EQ(s["win"], true);
    EXPECT_EQ(s["star2"], r.stars);
    // With no stars there is no stored value to check, so only the settlement is compared.
    if (r.stars > 0) {
      EXPECT_EQ(MainManager::Instance()->GetStageStar(stage), r.stars) << "the stars are stored";
    }
    EXPECT_EQ(engine::Time::timeScale, 0);
    // A second end (the clock running out after the result opened) changes nothing.
    view->RunGameAction(GA_GAMECLEAR);
    EXPECT_EQ(Settlements().size(), 1u);
    engine::Engine::ResetForTests();
  }
}

// The settlement names the price of the next continue: 200 for the first of a play, 300 for the
// second. Continuing resets the crashes but keeps the completed bays, so the play resumes with two
// of its three missions open.
TEST_F(PlayRulesTest, AContinueGivesTheLivesBackAndTheNextOneCostsMore) {
  GameView* view = Play(GM_STAGE, 7, Doc(3));
  ASSERT_TRUE(view);
  Node* missions = view->_missionObject.get();
  Node* first = missions->GetChild(0);
  // A bay completed before the crashes gives the continue some progress to keep.
  first->SetParent(missions->parent());
  Node::Destroy(first);
  view->RefreshMission(false, true);
  view->AddCrashCount(Vec3(0));
  view->AddCrashCount(Vec3(0));
  ASSERT_EQ(view->_gP, GP_GAMEEND);
  // Progress is reported as done out of total, here one of three.
  EXPECT_EQ(Settlements().back()["mission"], "1 / 3");
  EXPECT_EQ(Settlements().back()["continue"], 200);
  view->RunGameAction(GA_CONTINUE);
  EXPECT_EQ(view->_gP, GP_PLAYING);
  EXPECT_EQ(view->GetLives(), 2);
  EXPECT_EQ(view->_remainMissionCount, 2) << "the missions done stay done";
  EXPECT_EQ(engine::Time::timeScale, 1);
  view->AddCrashCount(Vec3(0));
  view->AddCrashCount(Vec3(0));
  ASSERT_EQ(Settlements().size(), 2u);
  EXPECT_EQ(Settlements().back()["continue"], 300) << "the second continue of a play";
}

TEST_F(PlayRulesTest, WithTheReviewDueNextAsksFirstThenLoadsTheNextStage) {
  GameView* view = Play(GM_STAGE, 5, Doc(1));
  ASSERT_TRUE(view);
  view->_remainMissionCount = 0;
  view->RunGameAction(GA_GAMECLEAR);  // stage 5 with stars: the first review prompt is due
  ASSERT_TRUE(MainManager::Instance()->GetCanReviewPopup());
  // The stage switch has to wait for the popup's answer, which is why the number of running
  // switches is checked before the answer and the next stage only after it.
  view->RunGameAction(GA_NEXT);
  EXPECT_TRUE(UIManager::Instance()->IsTopView("MessagePopup"));
  EXPECT_EQ(SceneLoader::Instance()->runningSwitches(), 0) << "no switch before the answer";
  auto* popup = UIManager::Instance()->GetView<MessagePopup>();
  ASSERT_TRUE(popup);
  popup->OnClickNo();
  // The prompt is counted as shown even when the answer is no.
  EXPECT_EQ(MainManager::Instance()->GetUserInfo().reviewCount, 1);
  // The next stage's map must be in place before the frames below get to loading it.
  WriteMap("6", Doc(1));
  GameView* next = nullptr;
  for (int i = 0; i < 400 && !(next && next->_isStageBuilt); ++i) {
    engine::Engine::Frame();
    next = UIManager::Instance()->GetView<GameView>();
  }
  ASSERT_TRUE(next);
  EXPECT_EQ(next->_stageNumber, 6) << "the next stage loads whichever answer was given";
}

// Stages 20 and 21 lie on either side of the step from type 0 to type 1. A challenge has a type of
// its own, and a multi match gets -1, which is none of the three.
TEST_F(PlayRulesTest, AdvertPointTypes) {
  EXPECT_EQ(GameView::AdsPointType(GM_STAGE, 20), 0);
  EXPECT_EQ(GameView::AdsPointType(GM_STAGE, 21), 1);
  EXPECT_EQ(GameView::AdsPointType(GM_CHALLENGE, 0), 2);
  EXPECT_EQ(GameView::AdsPointType(GM_MULTI, 3), -1);
}

TEST_F(PlayRulesTest, PauseStopsTheClockAndReleasesTheControls) {
  GameView* view = Play(GM_STAGE, 7, Doc(1));
  ASSERT_TRUE(view);
  // Each control is put into its held state first; otherwise the checks after the pause would pass
  // without anything being released.
  view->_btnBreakAccel->Press(BreakAccelButton::kAccel);
  view->_btnHand->Hold(200);
  view->_btnGear->_isClick = true;
  view->OnClickPause();
  EXPECT_EQ(engine::Time::timeScale, 0);
  EXPECT_EQ(view->_btnBreakAccel->GetCursor(), BreakAccelButton::kNone);
  EXPECT_FALSE(view->_btnHand->_isHandling);
  EXPECT_FALSE(view->_btnGear->_isClick);
  EXPECT_TRUE(UIManager::Instance()->IsTopView("GamePausePopup"));
  // The view is not on top now: its buttons and the back key do nothing.
  view->OnClickItem();
  view->BackKeyAction();
  // Using the item would have taken one of the three in stock, so an unchanged count shows the
  // click was ignored.
  EXPECT_EQ(MainManager::Instance()->GetItem(0), 3);
  // Only the play and its pause popup are on the stack: the back key neither closed the popup nor
  // opened another.
  EXPECT_EQ(UIManager::Instance()->StackNames().size(), 2u);
}

// What a disconnect does depends on the mode. A stage opens the pause popup and plays on later,
// and ignores a further disconnect while covered; a multi match ends at once, lost by the side
// that dropped out.
TEST_F(PlayRulesTest, DisconnectsEndAMultiMatchAndPauseAStage) {
  GameView* stage = Play(GM_STAGE, 7, Doc(1));
  ASSERT_TRUE(stage);
  stage->RunGameAction(GA_ENEMYDISCONNECT);
  EXPECT_TRUE(UIManager::Instance()->IsTopView("GamePausePopup")) << "the stage pauses";
  stage->RunGameAction(GA_SELFDISCONNECT);
  EXPECT_EQ(UIManager::Instance()->StackNames().size(), 2u) << "not on top: nothing";
  EXPECT_EQ(stage->_gP, GP_PLAYING);
  engine::Engine::ResetForTests();

  const std::pair<GameAction, bool> rows[] = {{GA_SELFDISCONNECT, false}, {GA_ENEMYDISCONNECT, true}};
  for (auto [action, won] : rows) {
    Mark();
    GameView* multi = Play(GM_MULTI, 3, Doc(1));
    ASSERT_TRUE(multi);
    multi->RunGameAction(action);
    EXPECT_EQ(multi->_gP, GP_GAMEEND);
    ASSERT_EQ(Settlements().size(), 1u);
    EXPECT_EQ(Settlements()[0]["win"], won);
    engine::Engine::ResetForTests();
  }
}

TEST_F(PlayRulesTest, BeforeTheStartTheClockStandsStillAndTheBackKeyDoesNothing) {
  GameView* view = Build(GM_STAGE, 7, Doc(1));
  ASSERT_TRUE(view);
  EXPECT_EQ(view->_gP, GP_START);
  EXPECT_EQ(engine::Time::timeScale, 0);
  // Kept so that the position after 60 frames can be compared exactly; with the time scale at 0
  // the car may not move at all.
  const Vec3 at = view->_player->node()->position();
  engine::Engine::RunFrames(60);
  EXPECT_EQ(view->_player->node()->position(), at) << "the car waits for the start";
  UIManager::Instance()->Hide("CameraMovePopup", true);
  view->BackKeyAction();
  // During a running play the back key would open the pause popup; before the start the play's
  // view must stay alone on the stack.
  EXPECT_EQ(UIManager::Instance()->StackNames(), (std::vector<std::string>{"GameView"}));
  view->StartAction();
  view->StartAction();  // a popup closing twice starts one play
  EXPECT_EQ(view->_gP, GP_PLAYING);
  EXPECT_EQ(engine::Time::timeScale, 1);
}

// The builder still finishes for each of these maps, so Build returns a view, but the play stays
// in its first phase with a reason in startError and a message popup on top. An unknown template
// ends up the same as no car at all, while an entry that is something other than a car has its own
// message.
TEST_F(PlayRulesTest, MapsThatCannotBePlayedOfferTheWayBack) {
  struct Row {
    const char* what;
    std::string doc;
    const char* why;
  };
  const Row rows[] = {
      {"no player car", Doc(1, false), "no player car"},
      {"no missions", Doc(0), "no missions"},
      {"an unknown player template", Doc(1, true, "Car_Rocket"), "no player car"},
      {"a player entry that is no car", Doc(1, true, "Ghost"), "is not a car"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Build rather than Play, because none of these maps reaches the running phase.
    GameView* view = Build(GM_STAGE, 7, r.doc);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->_gP, GP_INIT) << "the play does not start";
    EXPECT_NE(view->startError().find(r.why), std::string::npos) << view->startError();
    EXPECT_TRUE(LogHas("GameView SetChild2() : the play does not start"));
    EXPECT_TRUE(UIManager::Instance()->IsTopView("MessagePopup")) << "the way back";
    engine::Engine::ResetForTests();
  }
}

// Setting 20 of 6 entries aside for parked cars would leave no target, so one is kept and the
// shortage is only logged.
TEST_F(PlayRulesTest, AChallengeMapWithTooFewEntriesKeepsOneTarget) {
  GameView* view = Build(GM_CHALLENGE, 0, Doc(6));
  ASSERT_TRUE(view);
  EXPECT_EQ(view->_missionObject->childCount(), 1u);
  EXPECT_TRUE(LogHas("the challenge map has only 6 mission entries"));
  EXPECT_EQ(view->_gP, GP_START) << "the run goes on";
}

TEST_F(PlayRulesTest, OptionsOfTheWrongTypeKeepTheDefaults) {
  Options o;
  // The option holds an std::int32_t, and a number is not accepted in place of the enum even
  // though it could be converted. Each wrongly typed option leaves its field at the default, and
  // the view still opens.
  o.Set("gameMode", std::int32_t{1});  // a number, not a GameMode
  o.Set("stageNumber", std::string("12"));
  o.Set("name1", true);
  ViewBase* v = UIManager::Instance()->Show("GameView", o);
  auto* view = dynamic_cast<GameView*>(v);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->_gameMode, GM_STAGE);
  EXPECT_EQ(view->_stageNumber, 0);
  EXPECT_EQ(view->_name1, "");
  EXPECT_TRUE(LogHas("GameView Initialize() : option \"stageNumber\" has the wrong type"));
}

// Layout 1 is checked first without and then with an unsafe margin. After that the mirrors are
// checked: they depend on the lever and on the camera type and change without another Refresh.
TEST_F(PlayRulesTest, LayoutOneMirrorsTheHudAndTheMirrorsFollowLeverAndCamera) {
  GameView* view = Play(GM_STAGE, 7, Doc(1));
  ASSERT_TRUE(view);
  auto at = [](Node* n) { return n->GetComponent<engine::RectTransform>()->anchoredPosition(); };
  // In layout 0 the steering control is at x = 452; layout 1 below puts it at -452 with the same
  // height.
  EXPECT_EQ(at(view->_btnHand->node()), engine::Vec2(452, -170));
  MainManager::Instance()->SetControlType(1);
  // Changing the stored control type moves nothing by itself; the positions are worked out in
  // Refresh.
  view->Refresh();
  EXPECT_EQ(at(view->_pnlBtns.get()), engine::Vec2(585, 212));
  EXPECT_EQ(at(view->_pnlParkingInfo.get()), engine::Vec2(444, 295));
  EXPECT_EQ(at(view->_btnBreakAccel->node()), engine::Vec2(467, -287));
  EXPECT_EQ(at(view->_btnGear->node()), engine::Vec2(-557, 210));
  EXPECT_EQ(at(view->_btnHand->node()), engine::Vec2(-452, -170));
  EXPECT_EQ(at(view->_pnlItemTimer->node()), engine::Vec2(-152, 0));
  EXPECT_EQ(view->_pnlItemTimer->startCorner, engine::GridLayout::Corner::UpperRight);
  // An unsafe margin of 30 x 12 units pulls the corner pieces in by it.
  UISafearea::SetShiftValue(engine::Vec2(30, 12));
  view->Refresh();
  // Both axes move towards the middle of the screen: 585 - 30 = 555 and 212 - 12 = 200. On the
  // left and lower side the signs turn round, -452 + 30 = -422 and -170 + 12 = -158.
  EXPECT_EQ(at(view->_pnlBtns.get()), engine::Vec2(555, 200));
  EXPECT_EQ(at(view->_btnHand->node()), engine::Vec2(-422, -158));
  // The margin is shared by all views, so it is set back to zero before the mirror checks.
  UISafearea::SetShiftValue(engine::Vec2(0));
  view->Refresh();

  // Reverse in the chase view: the back mirror and its camera only.
  view->_btnGear->SetCursor(2);
  EXPECT_TRUE(Active(view->_backMirror));
  EXPECT_TRUE(Active(view->_backCamera));
  EXPECT_FALSE(Active(view->_leftMirror));
  EXPECT_FALSE(Active(view->_imgFront));
  // The driver's eye: all three and the frame.
  view->_btnGear->SetCursor(0);
  while (view->_btnCameraCon->GetCameraType() != 3) view->_btnCameraCon->ChangeCameraStatus();
  EXPECT_TRUE(Active(view->_imgFront));
  EXPECT_TRUE(Active(view->_leftMirror));
  EXPECT_TRUE(Active(view->_rightMirror));
  EXPECT_TRUE(Active(view->_backMirror));
  EXPECT_TRUE(Active(view->_leftCamera));
  EXPECT_TRUE(Active(view->_rightCamera));
}

TEST_F(PlayRulesTest, NothingUnderVehicleIncludesAPlayHeader) {
  // The reporting interface keeps the dependency one way: play uses vehicle, never the reverse.
  const fs::path vehicle = fs::path(CURBSIDE_TEST_DATA).parent_path().parent_path() / "game" / "vehicle";
  // Iterating over a folder that does not exist would throw, so a moved source tree is reported
  // here first.
  ASSERT_TRUE(fs::exists(vehicle));
  // Only files directly in the folder are read, and only an include that begins its line with the
  // full game/play path counts as a breach.
  for (const auto& f : fs::directory_iterator(vehicle)) {
    std::ifstream in(f.path());
    for (std::string line; std::getline(in, line);)
      EXPECT_EQ(line.rfind("#include \"game/play/", 0), std::string::npos) << f.path().filename() << ": " << line;
  }
}

}  // namespace
