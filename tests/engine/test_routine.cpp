// Frame-stepped routines: each kind of wait, nesting, and ending with the node.
#include <gtest/gtest.h>

#include <vector>

#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/Routine.h"
#include "engine/Time.h"

using namespace engine;

namespace {
class RoutineTest : public ::testing::Test {
 protected:
  // A reset before each test also brings the frame count back to 0, which the expected frame lists
  // start from.
  void SetUp() override { Engine::ResetForTests(); }
};

// Notes the frame at the start and again after each of three waits, so a routine that finishes
// leaves four entries and one stuck in its first wait leaves one. The vector must outlive the
// routine, which keeps only a pointer.
Routine Record(std::vector<std::int64_t>* frames, int waitKind, float t) {
  frames->push_back(Time::frameCount);
  for (int i = 0; i < 3; ++i) {
    if (waitKind == 0) co_await NextFrame{};
    if (waitKind == 1) co_await WaitSeconds{t};
    if (waitKind == 2) co_await WaitRealSeconds{t};
    frames->push_back(Time::frameCount);
  }
}

Routine Inner(std::vector<int>* log) {
  log->push_back(1);
  co_await NextFrame{};
  log->push_back(2);
}
Routine Outer(std::vector<int>* log) {
  log->push_back(0);
  // Outer stays suspended here until Inner has returned, not merely until its first wait, so 2 is
  // logged before 3.
  co_await Inner(log);
  log->push_back(3);
  co_await EndOfFrame{};
  log->push_back(4);
}
}  // namespace

TEST_F(RoutineTest, WaitsResumeOnTheRightFrames) {
  struct Case {
    int kind;
    float t;
    float timeScale;
    std::vector<std::int64_t> frames;
  };
  // At 60 frames per second, 0.25 s is 15 frames; at half speed game time needs 30 frames for it.
  const Case cases[] = {
      {0, 0, 1, {0, 1, 2, 3}},
      {1, 0.25f, 1, {0, 15, 30, 45}},  // 0.25 s of game time is exactly 15 frames
      {1, 0.25f, 0.5f, {0, 30, 60, 90}},
      {2, 0.25f, 0, {0, 15, 30, 45}},  // real time ignores the time scale
      {1, 0.25f, 0, {0}},              // game time stands still
  };
  for (const auto& c : cases) {
    Engine::ResetForTests();
    Time::timeScale = c.timeScale;
    std::vector<std::int64_t> frames;
    Node* n = Node::Create("n");
    Routines::Start(n, Record(&frames, c.kind, c.t));
    // Long enough for the slowest case, which ends on frame 90.
    Engine::RunFrames(100);
    EXPECT_EQ(frames, c.frames) << "kind " << c.kind << " scale " << c.timeScale;
  }
}

TEST_F(RoutineTest, NestedRoutineRunsToItsEndBeforeTheCaller) {
  std::vector<int> log;
  Node* n = Node::Create("n");
  Routines::Start(n, Outer(&log));
  EXPECT_EQ(log, (std::vector<int>{0, 1})) << "a routine runs at once up to its first wait";
  Engine::Frame();
  EXPECT_EQ(log, (std::vector<int>{0, 1, 2, 3, 4})) << "end-of-frame waits resume in the same frame";
}

TEST_F(RoutineTest, RoutineEndsWithItsNodeAndWhenSwitchedOff) {
  std::vector<std::int64_t> a, b;
  Node* n1 = Node::Create("n1");
  Node* n2 = Node::Create("n2");
  const RoutineId id1 = Routines::Start(n1, Record(&a, 0, 0));
  const RoutineId id2 = Routines::Start(n2, Record(&b, 0, 0));
  // Both routines have logged once inside Start and now wait for the next frame, so a second entry
  // would mean that one outlived its node or ran on while switched off.
  Node::DestroyImmediate(n1);
  n2->SetActive(false);
  Engine::RunFrames(5);
  EXPECT_EQ(a.size(), 1u);
  EXPECT_EQ(b.size(), 1u);
  EXPECT_FALSE(Routines::IsRunning(id1));
  EXPECT_FALSE(Routines::IsRunning(id2));
  // The id 0 means that nothing was started.
  EXPECT_EQ(Routines::Start(n2, Record(&b, 0, 0)), 0u) << "an inactive node cannot start a routine";
}
