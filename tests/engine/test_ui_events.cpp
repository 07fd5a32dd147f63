// Hit-testing and pointer event delivery: top-most target, the order of events, clicks lost when
// the finger leaves, drags taking a press over, interactable flags, toggles, and the console's
// input commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Console.h"
#include "engine/Time.h"
#include "engine/ui/Selectable.h"
#include "tests/engine/test_ui_fixture.h"

using namespace engine;
using uitest::Box;

namespace {

// Drives synthetic fingers and keys through whole engine frames and compares what reached the
// components with an expected sequence. The recording components append short strings to this
// shared log, which SetUp empties, so one vector shows the order of events across several nodes.
// EventTest hangs two overlapping images under the canvas, back at x 440..840, y 160..560 and
// front at x 640..840, y 260..460. A test changes the input, runs Engine::Frame() to have it
// delivered, then reads the log, the counters or the tints.
std::vector<std::string> g_log;

// Records every pointer event it gets as "<node>:<event>".
class Recorder : public Component,
                 public IPointerEnterHandler,
                 public IPointerExitHandler,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler {
  CURBSIDE_COMPONENT(Recorder)
 public:
  void Note(const char* what) { g_log.push_back(node()->name() + ":" + what); }
  void OnPointerEnter(PointerEventData&) override { Note("enter"); }
  void OnPointerExit(PointerEventData&) override { Note("exit"); }
  void OnPointerDown(PointerEventData& e) override {
    Note("down");
    lastPress = e.pressPosition;
  }
  void OnPointerUp(PointerEventData&) override { Note("up"); }
  void OnPointerClick(PointerEventData& e) override {
    Note("click");
    clickedBy = e.pointerId;
  }
  // Starts off the canvas, and clickedBy starts at -1, so a press or click that did not arrive
  // differs from one at the origin or by finger 0.
  Vec2 lastPress{-1};
  int clickedBy = -1;
};

class DragRecorder : public Component, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
  CURBSIDE_COMPONENT(DragRecorder)
 public:
  void OnBeginDrag(PointerEventData&) override { g_log.push_back(node()->name() + ":begin"); }
  void OnDrag(PointerEventData& e) override {
    g_log.push_back(node()->name() + ":drag");
    moved += e.delta;
  }
  void OnEndDrag(PointerEventData&) override { g_log.push_back(node()->name() + ":end"); }
  Vec2 moved{0};
};

class KeyProbe : public Component {
  CURBSIDE_COMPONENT(KeyProbe)
 public:
  void Update() override {
    if (Input::GetKeyDown("escape")) g_log.push_back("down@" + std::to_string(Time::frameCount));
    if (Input::GetKeyUp("escape")) g_log.push_back("up@" + std::to_string(Time::frameCount));
  }
};

class EventTest : public uitest::UITest {
 protected:
  // The base call must come first: it resets the engine and builds the root that MakeImage hangs
  // both images under. front is made second, so it is the later sibling and is drawn above back.
  void SetUp() override {
    UITest::SetUp();
    g_log.clear();
    back = MakeImage("back", nullptr, Vec2(0), Vec2(400, 400));
    front = MakeImage("front", nullptr, Vec2(100, 0), Vec2(200, 200));
    back->node()->AddComponent<Recorder>();
    front->node()->AddComponent<Recorder>();
  }
  // Runs the layout pass before the raycast, so a rectangle just moved, reparented or switched is
  // tested where it stands now. Returns null when the point hits nothing.
  Node* HitAt(Vec2 p) {
    UI::UpdateLayout();
    Graphic* g = EventSystem::Raycast(p);
    return g ? g->node() : nullptr;
  }
  static void Tap(Vec2 p, int finger = 0) {
    Input::PressFinger(finger, p);
    Engine::Frame();
    Input::ReleaseFinger(finger);
    Engine::Frame();
  }
  Image* back = nullptr;
  Image* front = nullptr;
};

