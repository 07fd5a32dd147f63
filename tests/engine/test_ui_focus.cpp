// Keyboard and gamepad focus in the event system: which control a step in each direction reaches
// (nearest ahead, locked and hidden and masked-off ones passed over), and what Enter does.
#include <gtest/gtest.h>

#include "engine/ui/Selectable.h"
#include "tests/engine/test_ui_fixture.h"

namespace {

using namespace engine;

// Puts buttons at chosen places and asks the event system directly which one a step would reach,
// with no frames or input involved. Step searches from the centre of a control and passes that
// control along too. The centres come from world rectangles, so the tests run UI::UpdateLayout()
// before they ask. The selection is held by EventSystem, outside the fixture, so TearDown clears
// it before the base class resets the scene.
class UIFocusTest : public uitest::UITest {
 protected:
  Button* MakeButton(const std::string& name, Vec2 pos, Node* parent = nullptr) {
    Image* img = MakeImage(name, parent, pos, Vec2(80, 80));
    return img->node()->AddComponent<Button>();
  }
  Vec2 Centre(Node* n) { return n->GetComponent<RectTransform>()->WorldRect().center(); }
  Node* Step(Node* from, Vec2 dir) { return EventSystem::FindNavigationTarget(root, Centre(from), dir, from); }
  void TearDown() override {
    EventSystem::SetSelected(nullptr);
    UITest::TearDown();
  }
};

TEST_F(UIFocusTest, AStepReachesTheNearestControlAheadAndPassesOverThoseThatCannotTakeIt) {
  // A row of three, one below the middle, one far off to the upper right.
  Button* a = MakeButton("a", Vec2(-300, 0));
  Button* b = MakeButton("b", Vec2(0, 0));
  Button* c = MakeButton("c", Vec2(300, 0));
  Button* d = MakeButton("d", Vec2(0, -200));
  Button* far = MakeButton("far", Vec2(560, 300));
  UI::UpdateLayout();
  EXPECT_EQ(Step(a->node(), Vec2(1, 0)), b->node());
  EXPECT_EQ(Step(b->node(), Vec2(1, 0)), c->node());
  EXPECT_EQ(Step(c->node(), Vec2(-1, 0)), b->node());
  EXPECT_EQ(Step(b->node(), Vec2(0, -1)), d->node());
  EXPECT_EQ(Step(a->node(), Vec2(-1, 0)), nullptr) << "nothing ahead: the focus stays";
  // far is 260 to the right and 300 up from c, about 41 degrees off the straight line, and still
  // counts as up.
  EXPECT_EQ(Step(c->node(), Vec2(0, 1)), far->node()) << "up and to the side, within the cone";
  EXPECT_EQ(Step(d->node(), Vec2(0, 1)), b->node());
  // Locked, switched off, or outside the mask above it: passed over.
  b->SetInteractable(false);
  // d is nearer to a in a straight line, 300 across and 200 down or about 361 against 600 for c,
  // yet c is expected: being off to the side counts against a control.
  EXPECT_EQ(Step(a->node(), Vec2(1, 0)), c->node());
  b->SetInteractable(true);
  b->node()->SetActive(false);
  EXPECT_EQ(Step(a->node(), Vec2(1, 0)), c->node());
  b->node()->SetActive(true);
  RectTransform* window = MakeRect("window", nullptr, uitest::Box{Vec2(0.5f), Vec2(0.5f), Vec2(0, 0), Vec2(200, 200)});
  window->node()->AddComponent<RectMask>();
  Button* inside = MakeButton("inside", Vec2(0, 60), window->node());
  Button* clipped = MakeButton("clipped", Vec2(400, 60), window->node());
  UI::UpdateLayout();
  EXPECT_TRUE(EventSystem::CanFocus(root, inside->node()));
  // The window shows x 540..740 and clipped is centred at x 1040, so the mask hides all of it.
  EXPECT_FALSE(EventSystem::CanFocus(root, clipped->node()));
  EXPECT_FALSE(EventSystem::CanFocus(window->node(), a->node())) << "only controls of the given view";
  // With no direction: the nearest one.
  EXPECT_EQ(EventSystem::FindNavigationTarget(root, Vec2(930, 350), Vec2(0)), c->node());
}

TEST_F(UIFocusTest, EnterPressesTheFocusedButtonOrFlipsTheFocusedToggle) {
  Button* button = MakeButton("button", Vec2(0, 0));
  int pressed = 0;
  button->onClick.AddListener([&] { ++pressed; });
  Image* img = MakeImage("toggle", nullptr, Vec2(200, 0), Vec2(80, 80));
  Toggle* toggle = img->node()->AddComponent<Toggle>();
  UI::UpdateLayout();
  EXPECT_FALSE(EventSystem::Submit()) << "no focus, nothing pressed";
  EventSystem::SetSelected(button->node());
  EXPECT_TRUE(button->isSelected());
  EXPECT_EQ(img->tint(), toggle->normalColor);
  EXPECT_TRUE(EventSystem::Submit());
  EXPECT_EQ(pressed, 1);
  EventSystem::SetSelected(toggle->node());
  EXPECT_FALSE(button->isSelected());
  // No frame runs between SetSelected and this check, so the tint must change at once.
  EXPECT_EQ(img->tint(), toggle->selectedColor) << "the focused control is tinted";
  EXPECT_TRUE(EventSystem::Submit());
  EXPECT_TRUE(toggle->isOn());
  button->SetInteractable(false);
  EventSystem::SetSelected(button->node());
  EXPECT_FALSE(EventSystem::Submit()) << "a locked button takes no press";
  EXPECT_EQ(pressed, 1);
}

}  // namespace
