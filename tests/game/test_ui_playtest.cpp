// A tester's console pass over the UI kit panel of tests/data/ui: the same script a person runs
// against the game binary (tests/data/ui/playtest.txt), here checked line by line. It clicks
// buttons and a toggle, drags the draggable button past X = 1800 of its 1920-unit canvas and
// pulls the tips box past its top, then watches it spring back.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Console.h"
#include "engine/Engine.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/platform/Screen.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Selectable.h"
#include "game/ui/UISafearea.h"

using namespace engine;

namespace {

const std::string kFolder = std::string(CURBSIDE_TEST_DATA) + "/ui";

std::vector<std::string> ScriptLines() {
  std::ifstream in(kFolder + "/playtest.txt");
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

std::vector<std::string> RunLines(const std::vector<std::string>& lines, size_t from, size_t to) {
  std::string text;
  for (size_t i = from; i < to && i < lines.size(); ++i) text += lines[i] + "\n";
  Console::BeginCapture();
  Console::ExecuteScript(text);
  return Console::EndCapture();
}

// The "anchoredPosition" of a dumped node's RectTransform, and its Toggle's "isOn" if it has one.
struct Dumped {
  std::string name;
  Vec2 anchored{0};
  Json isOn;
};

std::vector<Dumped> Dumps(const std::vector<std::string>& out) {
  std::vector<Dumped> d;
  for (const auto& line : out) {
    if (line.rfind("{\"name\"", 0) != 0) continue;
    auto j = ParseJson(line);
    if (!j) continue;
    Dumped x;
    x.name = (*j)["name"].get<std::string>();
    for (const auto& c : (*j)["components"]) {
      if (c["class"] == "RectTransform") {
        const auto& p = c["fields"]["anchoredPosition"];
        x.anchored = Vec2(p[0].get<float>(), p[1].get<float>());
      }
      if (c["class"] == "Toggle") x.isOn = c["fields"]["isOn"];
    }
    d.push_back(x);
  }
  return d;
}

class UIPlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::ResetForTests();
    EventSystem::Reset();
    game::UISafearea::ResetShared();
    Screen::SetSize(1280, 720);
    Resources::SetOverlay(kFolder);
    Log::Drain();
  }
  void TearDown() override {
    Engine::ResetForTests();
    EventSystem::Reset();
    game::UISafearea::ResetShared();
    Resources::SetOverlay("");
  }
};

TEST_F(UIPlayTest, ClicksDragsAndScrollsThePanelFromTheConsole) {
  const auto lines = ScriptLines();
  ASSERT_GT(lines.size(), 10u) << "no script at " << kFolder;
  // The panel comes up first; the clicks are counted from then on.
  size_t afterSpawn = 0;
  while (afterSpawn < lines.size() && lines[afterSpawn].rfind("spawn ", 0) != 0) ++afterSpawn;
  ASSERT_LT(afterSpawn, lines.size());
  auto out = RunLines(lines, 0, ++afterSpawn);
  ASSERT_EQ(out.back(), "ok UISampler");

  int played = 0, locked = 0, dragClicks = 0;
  Scene::Find("UISampler/objPanel/objButtons/btnPlay")->GetComponent<Button>()->onClick.AddListener([&] { ++played; });
  Scene::Find("UISampler/objPanel/objButtons/btnLocked")->GetComponent<Button>()->onClick.AddListener([&] { ++locked; });
  Scene::Find("UISampler/btnDrag")->GetComponent<Button>()->onClick.AddListener([&] { ++dragClicks; });

  out = RunLines(lines, afterSpawn, lines.size());
  for (const auto& l : out) EXPECT_EQ(l.find("usage:"), std::string::npos) << l;

  EXPECT_EQ(played, 1);
  EXPECT_EQ(locked, 0) << "a button that is not interactable swallows the click";
  EXPECT_EQ(dragClicks, 0) << "letting go of a drag is not a click";

  const auto d = Dumps(out);
  ASSERT_EQ(d.size(), 10u);
  EXPECT_EQ(d[0].name, "tglEasy");
  EXPECT_EQ(d[0].isOn, false);
  EXPECT_EQ(d[1].name, "tglNormal");
  EXPECT_EQ(d[1].isOn, true);

  EXPECT_EQ(d[2].name, "btnDrag");
  EXPECT_EQ(d[2].anchored, Vec2(1080, 450)) << "released at X 1860, clamped to 1850, past 1800: back to 1080";
  bool logged = false;
  for (const auto& l : out) logged = logged || l == "pos(1080.0, 450.0, 0.0)";
  EXPECT_TRUE(logged);

  // Pulled down 180 units, the release frame glides on by the last 60; then the spring brings it
  // back 50 units a frame, 2 % less each frame, and stops exactly at the top.
  std::vector<float> ys;
  for (size_t i = 3; i < d.size(); ++i) ys.push_back(d[i].anchored.y);
  const std::vector<float> expected = {-240, -190, -141, -92.98f, -45.9204f, 0, 0};
  ASSERT_EQ(ys.size(), expected.size());
  for (size_t i = 0; i < ys.size(); ++i) EXPECT_NEAR(ys[i], expected[i], 1e-3f) << "dump " << i;
}

}  // namespace