TEST_F(EventTest, TheTopMostTargetIsHit) {
  const Vec2 overlap(740, 360), backOnly(500, 360);
  EXPECT_EQ(HitAt(overlap), front->node());
  EXPECT_EQ(HitAt(backOnly), back->node());
  EXPECT_EQ(HitAt(Vec2(100, 100)), nullptr);
  back->node()->SetAsLastSibling();  // now drawn above
  EXPECT_EQ(HitAt(overlap), back->node());
  front->node()->SetAsLastSibling();

  struct Case {
    const char* what;
    void (*change)(Image* front, Node* root);
    void (*undo)(Image* front, Node* root);
  };
  // Each case makes front transparent to the raycast in another way and then reverses it. The undo
  // of the last two leaves the added component in place, so a CanvasGroup that blocks raycasts
  // stays on front during the nested canvas case.
  const Case passThrough[] = {
      {"not a raycast target", [](Image* f, Node*) { f->raycastTarget = false; },
       [](Image* f, Node*) { f->raycastTarget = true; }},
      {"inactive", [](Image* f, Node*) { f->node()->SetActive(false); }, [](Image* f, Node*) { f->node()->SetActive(true); }},
      {"component off", [](Image* f, Node*) { f->SetEnabled(false); }, [](Image* f, Node*) { f->SetEnabled(true); }},
      {"group does not block", [](Image* f, Node*) { f->node()->AddComponent<CanvasGroup>()->blocksRaycasts = false; },
       [](Image* f, Node*) { f->node()->GetComponent<CanvasGroup>()->blocksRaycasts = true; }},
      {"nested canvas off", [](Image* f, Node*) { f->node()->AddComponent<Canvas>()->SetEnabled(false); },
       [](Image* f, Node*) { f->node()->GetComponent<Canvas>()->SetEnabled(true); }},
  };
  for (const auto& c : passThrough) {
    SCOPED_TRACE(c.what);
    c.change(front, root);
    EXPECT_EQ(HitAt(overlap), back->node());
    c.undo(front, root);
    EXPECT_EQ(HitAt(overlap), front->node());
  }
}

TEST_F(EventTest, MasksClipHitsToTheirRectangle) {
  RectTransform* mask = MakeRect("mask", nullptr, Box{{.5f, .5f}, {.5f, .5f}, {150, 0}, {100, 100}});
  mask->node()->AddComponent<RectMask>();
  // Keeps front's world place while it changes parent, so it still reaches left to x 640. The mask
  // starts at x 740, so the point at 700 would hit front if the mask did not clip.
  front->node()->SetParent(mask->node(), true);
  EXPECT_EQ(HitAt(Vec2(760, 360)), front->node());  // inside the mask
  EXPECT_EQ(HitAt(Vec2(700, 360)), back->node());   // front is there, but clipped away
}

TEST_F(EventTest, ATapDeliversEnterDownUpClickExitToTheTopMostOnly) {
  Tap(Vec2(740, 360));
  EXPECT_EQ(g_log, (std::vector<std::string>{"front:enter", "front:down", "front:up", "front:click", "front:exit"}));
  EXPECT_EQ(front->node()->GetComponent<Recorder>()->lastPress, Vec2(740, 360));
}

TEST_F(EventTest, LeavingTheElementLosesTheClickButNotThePointerUp) {
  Input::PressFinger(0, Vec2(740, 360));
  Engine::Frame();
  Input::MoveFinger(0, Vec2(500, 360));  // onto back only
  Engine::Frame();
  Input::ReleaseFinger(0);
  Engine::Frame();
  // The up goes to front, where the press began, although the finger is over back by then. back
  // sees the pointer enter and exit but gets no down, up or click.
  EXPECT_EQ(g_log, (std::vector<std::string>{"front:enter", "front:down", "front:exit", "back:enter", "front:up",
                                             "back:exit"}));
  // Coming back before the release clicks again.
  g_log.clear();
  Input::PressFinger(0, Vec2(740, 360));
  Engine::Frame();
  Input::MoveFinger(0, Vec2(500, 360));
  Engine::Frame();
  // The finger went 240 units away and back, yet the click survives, since nothing on front or
  // above it handles drags here that could take the press.
  Input::MoveFinger(0, Vec2(745, 360));
  Engine::Frame();
  Input::ReleaseFinger(0);
  Engine::Frame();
  EXPECT_NE(std::find(g_log.begin(), g_log.end(), "front:click"), g_log.end());
}

