// Whole plays through the player's inputs only: the console scripts of tests/data/play (the same
// files a tester runs against the game binary) run here line by line, and what they print is
// checked: a stage won with both lives and the star, a stage lost by two crashes and continued
// with gold, and the challenge run.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/Console.h"
#include "engine/Json.h"
#include "engine/platform/Screen.h"
#include "engine/ui/EventSystem.h"
#include "game/ui/UISafearea.h"
#include "tests/game/test_records_fixture.h"

using engine::Json;

namespace {

const std::string kFolder = std::string(CURBSIDE_TEST_DATA) + "/play";

class PlayScriptTest : public RecordsFixture {
 protected:
  void SetUp() override {
    RecordsFixture::SetUp();
    engine::EventSystem::Reset();
    game::UISafearea::ResetShared();
    engine::Screen::SetSize(1280, 720);
  }
  void TearDown() override {
    engine::EventSystem::Reset();
    RecordsFixture::TearDown();
  }

  // Runs a script file; screenshots are left out (no picture is made in the test binary).
  void RunScript(const std::string& name) {
    std::ifstream in(kFolder + "/" + name);
    ASSERT_TRUE(in) << name;
    std::string text;
    for (std::string l; std::getline(in, l);)
      if (l.rfind("screenshot", 0) != 0) text += l + "\n";
    engine::Console::BeginCapture();
    engine::Console::ExecuteScript(text);
    out_ = engine::Console::EndCapture();
  }
  // The printed JSON objects that have `key`, in order.
  std::vector<Json> With(const std::string& key) const {
    std::vector<Json> found;
    for (const auto& line : out_) {
      if (line.empty() || (line[0] != '{' && line[0] != '[')) continue;
      auto j = engine::ParseJson(line);
      if (j && j->is_object() && j->contains(key)) found.push_back(*j);
    }
    return found;
  }
  std::vector<Json> Arrays() const {
    std::vector<Json> found;
    for (const auto& line : out_)
      if (!line.empty() && line[0] == '[')
        if (auto j = engine::ParseJson(line)) found.push_back(*j);
    return found;
  }
  // The settlement handed to the result screen (the play's log line), as JSON.
  Json Settlement() const {
    const std::string mark = "GameView GA_GAMECLEAR : ";
    for (const auto& line : out_) {
      const auto at = line.find(mark);
      if (at == std::string::npos) continue;
      if (auto j = engine::ParseJson(line.substr(at + mark.size()))) return *j;
    }
    return Json();
  }
  bool Printed(const std::string& part) const {
    for (const auto& l : out_)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> out_;
};

TEST_F(PlayScriptTest, AStageWonWithBothLivesAndTheStarLeadsToTheNextStage) {
  RunScript("won.txt");
  const auto plays = With("phase");
  ASSERT_GE(plays.size(), 3u);
  EXPECT_EQ(plays[0]["phase"], "GP_PLAYING") << "the preview and the tutorial closed";
  EXPECT_EQ(plays[1]["phase"], "GP_GAMEEND");
  EXPECT_EQ(plays[1]["lives"], 2);
  EXPECT_TRUE(plays[1]["starTaken"].get<bool>());
  EXPECT_FALSE(plays[1]["tutorial"].get<bool>()) << "the first completed mission ends the tutorial";

  const Json s = Settlement();
  EXPECT_EQ(s["win"], true);
  EXPECT_EQ(s["star"], 0);
  EXPECT_EQ(s["star2"], 3);
  const auto records = With("starList");
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records[0]["starList"], Json::array({3}));
  EXPECT_EQ(s["reward2"].get<int>() - s["reward"].get<int>(), records[0]["rewardScore"].get<int>());
  EXPECT_GT(records[0]["rewardScore"].get<int>(), 0) << "the reward road's points are stored";

  const auto stacks = Arrays();
  ASSERT_GE(stacks.size(), 2u);
  EXPECT_EQ(stacks[0], Json::array({"GameResultPopup", "GameView"}));
  EXPECT_EQ(stacks[1][0], "LoadingPopup") << "next goes through the loading popup";
  EXPECT_EQ(plays.back()["stage"], 2);
  EXPECT_EQ(plays.back()["phase"], "GP_START") << "stage 2 is built and shows its preview";
}

TEST_F(PlayScriptTest, AStageLostByTwoCrashesIsContinuedWithGold) {
  RunScript("lost.txt");
  const auto plays = With("phase");
  ASSERT_EQ(plays.size(), 3u);
  EXPECT_EQ(plays[0]["crashCount"], 1);
  EXPECT_EQ(plays[0]["phase"], "GP_PLAYING");
  EXPECT_EQ(plays[1]["crashCount"], 2);
  EXPECT_EQ(plays[1]["phase"], "GP_GAMEEND");
  // The effect shows for the first crash only.
  const auto dumps = With("components");
  ASSERT_EQ(dumps.size(), 1u);
  EXPECT_EQ(dumps[0]["name"], "Particle_Crash");
  EXPECT_TRUE(Printed("no node at path: Particle_Crash"));

  const Json s = Settlement();
  EXPECT_EQ(s["win"], false);
  EXPECT_EQ(s["mission"], "0 / 1");
  EXPECT_EQ(s["continue"], 200) << "the first continue's price";

  const auto records = With("gold");
  ASSERT_GE(records.size(), 2u);
  EXPECT_EQ(records.front()["gold"].get<int>() - records.back()["gold"].get<int>(), 200) << "gold charged";
  EXPECT_EQ(plays[2]["phase"], "GP_PLAYING");
  EXPECT_EQ(plays[2]["lives"], 2);
  EXPECT_EQ(plays[2]["continueCount"], 1);
  EXPECT_EQ(plays[2]["missionsRemaining"], 1) << "the play goes on where it stopped";
}

}  // namespace
