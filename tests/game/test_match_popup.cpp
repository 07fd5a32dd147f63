// The versus match popup from its shipped template: what each option changes, the search that
// ends in a made-up opponent unless a real one is on the way, the start into the multi play with
// the players, the map and whether the opponent is real, and closing, which ends the search.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/Console.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Scene.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "game/data/MainManager.h"
#include "game/data/MetaInfo.h"
#include "game/play/GameView.h"
#include "game/support/TextManager.h"
#include "game/ui/MultiMatchPopup.h"
#include "game/ui/UIManager.h"
#include "tests/game/test_records_fixture.h"

using namespace game;

namespace {

constexpr int kFps = 60;

class MatchPopup : public RecordsFixture {
 protected:
  void SetUp() override {
    RecordsFixture::SetUp();
    engine::EventSystem::Reset();
    lang::Lang::Clear();
    ASSERT_TRUE(lang::Lang::Load("en"));
    // Draws pinned: the made-up name and nation are the first of their tables, then a number.
    MainManager::randomSource = [](std::int32_t lo, std::int32_t hi) { return hi >= 999 ? 7 : lo; };
  }
  void TearDown() override {
    lang::Lang::Clear();
    engine::EventSystem::Reset();
    RecordsFixture::TearDown();
  }

  static MultiMatchPopup* Open(const Options& options) {
    return dynamic_cast<MultiMatchPopup*>(UIManager::Instance()->Show(MultiMatchPopup::GetViewName(), options));
  }
  static MultiMatchPopup* Current() { return UIManager::Instance()->GetView<MultiMatchPopup>(); }
  static void Seconds(float s) {
    if (s > 0) engine::Engine::RunFrames(static_cast<int>(s * kFps + 0.5f));
  }
  static void Key(const char* name) {
    engine::Input::SetKey(name, true);
    engine::Engine::RunFrames(1);
    engine::Input::SetKey(name, false);
    engine::Engine::RunFrames(1);
  }
  static std::string LabelOf(const engine::NodeRef& n) {
    auto* l = n.get() ? n->GetComponent<engine::Label>() : nullptr;
    return l ? l->text : "(no label)";
  }
  static std::string SpriteOf(const engine::NodeRef& n) {
    auto* i = n.get() ? n->GetComponent<engine::Image>() : nullptr;
    return i ? i->sprite : "(no image)";
  }
  static bool ShownNow(const engine::NodeRef& n) { return n.get() && n->activeInHierarchy(); }
  // The play view, once the game scene is up.
  static GameView* Play() { return UIManager::Instance()->GetView<GameView>(); }
  static std::string FakeName() { return Consts::MetaInfo::multiFakeName.front() + "7"; }
  static std::string FakeNation() { return Consts::MetaInfo::multiFakeNation.front(); }
};

// What the popup shows, in one line, so a table can name it.
struct Shown {
  std::string name1, flag1, name2, flag2;
  bool searching, exit, locked, waiting;
  std::int32_t map;
  bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Shown& s) {
  return os << s.name1 << " " << s.flag1 << " | " << s.name2 << " " << s.flag2 << (s.searching ? " searching" : "")
            << (s.exit ? " exit" : "") << (s.locked ? " locked" : "") << (s.waiting ? " waiting" : "") << " map "
            << s.map;
}

TEST_F(MatchPopup, EachOptionChangesOnlyWhatItCarries) {
  const std::string searching = "Searching for an opponent...";
  const std::string none = "Sprites/flag/none";
  struct Step {
    const char* what;
    Options options;
    Shown expected;
  } steps[] = {
      {"no options: the defaults", Options(),
       {"ME", "Sprites/flag/kr", searching, none, true, true, false, false, -1}},
      {"the player", Options{{"name1", std::string("Ann")}, {"nation1", std::string("de")}},
       {"Ann", "Sprites/flag/de", searching, none, true, true, false, false, -1}},
      {"a real opponent on the way", Options{{"isWaiting", true}},
       {"Ann", "Sprites/flag/de", searching, none, true, true, false, true, -1}},
      {"values of the wrong type are kept", Options{{"name1", 5}, {"mapIndex", std::string("9")}, {"isWaiting", 1}},
       {"Ann", "Sprites/flag/de", searching, none, true, true, false, true, -1}},
      {"the map alone keeps the search", Options{{"mapIndex", 12}},
       {"Ann", "Sprites/flag/de", searching, none, true, true, false, true, 12}},
      {"the opponent", Options{{"name2", std::string("Bob")}, {"nation2", std::string("fr")}},
       {"Ann", "Sprites/flag/de", "Bob", "Sprites/flag/fr", false, false, true, true, 12}},
  };
  MultiMatchPopup* popup = nullptr;
  for (const Step& s : steps) {
    if (!popup) popup = Open(s.options);
    else popup->Initialize(s.options);
    ASSERT_NE(popup, nullptr) << s.what;
    const Shown now{LabelOf(popup->lblName1), SpriteOf(popup->imgFlag1), LabelOf(popup->lblName2),
                    SpriteOf(popup->imgFlag2), ShownNow(popup->imgSearch), ShownNow(popup->btnExit),
                    popup->lockButton(), popup->isWaiting, popup->mapIndex};
    EXPECT_EQ(now, s.expected) << s.what;
  }
  EXPECT_FALSE(LogWith("option \"mapIndex\" has the wrong type").empty());
}

TEST_F(MatchPopup, TheMatchStartsInTheMultiPlayWithThePlayersAndTheMap) {
  struct Case {
    const char* what;
    float hostStartsAt;  // < 0: the host never names an opponent
    Options start;
    float opponentAt, switchAt;
    std::string name2, nation2;
    bool real;
    std::int32_t stage;
  } cases[] = {
      {"nobody comes: made up at 15 s, started at 17 s on a random map", -1, Options(), 15, 17, FakeName(),
       FakeNation(), false, 1},
      {"the host's opponent and map at 3 s: started 2 s later", 3,
       Options{{"name2", std::string("Bob")}, {"nation2", std::string("fr")}, {"mapIndex", 7}}, 3, 5, "Bob", "fr",
       true, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::Engine::ResetForTests();
    MultiMatchPopup* popup = Open(Options{{"name1", std::string("Ann")}, {"nation1", std::string("us")}});
    ASSERT_NE(popup, nullptr);
    float now = 0;
    auto runTo = [&now](float t) {
      Seconds(t - now);
      now = t;
    };
    const size_t startsBefore = LogWith("MultiMatchPopup StartMatch()").size();
    if (c.hostStartsAt >= 0) {
      runTo(c.hostStartsAt);
      // Said twice in one frame, as a host may repeat itself: still one switch.
      popup->Initialize(c.start);
      popup->Initialize(c.start);
    } else {
      runTo(c.opponentAt - 0.1f);
      EXPECT_EQ(LabelOf(popup->lblName2), "Searching for an opponent...");
      EXPECT_FALSE(popup->lockButton());
    }
    runTo(c.opponentAt + 0.1f);
    EXPECT_EQ(LabelOf(popup->lblName2), c.name2);
    EXPECT_EQ(SpriteOf(popup->imgFlag2), "Sprites/flag/" + c.nation2);
    EXPECT_TRUE(popup->lockButton());
    // The back key does nothing once the opponent is shown.
    Key("escape");
    EXPECT_EQ(Current(), popup);
    auto starts = [&] { return LogWith("MultiMatchPopup StartMatch()").size() - startsBefore; };
    runTo(c.switchAt - 0.1f);
    EXPECT_FALSE(popup->matchStarted()) << "not before " << c.switchAt << " s";
    runTo(c.switchAt + 0.1f);
    // The popup goes with the old scene: from here on only the log and the play are looked at.
    EXPECT_EQ(starts(), 1u);
    engine::Engine::RunFrames(10);
    ASSERT_EQ(engine::Scene::currentPath(), "Scene/Game");
    GameView* play = Play();
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->_gameMode, GM_MULTI);
    EXPECT_EQ(play->_stageNumber, c.stage);
    EXPECT_EQ(play->_name1, "Ann");
    EXPECT_EQ(play->_nation1, "us");
    EXPECT_EQ(play->_name2, c.name2);
    EXPECT_EQ(play->_nation2, c.nation2);
    EXPECT_EQ(play->_isRealMulti, c.real);
    EXPECT_EQ(starts(), 1u);
  }
}

TEST_F(MatchPopup, ARealOpponentOnTheWayIsWaitedForWithoutEnd) {
  MultiMatchPopup* popup = Open(Options{{"name1", std::string("Ann")}});
  Seconds(5);
  popup->Initialize(Options{{"isWaiting", true}});
  Seconds(60);
  EXPECT_EQ(Current(), popup);
  EXPECT_EQ(popup->name2, "");
  EXPECT_FALSE(popup->lockButton());
  EXPECT_FALSE(popup->matchStarted());
  EXPECT_TRUE(ShownNow(popup->imgSearch));
}

TEST_F(MatchPopup, ClosingEndsTheSearchAndTheNextOneStartsFresh) {
  struct Case {
    const char* what;
    std::function<void()> close;
  } cases[] = {
      {"the exit button", [] { engine::Console::Execute("tap UIRoot/MultiMatchPopup/btnExit"); }},
      {"the back key", [] { Key("escape"); }},
      // The first key shows the focus on the only control, the next presses it.
      {"the keyboard focus", [] { Key("down"); Key("return"); }},
      {"the gamepad", [] { Key("pad_dpdown"); Key("pad_a"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::Engine::ResetForTests();
    engine::EventSystem::Reset();
    ASSERT_NE(Open(Options{{"name1", std::string("Ann")}, {"nation1", std::string("de")}, {"isWaiting", true}}),
              nullptr);
    Seconds(10);
    c.close();
    engine::Engine::RunFrames(3);
    EXPECT_EQ(Current(), nullptr);
    EXPECT_EQ(engine::Scene::FindIncludingInactive("MultiMatchPopup"), nullptr) << "destroyed, not kept";

    // A new search: the defaults again, and only its own wait runs.
    MultiMatchPopup* again = Open(Options());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->name1, "ME");
    EXPECT_FALSE(again->isWaiting);
    Seconds(14.5f);
    EXPECT_EQ(again->name2, "") << "the closed search's wait is gone with it";
    Seconds(1);
    EXPECT_EQ(again->name2, FakeName());
  }
}

TEST_F(MatchPopup, TheSearchingSignSwingsAboutWhereItRests) {
  MultiMatchPopup* popup = Open(Options());
  engine::Node* sign = popup->imgSearch.get();
  ASSERT_NE(sign, nullptr);
  const engine::Vec3 home = sign->localPosition();
  // A quarter of the 4 s loop in: half way out on the swing, back at rest height after one bob.
  Seconds(1);
  EXPECT_NEAR(sign->localPosition().x - home.x, 10, 0.5);
  Seconds(1);
  EXPECT_NEAR(sign->localPosition().x - home.x, 20, 0.5);
  EXPECT_NEAR(sign->localPosition().y - home.y, 0, 0.5);
  Seconds(2);
  EXPECT_NEAR(sign->localPosition().x, home.x, 0.5) << "one loop: back home";
  // Opened again mid-swing: it starts over from its rest, not from where it was caught.
  Seconds(0.7f);
  popup->Initialize(Options());
  EXPECT_NEAR(sign->localPosition().x, home.x, 1e-3);
  EXPECT_NEAR(sign->localPosition().y, home.y, 1e-3);
}

}  // namespace