TEST_F(EventTest, DragsBeginPastTheThresholdAndGoToTheDragHandler) {
  auto* drag = front->node()->AddComponent<DragRecorder>();
  Input::PressFinger(0, Vec2(740, 360));
  Engine::Frame();
  Input::MoveFinger(0, Vec2(745, 360));  // 5 units: still a press
  Engine::Frame();
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "front:begin"), 0);
  // 30 units across and 10 up from the press, which passes the threshold. The first drag event
  // carries the step from the last frame's position, 745 to 770 and 360 to 370, that is (25, 10).
  Input::MoveFinger(0, Vec2(770, 370));
  Engine::Frame();
  Engine::Frame();  // a resting finger sends no drag
  Input::MoveFinger(0, Vec2(780, 380));
  Engine::Frame();
  Input::ReleaseFinger(0);
  Engine::Frame();
  EXPECT_EQ(g_log, (std::vector<std::string>{"front:enter", "front:down", "front:begin", "front:drag", "front:drag",
                                             "front:up", "front:click", "front:end", "front:exit"}));
  // (25, 10) and then (10, 10) make (35, 20); the 5 units moved before the drag began are not in
  // the sum.
  EXPECT_EQ(drag->moved, Vec2(35, 20));
}

TEST_F(EventTest, ADragOnTheParentTakesThePressFromAButton) {
  // The list covers x 340..940, y 35..185 and the cell x 590..690, y 60..160, so the press at
  // (640, 110) is on the button, over the list.
  RectTransform* list = MakeRect("list", nullptr, Box{{.5f, .5f}, {.5f, .5f}, {0, -250}, {600, 150}});
  list->node()->AddComponent<Image>();
  auto* listDrag = list->node()->AddComponent<DragRecorder>();
  Image* cell = MakeImage("cell", list->node(), Vec2(0), Vec2(100, 100));
  auto* button = cell->node()->AddComponent<Button>();
  int clicks = 0;
  button->onClick.AddListener([&] { ++clicks; });

  Input::PressFinger(0, Vec2(640, 110));
  Engine::Frame();
  EXPECT_TRUE(button->isPressed());
  EXPECT_EQ(cell->tint(), button->pressedColor);
  // 40 units is enough to start the drag, and x 680 is still inside the cell. So the button loses
  // its press to the list's drag, not to the finger leaving it.
  Input::MoveFinger(0, Vec2(680, 110));
  Engine::Frame();
  EXPECT_FALSE(button->isPressed());
  Input::MoveFinger(0, Vec2(640, 110));  // back over the button: the press is gone for good
  Engine::Frame();
  Input::ReleaseFinger(0);
  Engine::Frame();
  EXPECT_EQ(clicks, 0);
  // The sum is zero because 40 right and 40 back cancel out; the single end entry below is what
  // shows that a drag took place.
  EXPECT_EQ(listDrag->moved, Vec2(0, 0));
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "list:end"), 1);
  EXPECT_EQ(cell->tint(), button->normalColor);
}

TEST_F(EventTest, ButtonsClickOnlyWhenInteractable) {
  auto* button = front->node()->AddComponent<Button>();
  int clicks = 0;
  button->onClick.AddListener([&] { ++clicks; });
  Tap(Vec2(740, 360));
  EXPECT_EQ(clicks, 1);

  button->SetInteractable(false);
  // Read with no frame in between: SetInteractable changes the tint at once.
  EXPECT_EQ(front->tint(), button->disabledColor);
  Tap(Vec2(740, 360));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "back:click"), 0);  // swallowed, not passed on

  button->SetInteractable(true);
  auto* group = root->AddComponent<CanvasGroup>();
  group->interactable = false;
  Tap(Vec2(740, 360));
  EXPECT_EQ(clicks, 1);
  group->interactable = true;
  Tap(Vec2(740, 360));
  EXPECT_EQ(clicks, 2);

  button->onClick.RemoveAllListeners();
  Tap(Vec2(740, 360));
  EXPECT_EQ(clicks, 2);
}

