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
#include "engine/Resources.h"
#include "engine/Scene.h"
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
  static std::string ReadAsset(const std::string& rel) {
    auto t = engine::Resources::LoadText(rel.substr(0, rel.rfind('.')));
    return t ? t->text : std::string();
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

TEST_F(PlayScriptTest, TheChallengeParksTwentyCarsPutsTheCarBackAndEndsOnTheClock) {
  RunScript("challenge.txt");
  const auto plays = With("phase");
  ASSERT_EQ(plays.size(), 4u);
  // 20 of the map's mission entries hold parked cars; the others are the targets.
  auto doc = engine::ParseJson(ReadAsset("Json/mapData/challenge.json"));
  ASSERT_TRUE(doc);
  const int entries = static_cast<int>((*doc)["InGameMissionObject"].size());
  EXPECT_EQ(plays[0]["missionsAtStart"], entries - 20);
  EXPECT_EQ(plays[1]["playTime"], 60.9) << "the clock starts with the play";

  // The completed bay: the car is back at its start, a copy of it stands in the bay.
  const auto cars = With("heading");
  ASSERT_EQ(cars.size(), 2u);
  EXPECT_EQ(plays[2]["missionsCleared"], 1);
  EXPECT_EQ(plays[2]["missionsRemaining"], entries - 21);
  EXPECT_NEAR(cars[1]["position"][0].get<float>(), -10.8f, 1e-3f);
  EXPECT_NEAR(cars[1]["position"][2].get<float>(), 0.1f, 1e-3f);
  EXPECT_EQ(cars[1]["speed"], 0);
  EXPECT_TRUE(Printed("challenge bay 1 done; the car is back at its start and a copy stands at [-6.94"));
  engine::Node* objects = engine::Scene::Find("GameRoot/Object");
  ASSERT_TRUE(objects);
  int copies = 0;
  for (auto& c : objects->children())
    if (glm::distance(c->position(), engine::Vec3(cars[0]["position"][0].get<float>(), 0, cars[0]["position"][2].get<float>())) < 0.5f)
      ++copies;
  EXPECT_EQ(copies, 1) << "one copy of the player's car where it was parked";

  // 60.9 - 244 x 0.25 = -0.1: the 244th tick ended the run.
  EXPECT_EQ(plays[3]["phase"], "GP_GAMEEND");
  EXPECT_EQ(plays[3]["playTime"], -0.1);
  const Json s = Settlement();
  EXPECT_EQ(s["mode"], "GM_CHALLENGE");
  EXPECT_EQ(s["mission"], "1");
  EXPECT_EQ(s["gold2"].get<int>() - s["gold"].get<int>(), 2) << "the challenge reward for one bay";
  const auto records = With("score");
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back()["score"][1], 1) << "the challenge leaderboard counts the bay";
}

}  // namespace
