// Rectangle maths: anchors, pivot, offsets, the node's local position kept in step with the
// anchored position, canvas scaling to the screen, and template placement.
#include <gtest/gtest.h>

#include <limits>

#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/Template.h"
#include "engine/ui/GridLayout.h"
#include "engine/ui/Label.h"
#include "engine/ui/Selectable.h"
#include "tests/engine/test_ui_fixture.h"

using namespace engine;
using uitest::Box;

namespace {

// Compares rectangles with numbers worked out by hand on the 1280 x 720 canvas, whose centre is
// (640, 360) and whose units count from the bottom-left corner. Tests place rectangles through
// anchors and offsets, through the node's own position or from JSON templates, then read them back
// through the world rectangle, the anchored position or the node's local position. These views
// must agree whichever one was written. The layout pass is run where the screen size, the canvas
// reference or a node's parent or active state changes.
class RectTest : public uitest::UITest {};

void ExpectRect(const Rect& r, float x, float y, float w, float h) {
  EXPECT_NEAR(r.x, x, 1e-3f);
  EXPECT_NEAR(r.y, y, 1e-3f);
  EXPECT_NEAR(r.width, w, 1e-3f);
  EXPECT_NEAR(r.height, h, 1e-3f);
}

TEST_F(RectTest, AnchorsPivotAndSizeGiveTheWorldRectangle) {
  struct Case {
    const char* what;
    Box box;
    Rect world;
  };
  // With anchors apart, the size is added to the anchored span: the top band is 1280 - 100 = 1180
  // wide, and its pivot, the middle of its top edge, lies at (640, 715), so its bottom is at 635.
  // With anchors together the size is the rectangle's own: the last case has its pivot at (740,
  // 360), so it starts at 740 - 0.25 * 200 = 690 and 360 - 0.75 * 100 = 285.
  const Case cases[] = {
      {"centred", {{.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 50}, {.5f, .5f}}, {590, 335, 100, 50}},
      {"bottom-left corner", {{0, 0}, {0, 0}, {10, 20}, {100, 50}, {0, 0}}, {10, 20, 100, 50}},
      {"top-right corner", {{1, 1}, {1, 1}, {-10, -20}, {100, 50}, {1, 1}}, {1170, 650, 100, 50}},
      {"stretched with insets", {{0, 0}, {1, 1}, {0, 0}, {-40, -20}, {.5f, .5f}}, {20, 10, 1240, 700}},
      {"top band", {{0, 1}, {1, 1}, {0, -5}, {-100, 80}, {.5f, 1}}, {50, 635, 1180, 80}},
      {"off-centre pivot", {{.5f, .5f}, {.5f, .5f}, {100, 0}, {200, 100}, {.25f, .75f}}, {690, 285, 200, 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RectTransform* rt = MakeRect(c.what, nullptr, c.box);
    ExpectRect(rt->WorldRect(), c.world.x, c.world.y, c.world.width, c.world.height);
    // The node's own position is its pivot, relative to the canvas centre (the parent's pivot).
    const Vec2 pivotWorld(c.world.x + c.box.pivot.x * c.world.width, c.world.y + c.box.pivot.y * c.world.height);
    EXPECT_NEAR(rt->node()->localPosition().x, pivotWorld.x - 640, 1e-3f);
    EXPECT_NEAR(rt->node()->localPosition().y, pivotWorld.y - 360, 1e-3f);
  }
}

TEST_F(RectTest, OffsetsMoveTheCornersOfAStretchedRectangle) {
  RectTransform* rt = MakeRect("panel", nullptr, Box{{0, 0}, {1, 1}, {0, 0}, {0, 0}});
  // offsetMin is the lower-left corner seen from anchorMin, offsetMax the upper-right one seen
  // from anchorMax. So the corners become (20, 10) and (1280 - 30, 720 - 40) = (1250, 680), a size
  // of 1230 x 670.
  rt->SetOffsetMin(Vec2(20, 10));
  rt->SetOffsetMax(Vec2(-30, -40));
  ExpectRect(rt->WorldRect(), 20, 10, 1230, 670);
  EXPECT_EQ(rt->offsetMin(), Vec2(20, 10));
  EXPECT_EQ(rt->offsetMax(), Vec2(-30, -40));
  // Inset by 5 on every side, as a safe-area panel is.
  rt->SetOffsetMin(rt->offsetMin() + Vec2(5));
  rt->SetOffsetMax(rt->offsetMax() - Vec2(5));
  ExpectRect(rt->WorldRect(), 25, 15, 1220, 660);
}

TEST_F(RectTest, MovingTheNodeMovesTheAnchoredPosition) {
  RectTransform* rt = MakeRect("btn", nullptr, Box{{0, 0}, {0, 0}, {10, 20}, {100, 50}, {0, 0}});
  Node* n = rt->node();
  // The anchor is the bottom-left corner, 640 left of and 360 below the centre that local
  // positions count from, so (-600, -300) becomes (40, 60).
  n->SetLocalPosition(Vec3(-600, -300, 5));
  EXPECT_EQ(rt->anchoredPosition(), Vec2(40, 60));
  EXPECT_EQ(n->localPosition().z, 5.0f);
  n->SetPosition(Vec3(100, 100, 0));  // world = canvas units from the bottom-left corner
  EXPECT_EQ(rt->anchoredPosition(), Vec2(100, 100));
  ExpectRect(rt->WorldRect(), 100, 100, 100, 50);
}

TEST_F(RectTest, CanvasFollowsTheScreenByHeightAndAnchoredChildrenFollowTheEdges) {
  RectTransform* corner = MakeRect("corner", nullptr, Box{{1, 1}, {1, 1}, {-10, -20}, {100, 50}, {1, 1}});
  RectTransform* inner = MakeRect("inner", corner->node(), Box{{0, 0}, {1, 1}, {0, 0}, {-10, -10}});
  Screen::SetSize(2400, 1080);  // 20:9
  UI::UpdateLayout();
  // 1080 / 720 = 1.5, so the width is 2400 / 1.5 = 1600 units and the height stays 720. The
  // corner's left edge is then 1600 - 10 - 100 = 1490.
  EXPECT_NEAR(canvas->scaleFactor(), 1.5f, 1e-5f);
  EXPECT_NEAR(canvas->size().x, 1600, 1e-3f);
  EXPECT_NEAR(canvas->size().y, 720, 1e-3f);
  ExpectRect(corner->WorldRect(), 1490, 650, 100, 50);
  ExpectRect(inner->WorldRect(), 1495, 655, 90, 40);
  EXPECT_EQ(corner->anchoredPosition(), Vec2(-10, -20));
  // A reference widened to the screen's aspect (as the safe-area fitter does) keeps the units.
  canvas->referenceResolution = Vec2(1600, 720);
  UI::UpdateLayout();
  EXPECT_NEAR(canvas->size().x, 1600, 1e-3f);
}

// The layout pass skips the frames in which no rectangle changed; a tree moved under a parent of
// another size is laid out again at the next pass, with nothing read in between.
TEST_F(RectTest, LayoutPassSeesAReparentedTreeAfterQuietFrames) {
  RectTransform* big = MakeRect("big", nullptr, Box{{.5f, .5f}, {.5f, .5f}, {0, 0}, {400, 300}});
  RectTransform* small = MakeRect("small", nullptr, Box{{.5f, .5f}, {.5f, .5f}, {0, 0}, {200, 100}});
  RectTransform* panel = MakeRect("panel", big->node(), Box{{0, 0}, {1, 1}, {0, 0}, {0, 0}});
  RectTransform* pin = MakeRect("pin", panel->node(), Box{{1, 1}, {1, 1}, {0, 0}, {10, 10}});
  for (int i = 0; i < 3; ++i) UI::UpdateLayout();
  // The pin sits on the panel's top-right corner, half of 400 x 300 from its centre; under the
  // smaller parent that becomes half of 200 x 100.
  EXPECT_EQ(Vec2(pin->node()->localPosition()), Vec2(200, 150));
  panel->node()->SetParent(small->node(), false);
  UI::UpdateLayout();
  EXPECT_EQ(Vec2(pin->node()->localPosition()), Vec2(100, 50));
  // Switched off and on in between quiet frames: laid out as where it stands now.
  panel->node()->SetActive(false);
  UI::UpdateLayout();
  // Moved while inactive, with a pass on either side. The pass after reactivation must not reuse
  // the result for the smaller parent.
  panel->node()->SetParent(big->node(), false);
  UI::UpdateLayout();
  panel->node()->SetActive(true);
  UI::UpdateLayout();
  EXPECT_EQ(Vec2(pin->node()->localPosition()), Vec2(200, 150));
}

TEST_F(RectTest, RotatedAndScaledRectanglesAreHitInTheirOwnFrame) {
  RectTransform* rt = MakeRect("wheel", nullptr, Box{{.5f, .5f}, {.5f, .5f}, {0, 0}, {200, 20}});
  // The 200 x 20 bar now stands upright and covers x 630..650, y 260..460. The point at x 730
  // would be inside if the turn were ignored.
  rt->node()->SetLocalEulerAngles(Vec3(0, 0, 90));
  EXPECT_TRUE(rt->ContainsWorldPoint(Vec2(640, 450)));
  EXPECT_FALSE(rt->ContainsWorldPoint(Vec2(730, 360)));
  rt->node()->SetLocalEulerAngles(Vec3(0));
  // Twice as wide, so it covers x 440..840.
  rt->node()->SetLocalScale(Vec3(2, 1, 1));
  EXPECT_TRUE(rt->ContainsWorldPoint(Vec2(830, 360)));
  EXPECT_FALSE(rt->ContainsWorldPoint(Vec2(850, 360)));
}

TEST_F(RectTest, TemplatesPlaceByAnchoredPositionAndFallBackToPosition) {
  const Json byPosition = *ParseJson(
      R"({"name":"a","position":[30,40,0],"components":[{"class":"RectTransform","fields":{"sizeDelta":[10,10]}}]})");
  const Json both = *ParseJson(
      R"({"name":"b","position":[30,40,0],"components":[{"class":"RectTransform",
          "fields":{"anchorMin":[0,0],"anchorMax":[0,0],"anchoredPosition":[5,6],"sizeDelta":[10,10]}}]})");
  Node* a = InstantiateJson(byPosition, root, "test");
  Node* b = InstantiateJson(both, root, "test");
  ASSERT_TRUE(a && b);
  // This template's fields hold no anchoredPosition, so the node's position is used; in the other
  // template the field wins over the same position.
  EXPECT_EQ(a->GetComponent<RectTransform>()->anchoredPosition(), Vec2(30, 40));
  EXPECT_EQ(b->GetComponent<RectTransform>()->anchoredPosition(), Vec2(5, 6));
  // (5, 6) is the pivot in the middle of a 10 x 10 square, hence the corner at (0, 1).
  ExpectRect(b->GetComponent<RectTransform>()->WorldRect(), 0, 1, 10, 10);