// A control's tint follows what changes around it between frames: groups that come, change or
// lie above a new parent, and a new target graphic.
TEST_F(EventTest, TheTintFollowsTheTreeAroundTheControl) {
  auto* button = front->node()->AddComponent<Button>();
  Engine::Frame();
  EXPECT_EQ(front->tint(), button->normalColor);
  auto* group = root->AddComponent<CanvasGroup>();
  group->interactable = false;
  Engine::Frame();
  EXPECT_EQ(front->tint(), button->disabledColor) << "a group added above";
  group->interactable = true;
  Engine::Frame();
  EXPECT_EQ(front->tint(), button->normalColor) << "the group's setting";
  Node* locked = Node::Create("locked", root);
  locked->AddComponent<CanvasGroup>()->interactable = false;
  // locked is made under root, whose group allows input again, so the disabled tint can come from
  // the new parent's group alone.
  front->node()->SetParent(locked);
  Engine::Frame();
  EXPECT_EQ(front->tint(), button->disabledColor) << "moved under a locked group";
  front->node()->SetParent(root);
  Engine::Frame();
  EXPECT_EQ(front->tint(), button->normalColor);
  // The path starts at the button's own node. It reaches back because front was put under root
  // again, where the two are siblings.
  button->targetGraphic = "../back";
  group->interactable = false;
  Engine::Frame();
  EXPECT_EQ(back->tint(), button->disabledColor) << "the new target";
}

TEST_F(EventTest, FingersAreIndependent) {
  Input::PressFinger(0, Vec2(740, 360));
  Input::PressFinger(1, Vec2(500, 360));
  Engine::Frame();
  Input::ReleaseFinger(1);
  Engine::Frame();
  EXPECT_EQ(back->node()->GetComponent<Recorder>()->clickedBy, 1);
  EXPECT_EQ(front->node()->GetComponent<Recorder>()->clickedBy, -1);
  ASSERT_NE(EventSystem::GetPointer(0), nullptr);
  EXPECT_EQ(EventSystem::GetPointer(0)->pressed(), front->node());
  Input::ReleaseFinger(0);
  Engine::Frame();
  EXPECT_EQ(front->node()->GetComponent<Recorder>()->clickedBy, 0);
  EXPECT_EQ(EventSystem::GetPointer(0), nullptr);
}

TEST_F(EventTest, TogglesFlipAndAGroupKeepsOneOn) {
  // The panel is centred at (640, 610), which puts the toggles' centres at (540, 610) and (740,
  // 610), clear of back, whose top is at y 560.
  RectTransform* panel = MakeRect("TogglePanel", nullptr, Box{{.5f, .5f}, {.5f, .5f}, {0, 250}, {400, 100}});
  auto* group = panel->node()->AddComponent<ToggleGroup>();
  std::vector<Toggle*> toggles;
  std::vector<std::string> changes;
  for (int i = 0; i < 2; ++i) {
    Image* img = MakeImage("Toggle" + std::to_string(i + 1), panel->node(), Vec2(-100 + 200 * i, 0), Vec2(100, 100));
    MakeImage("Checkmark", img->node(), Vec2(0), Vec2(50, 50))->raycastTarget = false;
    auto* t = img->node()->AddComponent<Toggle>();
    t->graphic = "Checkmark";
    t->SetGroup(group);
    t->onValueChanged.AddListener([&changes, i](bool on) { changes.push_back(std::to_string(i + 1) + (on ? "on" : "off")); });
    toggles.push_back(t);
  }
  Engine::Frame();  // the group's first frame turns one on
  EXPECT_TRUE(toggles[0]->isOn());
  EXPECT_FALSE(toggles[1]->isOn());
  auto check = [&](int i) { return toggles[i]->node()->Find("Checkmark")->GetComponent<Image>()->fadeAlpha(); };
  EXPECT_EQ(check(0), 1.0f);
  EXPECT_EQ(check(1), 0.0f);

  changes.clear();
  Tap(Vec2(740, 610));  // Toggle2
  EXPECT_TRUE(toggles[1]->isOn());
  EXPECT_FALSE(toggles[0]->isOn());
  // The toggle that was on hears its change before the tapped one does.
  EXPECT_EQ(changes, (std::vector<std::string>{"1off", "2on"}));
  EXPECT_EQ(check(1), 1.0f);

  // The last one on cannot be switched off, and its listeners hear that it stays on.
  changes.clear();
  Tap(Vec2(740, 610));
  EXPECT_TRUE(toggles[1]->isOn());
  EXPECT_EQ(changes, (std::vector<std::string>{"2on"}));

  // Without a group a toggle simply flips.
  toggles[0]->SetGroup(nullptr);
  changes.clear();
  // Set without notifying, so changes stays empty until the tap and holds just the switch-off.
  // Toggle2 may stay on, as Toggle1 has left the group.
  toggles[0]->SetIsOnWithoutNotify(true);
  Tap(Vec2(540, 610));
  EXPECT_FALSE(toggles[0]->isOn());
  EXPECT_EQ(changes, (std::vector<std::string>{"1off"}));
}

