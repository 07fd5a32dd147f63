// A tester's console pass over pausing a play (tests/data/play/pause.txt): the HUD's pause
// button and Escape each stop the clock and release the controls, resume runs the clock again,
// the control layout chosen while paused takes effect on resume, a restart answered "no" leaves
// the play paused, answered "yes" loads the same stage, and leaving says where it would go. The
// same script a person runs against the game binary, checked here step by step in the game's own
// process.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/Console.h"
#include "engine/Engine.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/platform/Screen.h"
#include "engine/ui/EventSystem.h"
#include "game/data/MainManager.h"
#include "game/play/GameView.h"
#include "game/ui/UIManager.h"
#include "game/ui/UISafearea.h"
#include "game/vehicle/BreakAccelButton.h"
#include "test_records_fixture.h"

using namespace game;

namespace {

const std::string kScript = std::string(CURBSIDE_TEST_DATA) + "/play/pause.txt";

// The script split into steps: each step is a run of lines up to and including a line that prints
// something worth checking.
std::vector<std::string> Lines() {
  std::ifstream in(kScript);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);)
    if (!l.empty() && l[0] != '#') out.push_back(l);
  return out;
}

class PausePlayTest : public RecordsFixture {
 protected:
  void SetUp() override {
    RecordsFixture::SetUp();
    engine::EventSystem::Reset();
    UISafearea::ResetShared();
    engine::Screen::SetSize(1280, 720);
    lines_ = Lines();
  }
  void TearDown() override {
    engine::Time::timeScale = 1;
    engine::EventSystem::Reset();
    UISafearea::ResetShared();
    RecordsFixture::TearDown();
  }
  // Runs the script's lines up to and including the next one that starts with `upTo`; answers
  // what that last line printed.
  std::vector<std::string> RunTo(const std::string& upTo) {
    std::vector<std::string> printed;
    while (next_ < lines_.size()) {
      const std::string line = lines_[next_++];
      engine::Console::BeginCapture();
      engine::Console::ExecuteScript(line + "\n");
      printed = engine::Console::EndCapture();
      for (const auto& p : printed) EXPECT_EQ(p.find("usage:"), std::string::npos) << line << ": " << p;
      for (const auto& p : printed) EXPECT_EQ(p.find("refused"), std::string::npos) << line << ": " << p;
      if (line.rfind(upTo, 0) == 0) return printed;
    }
    ADD_FAILURE() << "the script has no further line " << upTo;
    return {};
  }
  static engine::Json Parse(const std::vector<std::string>& out) {
    for (const auto& l : out)
      if (!l.empty() && (l[0] == '{' || l[0] == '['))
        if (auto j = engine::ParseJson(l)) return *j;
    return engine::Json();
  }
  static float Torque(const engine::Json& car) { return car["wheels"][0]["motorTorque"].get<float>(); }
  BreakAccelButton* Pedals() {
    GameView* gv = GameView::Find();
    engine::Node* n = gv && gv->node() ? gv->node()->Find("btnBreakAccel") : nullptr;
    return n ? n->GetComponent<BreakAccelButton>() : nullptr;
  }
  std::vector<std::string> lines_;
  size_t next_ = 0;
};

}  // namespace

TEST_F(PausePlayTest, PauseByButtonAndEscapeThenResumeRestartAndLeave) {
  ASSERT_GT(lines_.size(), 20u) << "no script at " << kScript;
  // Driving with the accelerator down.
  EXPECT_EQ(RunTo("timescale"), std::vector<std::string>{"1.0"});
  const engine::Json driving = Parse(RunTo("car"));
  EXPECT_GT(Torque(driving), 100.0f);
  ASSERT_NE(Pedals(), nullptr);
  EXPECT_EQ(Pedals()->GetCursor(), BreakAccelButton::kAccel);

  // The pause button: the popup on top, the clock stopped, the pedal let go.
  EXPECT_EQ(Parse(RunTo("views")), engine::ParseJson(R"(["GamePausePopup","GameView"])").value());
  EXPECT_EQ(RunTo("timescale"), std::vector<std::string>{"0.0"});
  const engine::Json paused = Parse(RunTo("car"));
  EXPECT_LT(Torque(paused), Torque(driving)) << "the accelerator is released";
  EXPECT_EQ(Pedals()->GetCursor(), BreakAccelButton::kNone);
  const engine::Json later = Parse(RunTo("car"));
  EXPECT_EQ(later["position"], paused["position"]) << "a second of frames later the car has not moved";
  EXPECT_EQ(GameView::Find()->_gP, GP_PLAYING);

  // Resume.
  EXPECT_EQ(Parse(RunTo("views")), engine::ParseJson(R"(["GameView"])").value());
  EXPECT_EQ(RunTo("timescale"), std::vector<std::string>{"1.0"});

  // The second layout chosen while paused: written at once, the pedals on the right once resumed.
  const float pedalsBefore = Parse(RunTo("dump"))["world"][0].get<float>();
  const float pedalsAfter = Parse(RunTo("dump"))["world"][0].get<float>();
  EXPECT_LT(pedalsBefore, 640.0f);
  EXPECT_GT(pedalsAfter, 640.0f);
  EXPECT_EQ(MainManager::Instance()->GetControlType(), 1);
  EXPECT_NE(Stored("Json/hardwareInfo.json").find("\"controlType\":1"), std::string::npos);

  // Escape pauses too; a restart answered "no" comes back to the pause popup, still paused.
  EXPECT_EQ(Parse(RunTo("views")), engine::ParseJson(R"(["GamePausePopup","GameView"])").value());
  EXPECT_EQ(RunTo("timescale"), std::vector<std::string>{"0.0"});
  EXPECT_EQ(Parse(RunTo("views")), engine::ParseJson(R"(["MessagePopup","GamePausePopup","GameView"])").value());
  // The resume button under the question does not answer: the console refuses the covered tap.
  engine::Console::BeginCapture();
  engine::Console::ExecuteScript(lines_[next_++] + "\n");
  const auto covered = engine::Console::EndCapture();
  ASSERT_FALSE(covered.empty());
  EXPECT_NE(covered.back().find("covered by UIRoot/MessagePopup"), std::string::npos) << covered.back();
  EXPECT_EQ(Parse(RunTo("views")), engine::ParseJson(R"(["GamePausePopup","GameView"])").value());
  EXPECT_EQ(RunTo("timescale"), std::vector<std::string>{"0.0"});

  // Restart answered "yes": the same stage again, with its preview, the clock held for it.
  EXPECT_EQ(RunTo("scene"), std::vector<std::string>{"Scene/Game"});
  EXPECT_EQ(Parse(RunTo("views")), engine::ParseJson(R"(["CameraMovePopup","GameView"])").value());
  ASSERT_NE(GameView::Find(), nullptr);
  EXPECT_EQ(GameView::Find()->_stageNumber, 5);

  // Leave answered "yes": back in the lobby.
  EXPECT_EQ(RunTo("scene"), std::vector<std::string>{"Scene/Main"});
  EXPECT_EQ(Parse(RunTo("views")), engine::ParseJson(R"(["MainView"])").value());
}