  // A copy keeps the anchored layout under a parent of another size.
  RectTransform* small = MakeRect("small", nullptr, Box{{.5f, .5f}, {.5f, .5f}, {0, 0}, {200, 100}});
  Node* copy = Instantiate(b, small->node());
  ASSERT_TRUE(copy);
  ExpectRect(copy->GetComponent<RectTransform>()->WorldRect(), 540, 311, 10, 10);
}

TEST_F(RectTest, UiComponentsReadTheirTemplateFieldsAndCopiesKeepThem) {
  const Json tpl = *ParseJson(R"({"name":"pnl","components":[
    {"class":"RectTransform","fields":{"anchorMin":[0,0],"anchorMax":[1,1],"sizeDelta":[-20,-20]}},
    {"class":"CanvasGroup","fields":{"alpha":0.5,"interactable":false,"blocksRaycasts":true}},
    {"class":"GridLayout","fields":{"padding":{"left":3,"top":4},"cellSize":[60,40],"spacing":[2,2],
      "startCorner":1,"childAlignment":5,"constraint":1,"constraintCount":4}},
    {"class":"ToggleGroup","fields":{"allowSwitchOff":true}}],
   "children":[
    {"name":"btnYes","components":[{"class":"RectTransform","fields":{"sizeDelta":[120,50]}},
      {"class":"Image","fields":{"sprite":"","color":[1,0.5,0.5,1],"type":3,"fillMethod":0,"fillAmount":0.8,
        "fillOrigin":1,"border":[4,4,4,4],"material":"Materials/GrayScale"}},
      {"class":"Button","fields":{"interactable":false,"pressedColor":[0.5,0.5,0.5,1]}}]},
    {"name":"Toggle1","components":[{"class":"RectTransform"},{"class":"Image"},
      {"class":"Toggle","fields":{"isOn":true,"graphic":"Checkmark","group":".."}}],
     "children":[{"name":"Checkmark","components":[{"class":"RectTransform"},{"class":"Image"}]}]},
    {"name":"lblText","components":[{"class":"RectTransform"},
      {"class":"Label","fields":{"text":"Hello","fontSize":30,"bold":true,"alignment":4,"horizontalOverflow":1,
        "verticalOverflow":1,"lineSpacing":1.2,"color":[0,0,0,1],"raycastTarget":false}}]},
    {"name":"rawMirror","components":[{"class":"RectTransform"},{"class":"RawImage","fields":{"uvRect":[1,0,-1,1]}}]},
    {"name":"clip","components":[{"class":"RectTransform"},{"class":"RectMask"},{"class":"Canvas","fields":{"sortingOrder":2}}]}
  ]})");
  const size_t logBefore = engine::Log::All().size();
  Node* pnl = InstantiateJson(tpl, root, "test");
  ASSERT_TRUE(pnl);
  // Reading the template must add nothing to the log. The message is evaluated just on failure, so
  // back() is not called on an empty log when the sizes match.
  EXPECT_EQ(engine::Log::All().size(), logBefore) << engine::Log::All().back();
  auto* toggle = pnl->Find("Toggle1")->GetComponent<Toggle>();
  EXPECT_TRUE(toggle->isOn());
  // The group field ".." is a path from the toggle to its parent, where the ToggleGroup sits.
  EXPECT_EQ(toggle->GetGroup(), pnl->GetComponent<ToggleGroup>());
  EXPECT_FALSE(pnl->Find("btnYes")->GetComponent<Button>()->IsInteractable());
  EXPECT_EQ(pnl->GetComponent<GridLayout>()->padding.top, 4);
  EXPECT_EQ(pnl->Find("lblText")->GetComponent<Label>()->alignment, TextAnchor::MiddleCenter);

  Node* copy = Instantiate(pnl, root);
  ASSERT_TRUE(copy);
  const Json a = NodeToJson(*pnl, false), b = NodeToJson(*copy, false);
  // Both nodes are written back to JSON, so a written field that Instantiate failed to copy shows
  // up as a difference, in the children too.
  EXPECT_EQ(a["components"], b["components"]);
  EXPECT_EQ(a["children"], b["children"]);
}

TEST_F(RectTest, BadValuesAreIgnored) {
  RectTransform* rt = MakeRect("r", nullptr, Box{});
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // One value that is not finite rejects the whole call: the valid 1 beside it is not stored
  // either, and the size stays (100, 100).
  rt->SetSizeDelta(Vec2(nan, 1));
  rt->SetAnchoredPosition(Vec2(1, std::numeric_limits<float>::infinity()));
  rt->SetAnchors(Vec2(nan), Vec2(1));
  EXPECT_EQ(rt->sizeDelta(), Vec2(100));
  EXPECT_EQ(rt->anchoredPosition(), Vec2(0));
  EXPECT_EQ(rt->anchorMin(), Vec2(0.5f));
}

}  // namespace
