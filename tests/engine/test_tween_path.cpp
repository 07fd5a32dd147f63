// Catmull-Rom paths: the curve formula, constant speed along uneven segments, and path moves
// with yoyo loops, relative and local waypoints.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/Time.h"
#include "engine/tween/Tween.h"

#include "tests/engine/test_tween_fixture.h"

using namespace engine;

namespace {
using PathTest = TweenFixture;

// Checks path tweens in two layers: first the CatmullRomPath curve by itself, through points,
// distances and length, then Tween::Path and Tween::LocalPath moving a node. The node tests step
// the engine frame by frame, and 60 frames make one second, so a duration times 60 gives the frame
// on which a pass ends.
float Distance(const Vec3& a, const Vec3& b) { return glm::distance(a, b); }

TEST(CatmullRom, CurveFormula) {
  const Vec3 p0(0, 0, 0), p1(1, 0, 0), p2(1, 1, 0), p3(0, 1, 0);
  EXPECT_EQ(CatmullRomPath::PointOnCurve(p0, p1, p2, p3, 0), p1);
  EXPECT_EQ(CatmullRomPath::PointOnCurve(p0, p1, p2, p3, 1), p2);
  // Halfway along, the points weigh -1, 9, 9 and -1 sixteenths: x is (9 + 9) / 16 = 1.125 and y is
  // (9 - 1) / 16 = 0.5. The outer points only bend the curve.
  const Vec3 mid = CatmullRomPath::PointOnCurve(p0, p1, p2, p3, 0.5f);
  EXPECT_NEAR(mid.x, 1.125f, 1e-6f);
  EXPECT_NEAR(mid.y, 0.5f, 1e-6f);
  // Evenly spaced points on a line give a straight, evenly paced curve.
  EXPECT_NEAR(CatmullRomPath::PointOnCurve({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, 0.25f).x, 1.25f, 1e-6f);
}

TEST(CatmullRom, ConstantSpeedAlongUnevenSegments) {
  // Segments from 2 to 30 units long, with sharp turns.
  const CatmullRomPath path({{0, 0, 0}, {2, 0, 0}, {2, 0, 10}, {-20, 0, 30}, {10, 5, 30}});
  EXPECT_EQ(path.PointAt(0), Vec3(0, 0, 0));
  EXPECT_EQ(path.PointAt(1), Vec3(10, 5, 30));
  const int steps = 400;
  std::vector<float> gaps;
  Vec3 previous = path.PointAt(0);
  for (int i = 1; i <= steps; ++i) {
    const Vec3 p = path.PointAt(float(i) / steps);
    gaps.push_back(Distance(previous, p));
    previous = p;
  }
  // PointAt takes a share of the length, not of the segment count. If each segment got the same
  // number of steps, the gaps on the longest would be about 15 times those on the shortest.
  const float expected = path.Length() / steps;
  for (size_t i = 0; i < gaps.size(); ++i)
    EXPECT_NEAR(gaps[i], expected, expected * 0.02f) << "step " << i;
  // The measured length agrees with a fine polyline along the curve.
  float fine = 0;
  for (size_t s = 0; s < path.SegmentCount(); ++s)
    for (int j = 0; j < 1000; ++j)
      fine += Distance(path.PointOnSegment(s, j / 1000.0f), path.PointOnSegment(s, (j + 1) / 1000.0f));
  EXPECT_NEAR(path.Length(), fine, fine * 0.002f);
}

TEST(CatmullRom, DegeneratePaths) {
  EXPECT_EQ(CatmullRomPath().PointAt(0.5f), Vec3(0));
  EXPECT_EQ(CatmullRomPath({{1, 2, 3}}).PointAt(0.5f), Vec3(1, 2, 3));
  // Two equal points make a path of zero length, so there is no length to divide by; the point
  // itself must come out, not NaN.
  EXPECT_EQ(CatmullRomPath({{1, 2, 3}, {1, 2, 3}}).PointAt(0.7f), Vec3(1, 2, 3));
  // Two points: a straight line walked evenly.
  const CatmullRomPath line({{0, 0, 0}, {0, 0, 8}});
  EXPECT_NEAR(line.PointAt(0.5f).z, 4, 0.05f);
  EXPECT_NEAR(line.Length(), 8, 1e-4f);
}

TEST_F(PathTest, PathMoveAtConstantSpeedFromTheCurrentPosition) {
  Node* n = Node::Create("target");
  n->SetPosition({0, 0, 0});
  const std::vector<Vec3> waypoints = {{6, 0, 0}, {6, 0, 20}, {0, 0, 24}};
  int updates = 0;
  Tween t = Tween::Path(n, waypoints, 4).SetEase(Ease::Linear).OnUpdate([&] { ++updates; });
  // The start is stored as well, so 240 frames give 240 gaps and the first frame's move is
  // measured too.
  std::vector<Vec3> positions{n->position()};
  for (int i = 0; i < 240; ++i) {
    Engine::Frame();
    positions.push_back(n->position());
  }
  EXPECT_EQ(updates, 240);
  EXPECT_FALSE(t.IsActive());
  EXPECT_EQ(positions.back(), Vec3(0, 0, 24));
  std::vector<float> gaps;
  for (size_t i = 1; i < positions.size(); ++i) gaps.push_back(Distance(positions[i - 1], positions[i]));
  const auto [lo, hi] = std::minmax_element(gaps.begin(), gaps.end());
  EXPECT_LT(*hi / *lo, 1.02f) << "equal distances in equal times";
  // Each waypoint is passed on the way.
  for (const Vec3& w : waypoints) {
    // A waypoint may fall between two samples, so the nearest sample only has to be closer than
    // one step.
    float nearest = 1e9f;
    for (const Vec3& p : positions) nearest = std::min(nearest, Distance(p, w));
    EXPECT_LT(nearest, *hi);
  }
}

TEST_F(PathTest, PreviewPathRunsBackAndForthOnRealTime) {
  // One mission object: 5 s out, 5 s back, endlessly, while the game clock is stopped.
  Node* target = Node::Create("CameraTarget");
  target->SetPosition({0, 0, 0});
  Time::timeScale = 0;
  Tween::Path(target, {{10, 0, 0}}, 5).SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo).SetUpdate(true);
  Engine::RunFrames(150);
  EXPECT_NEAR(target->position().x, 5, 0.05f);
  Engine::RunFrames(150);
  EXPECT_EQ(target->position(), Vec3(10, 0, 0));
  Engine::RunFrames(300);
  EXPECT_EQ(target->position(), Vec3(0, 0, 0));
  // One second into the third pass, at 10 / 5 = 2 units per second, x is 2.
  Engine::RunFrames(60);
  EXPECT_NEAR(target->position().x, 2, 0.05f);
  Node::DestroyImmediate(target);
  Engine::Frame();
  EXPECT_EQ(TweenManager::ActiveCount(), 0) << "the path ends with its node";
}

TEST_F(PathTest, RelativeLocalPathUnderAMovedParent) {
  Node* parent = Node::Create("parent");
  parent->SetPosition({100, 0, 0});
  Node* n = Node::Create("n", parent);
  n->SetLocalPosition({1, 0, 0});
  // Both waypoints are offsets from the start (1, 0, 0), not from each other: they become (1, 0,
  // 2) and (3, 0, 2). The second pass is shifted by the first one's total move, (2, 0, 2).
  Tween::LocalPath(n, {{0, 0, 2}, {2, 0, 2}}, 1).SetRelative().SetLoops(2, LoopType::Incremental);
  Engine::RunFrames(60);
  EXPECT_EQ(n->localPosition(), Vec3(3, 0, 2));
  Engine::RunFrames(60);
  EXPECT_EQ(n->localPosition(), Vec3(5, 0, 4)) << "the second pass continues from the first one's end";
  EXPECT_NEAR(n->position().x, 105, 1e-4f);
}

}  // namespace
