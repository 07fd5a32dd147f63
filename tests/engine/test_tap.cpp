// The console's `tap <node path>`: a finger down and up at a node's centre through the event
// system, refused (with the reason) where a player's finger could not land on the node.
#include <gtest/gtest.h>

#include "engine/Console.h"
#include "engine/Json.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/TapCommand.h"
#include "test_ui_fixture.h"

namespace {

using namespace engine;

// Builds small canvases, sends `tap` through the console and checks both the one-line reply and
// what the event system does afterwards. The reply comes at once, while the press and the release
// play out over the next frames, so a test must run frames before it counts clicks. Refusals are
// checked by their full text and by the absence of fingers and clicks. Finger state is static, so
// it is cleared before each test.
class TapTest : public uitest::UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    // Needed because the test with a finger already down ends with finger 0 still pressed.
    Input::Reset();
  }
  // The Image gives the finger something to land on, and the Button on the same node takes the
  // click. The listener keeps the raw pointer, so the counter must live as long as frames are run.
  Button* MakeButton(const std::string& name, Node* parent, Vec2 pos, Vec2 size, int* clicks) {
    Image* img = MakeImage(name, parent, pos, size);
    auto* b = img->node()->AddComponent<Button>();
    b->onClick.AddListener([clicks] { ++*clicks; });
    return b;
  }
  std::vector<std::string> Run(const std::string& script) {
    Console::BeginCapture();
    Console::ExecuteScript(script);
    return Console::EndCapture();
  }
};

TEST_F(TapTest, PressesAndReleasesAtTheCentreAndClicksOnce) {
  int clicks = 0;
  Node* panel = MakeRect("panel", nullptr, uitest::Box{Vec2(0.5f), Vec2(0.5f), Vec2(200, 100), Vec2(400)})->node();
  Button* b = MakeButton("btnOk", panel, Vec2(-50, 20), Vec2(120, 60), &clicks);
  // Lies over the button's centre, so the finger hits this child and the click has to find its way
  // up to the button.
  auto* label = MakeImage("imgIcon", b->node(), Vec2(0), Vec2(20));
  (void)label;

  auto out = Run("tap UIRoot/panel/btnOk");
  ASSERT_EQ(out.size(), 1u);
  auto j = ParseJson(out[0]);
  ASSERT_TRUE(j && j->is_object()) << out[0];
  EXPECT_EQ((*j)["tap"], "UIRoot/panel/btnOk");
  // Centre of the canvas (640, 360) + panel (200, 100) + button (-50, 20); the icon in the middle
  // of the button is what the finger lands on, and it belongs to the button.
  EXPECT_FLOAT_EQ((*j)["position"][0].get<float>(), 790);
  EXPECT_FLOAT_EQ((*j)["position"][1].get<float>(), 480);
  EXPECT_EQ((*j)["hit"], "UIRoot/panel/btnOk/imgIcon");
  Engine::RunFrames(1);
  EXPECT_EQ(clicks, 0) << "the press and the release are two frames, as a finger's are";
  ASSERT_TRUE(EventSystem::GetPointer(0));
  // The release falls within these two frames, and the click is counted on release.
  Engine::RunFrames(2);
  EXPECT_EQ(clicks, 1);
  // Holds whether the finger has been removed or is still listed as lifted.
  EXPECT_FALSE(Input::GetFinger(0) && Input::GetFinger(0)->down);

  // A path whose first segment is found anywhere, like the scene's own lookups.
  Run("tap panel/btnOk");
  Engine::RunFrames(3);
  EXPECT_EQ(clicks, 2);
}

