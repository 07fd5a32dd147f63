// GridLayout: cell positions for the start corners and alignments, and when it lays out again.
#include <gtest/gtest.h>

#include "engine/ui/GridLayout.h"
#include "tests/engine/test_ui_fixture.h"

using namespace engine;
using uitest::Box;

namespace {

class GridTest : public uitest::UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    // 400 x 300 at the canvas centre: world rect (440, 210) .. (840, 510).
    RectTransform* rt = MakeRect("grd", nullptr, Box{{.5f, .5f}, {.5f, .5f}, {0, 0}, {400, 300}});
    grid = rt->node()->AddComponent<GridLayout>();
    grid->cellSize = Vec2(100, 50);
    grid->spacing = Vec2(10, 5);
    grid->padding.left = 5;
    grid->padding.top = 7;
    for (int i = 0; i < 5; ++i) cells.push_back(MakeRect(std::string("c").append(std::to_string(i)), rt->node(), Box{}));
    UI::UpdateLayout();
  }
  Vec2 At(int i) { return cells[static_cast<size_t>(i)]->WorldRect().min(); }
  GridLayout* grid = nullptr;
  std::vector<RectTransform*> cells;
};

TEST_F(GridTest, CellsFollowTheStartCornerAndTheChildAlignment) {
  struct Case {
    const char* what;
    GridLayout::Corner corner;
    TextAnchor align;
    Vec2 expected[5];
  };
  const Case cases[] = {
      {"upper left", GridLayout::Corner::UpperLeft, TextAnchor::UpperLeft,
       {{445, 453}, {555, 453}, {665, 453}, {445, 398}, {555, 398}}},
      {"upper left, middle left", GridLayout::Corner::UpperLeft, TextAnchor::MiddleLeft,
       {{445, 359}, {555, 359}, {665, 359}, {445, 304}, {555, 304}}},
      {"upper right, middle right", GridLayout::Corner::UpperRight, TextAnchor::MiddleRight,
       {{740, 359}, {630, 359}, {520, 359}, {740, 304}, {630, 304}}},
      {"lower left", GridLayout::Corner::LowerLeft, TextAnchor::UpperLeft,
       {{445, 398}, {555, 398}, {665, 398}, {445, 453}, {555, 453}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    grid->startCorner = c.corner;
    grid->childAlignment = c.align;
    UI::UpdateLayout();
    for (int i = 0; i < 5; ++i) {
      EXPECT_NEAR(At(i).x, c.expected[i].x, 1e-3f) << "cell " << i;
      EXPECT_NEAR(At(i).y, c.expected[i].y, 1e-3f) << "cell " << i;
      EXPECT_EQ(cells[static_cast<size_t>(i)]->size(), Vec2(100, 50));
    }
  }
}

TEST_F(GridTest, ConstraintsFixTheColumnsOrRows) {
  grid->constraint = GridLayout::Constraint::FixedColumnCount;
  grid->constraintCount = 2;
  UI::UpdateLayout();
  EXPECT_EQ(At(2), Vec2(445, 398));
  EXPECT_EQ(At(4), Vec2(445, 343));
  grid->constraint = GridLayout::Constraint::FixedRowCount;
  grid->startAxis = GridLayout::Axis::Vertical;
  UI::UpdateLayout();
  EXPECT_EQ(At(1), Vec2(445, 398));  // down the first column, then the next
  EXPECT_EQ(At(2), Vec2(555, 453));
}

TEST_F(GridTest, LaysOutAgainOnlyWhenSomethingChanged) {
  const int before = grid->layoutCount();
  Engine::RunFrames(3);
  EXPECT_EQ(grid->layoutCount(), before);

  // A cell moved by code stays until the grid is switched off and on again.
  cells[0]->SetAnchoredPosition(Vec2(0, -200));
  UI::UpdateLayout();
  EXPECT_NE(At(0), Vec2(445, 453));
  grid->SetEnabled(false);
  grid->SetEnabled(true);
  EXPECT_EQ(At(0), Vec2(445, 453));

  // A setting, a child switched off, a new child, a new size: each lays out again.
  grid->padding.left = -20;  // the result screen scrolls its road this way
  UI::UpdateLayout();
  EXPECT_EQ(At(0), Vec2(420, 453));
  cells[0]->node()->SetActive(false);
  UI::UpdateLayout();
  EXPECT_EQ(At(1), Vec2(420, 453));
  RectTransform* extra = MakeRect("c5", grid->node(), Box{});
  UI::UpdateLayout();
  EXPECT_EQ(extra->WorldRect().min(), Vec2(530, 398));
  grid->node()->GetComponent<RectTransform>()->SetSizeDelta(Vec2(250, 300));  // two columns fit now
  UI::UpdateLayout();
  EXPECT_EQ(extra->WorldRect().min(), Vec2(495, 343));
}

}  // namespace
