// The stage list's motion rules on a list with no pages: the centre page (halves to the even
// neighbour), which pages overlap the window, inertia in and beyond the page range, the snap.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Time.h"
#include "game/ui/ScrollList.h"
#include "tests/engine/test_ui_fixture.h"

namespace {

using game::ScrollList;

class ScrollListTest : public uitest::UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    list = MakeRect("ScrollList", nullptr, uitest::Box{})->node()->AddComponent<ScrollList>();
    list->_indexCount = 30;
    list->_listLength = 936;
    list->_itemLength = kPage;
    engine::Time::deltaTime = 1.0f / 60;
  }
  static constexpr float kPage = 940;
  ScrollList* list = nullptr;
};

TEST_F(ScrollListTest, TheCentrePageRoundsHalvesToTheEvenPage) {
  const struct {
    float pages;
    int centre;
  } cases[] = {{0, 0}, {0.49f, 0}, {0.51f, 1}, {2.5f, 2}, {3.5f, 4}, {-0.5f, 0}, {-1.6f, -2}, {29.5f, 30}};
  for (const auto& c : cases) {
    list->_scrollPoint = c.pages * kPage;
    EXPECT_EQ(list->GetCenterIndex(), c.centre) << c.pages;
  }
}

TEST_F(ScrollListTest, OnlyPagesOverlappingTheWindowAreTaken) {
  auto pages = [&](float at) {
    list->_scrollPoint = at * kPage;
    std::vector<int> out;
    for (const auto& [k, p] : list->GetItemPosList()) out.push_back(k);
    return out;
  };
  EXPECT_EQ(pages(0), std::vector<int>{0}) << "a page at rest fills the window alone";
  EXPECT_EQ(pages(0.5f), (std::vector<int>{0, 1}));
  EXPECT_EQ(pages(29), std::vector<int>{29});
  EXPECT_TRUE(pages(31).empty()) << "nothing past the last page";
  EXPECT_TRUE(pages(-2).empty());
  list->_itemLength = 0;
  EXPECT_TRUE(pages(0).empty());
}

TEST_F(ScrollListTest, InertiaDecaysInRangeAndIsCutBeyondIt) {
  const struct {
    float at, delta, after;
  } cases[] = {
      {3, 200, 190},                    // a fling inside the pages loses 5 % a frame
      {3, -400, -380},
      {-2, -200, -10},                  // beyond the first page it loses 95 %
      {31, 300, 15},                    // and beyond the last
      {3, 50, 50 - 100.0f / 60},        // slow: 100 units a second less
      {3, -50, -50 + 100.0f / 60},
      {3, 8, 0},                        // crawling: stopped
  };
  for (const auto& c : cases) {
    list->_scrollPoint = c.at * kPage;
    list->_deltaPoint = c.delta;
    list->Update();
    EXPECT_NEAR(list->_deltaPoint, c.after, 1e-3) << c.at << " " << c.delta;
    EXPECT_NEAR(list->_scrollPoint, c.at * kPage + c.after, 1e-2) << "moved by the new speed";
  }
}

TEST_F(ScrollListTest, AtRestTheListSnapsHalfWayToTheNearestPageInRange) {
  list->_scrollPoint = 3.3f * kPage;
  list->Update();
  EXPECT_NEAR(list->_scrollPoint, 3.15f * kPage, 1e-2);
  for (int i = 0; i < 30; ++i) list->Update();
  EXPECT_NEAR(list->_scrollPoint, 3 * kPage, 1.0f);
  // Past the last page the snap brings it back to the last.
  list->_scrollPoint = 31 * kPage;
  for (int i = 0; i < 40; ++i) list->Update();
  EXPECT_NEAR(list->_scrollPoint, 29 * kPage, 1.0f);
  list->_scrollPoint = -1.2f * kPage;
  for (int i = 0; i < 40; ++i) list->Update();
  EXPECT_NEAR(list->_scrollPoint, 0, 1.0f);
}

TEST_F(ScrollListTest, AFingerDownAnywhereStopsTheList) {
  list->_scrollPoint = 5 * kPage;
  list->_deltaPoint = 300;
  engine::Input::PressFinger(0, engine::Vec2(10, 10));
  list->Update();
  EXPECT_EQ(list->_deltaPoint, 0);
  EXPECT_TRUE(list->_isClick);
  EXPECT_EQ(list->_scrollPoint, 5 * kPage);
  engine::Input::EndFrame();
  engine::Input::ReleaseFinger(0);
  list->Update();
  EXPECT_FALSE(list->_isClick);
  engine::Input::Reset();
}

}  // namespace