TEST_F(TapTest, RefusesWhatAPlayerCouldNotTapAndNamesWhy) {
  int clicks = 0;
  MakeButton("btnHidden", nullptr, Vec2(-400, 0), Vec2(100), &clicks)->node()->SetActive(false);
  Node* off = MakeRect("objOff", nullptr, uitest::Box{})->node();
  MakeButton("btnUnderOff", off, Vec2(0), Vec2(100), &clicks);
  // The button itself stays switched on; the reply must name the ancestor that hides it.
  off->SetActive(false);
  MakeButton("btnFlat", nullptr, Vec2(-200, 0), Vec2(100, 0), &clicks);
  MakeButton("btnCovered", nullptr, Vec2(200, 0), Vec2(100), &clicks);
  // Spans x 120 to 320 and y -90 to 110 around the canvas centre, which takes in the covered
  // button's centre at (200, 0). It is made later, so it lies on top.
  MakeImage("imgCover", nullptr, Vec2(220, 10), Vec2(200));
  // 640 + 2000 puts the centre at x 2640, well past a canvas whose own middle is at 640.
  MakeButton("btnAway", nullptr, Vec2(2000, 0), Vec2(100), &clicks);
  MakeRect("objBare", nullptr, uitest::Box{Vec2(0.5f), Vec2(0.5f), Vec2(0, 250), Vec2(50)});
  // The rectangle is 100 wide, but the x scale of 0 flattens it, so size has to be judged after
  // scaling.
  MakeButton("btnScaled", nullptr, Vec2(400, 250), Vec2(100), &clicks)->node()->SetLocalScale(Vec3(0, 1, 1));

  struct Case {
    const char* path;
    const char* why;
  } cases[] = {
      {"UIRoot/btnHidden", "it is hidden (UIRoot/btnHidden is switched off)"},
      {"UIRoot/objOff/btnUnderOff", "it is hidden (UIRoot/objOff is switched off)"},
      {"UIRoot/btnFlat", "it has zero size"},
      {"UIRoot/btnScaled", "it has zero size"},
      {"UIRoot/btnCovered", "it is covered by UIRoot/imgCover"},
      {"UIRoot/btnAway", "its centre is off the screen"},
      {"UIRoot/objBare", "it takes no finger (nothing there answers a finger)"},
      {"UIRoot/nothing", "there is no such node"},
  };
  for (const Case& c : cases) {
    auto out = Run(std::string("tap ") + c.path);
    ASSERT_EQ(out.size(), 1u) << c.path;
    EXPECT_EQ(out[0], std::string("tap: refused ") + c.path + ": " + c.why);
  }
  // Gives a press that was queued by mistake time to show up as a click.
  Engine::RunFrames(3);
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(Input::Fingers().empty()) << "a refused tap puts no finger down";
}

TEST_F(TapTest, CanvasGroupsHideAndLetFingersThrough) {
  int clicks = 0;
  Node* faded = MakeRect("objFaded", nullptr, uitest::Box{Vec2(0.5f), Vec2(0.5f), Vec2(0), Vec2(300)})->node();
  faded->AddComponent<CanvasGroup>()->alpha = 0;
  MakeButton("btnA", faded, Vec2(0), Vec2(100), &clicks);
  Node* ghost = MakeRect("objGhost", nullptr, uitest::Box{Vec2(0.5f), Vec2(0.5f), Vec2(-300, 0), Vec2(300)})->node();
  ghost->AddComponent<CanvasGroup>()->blocksRaycasts = false;
  MakeButton("btnB", ghost, Vec2(0), Vec2(100), &clicks);
  // Moved to the back because it is made last and would otherwise lie over btnB; here it must be
  // what a finger reaches through the ghost group.
  MakeImage("imgBehind", nullptr, Vec2(-300, 0), Vec2(400))->node()->SetAsFirstSibling();

  EXPECT_EQ(Run("tap btnA")[0], "tap: refused btnA: it is hidden (its canvas group is fully transparent)");
  EXPECT_EQ(Run("tap btnB")[0], "tap: refused btnB: it takes no finger (a finger there lands on UIRoot/imgBehind)");
  EXPECT_EQ(Run("tap")[0], "usage: tap <node path>");
}

TEST_F(TapTest, AFingerAlreadyDownIsNotTakenOver) {
  int clicks = 0;
  MakeButton("btnOk", nullptr, Vec2(0), Vec2(100), &clicks);
  // Far from the button's centre, so a click could only come from the tap.
  Input::PressFinger(0, Vec2(10, 10));
  EXPECT_EQ(Run("tap btnOk")[0], "tap: finger 0 is down (release it first)");
  // As many frames as a whole tap needs, so a stray release would have happened by now.
  Engine::RunFrames(3);
  ASSERT_TRUE(Input::GetFinger(0));
  EXPECT_TRUE(Input::GetFinger(0)->down) << "the tap's release must not lift someone else's finger";
  EXPECT_EQ(clicks, 0);
}

}  // namespace