TEST_F(EventTest, ConsoleCommandsDriveTheSameEvents) {
  auto* button = front->node()->AddComponent<Button>();
  int clicks = 0;
  button->onClick.AddListener([&] { ++clicks; });
  Console::BeginCapture();
  Console::Execute("click 740 360");
  Engine::Frame();
  EXPECT_EQ(clicks, 0);  // down in this frame, up in the next
  Engine::Frame();
  EXPECT_EQ(clicks, 1);
  Console::Execute("press 740 360");
  // No frame runs between the press and this move, and the finger then lies over back, so the
  // release does not click the button.
  Console::Execute("drag 500 360");
  Engine::Frame();
  Console::Execute("release");
  Engine::Frame();
  EXPECT_EQ(clicks, 1);
  // From here the commands fail on purpose: finger 0 is already up, x is not a number and 99 is
  // not accepted as a finger. Each answers with one line of text.
  Console::Execute("drag 1 1");
  Console::Execute("press 1 x");
  Console::Execute("release 99");
  const auto out = Console::EndCapture();
  ASSERT_EQ(out.size(), 7u);
  EXPECT_EQ(out[0], R"({"click":[740.0,360.0],"position":[740.0,360.0],"hit":"UIRoot/front"})");
  EXPECT_EQ(out[1], R"({"press":0,"position":[740.0,360.0],"hit":"UIRoot/front"})");
  EXPECT_EQ(out[2], R"({"drag":0,"position":[500.0,360.0],"hit":"UIRoot/back"})");
  EXPECT_EQ(out[3], R"({"release":0,"position":[500.0,360.0],"hit":"UIRoot/back"})");
  EXPECT_EQ(out[4], "drag: finger 0 is not down (press first)");
  EXPECT_EQ(out[5], "usage: press <x> <y> [finger]");
  EXPECT_EQ(out[6], "usage: release [finger]");
}

TEST_F(EventTest, KeyAloneGoesDownThenUpInTheNextFrame) {
  root->AddComponent<KeyProbe>();
  Console::BeginCapture();
  Console::Execute("key escape");
  Engine::RunFrames(3);
  Console::Execute("key x down");
  Engine::Frame();
  EXPECT_TRUE(Input::GetKey("x"));
  Console::Execute("key x up");
  Engine::Frame();
  EXPECT_FALSE(Input::GetKey("x"));
  Console::Execute("key Escape sideways");
  const auto out = Console::EndCapture();
  // Frame counting starts anew with the reset in SetUp, so the first frame is number 1. The x key
  // leaves no entry, as the probe asks for escape alone.
  EXPECT_EQ(g_log, (std::vector<std::string>{"down@1", "up@2"}));
  EXPECT_EQ(out.back(), "usage: key <name> [down|up]");
}

}  // namespace
