// Tweens: eases, frame-exact timing, loops, delays, the game clock, control from handles and
// callbacks, node lifetime and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Routine.h"
#include "engine/Time.h"
#include "engine/tween/Tween.h"

#include "tests/engine/test_tween_fixture.h"

using namespace engine;

namespace {
// Drives tweens by running whole engine frames and checks values, callbacks and handles at chosen
// frame numbers. A frame advances the clock by a sixtieth of a second, so a one-second tween from
// 0 to 10 stands at 10 * n / 60 after n frames. Most timing tests use Linear, which reads and
// writes the shared `value`, so that must be set back before another tween starts from it. Tests
// that compare Time::frameCount with fixed numbers count from a fresh engine; those that loop over
// cases reset the engine and the tween manager for each case.
class TweenTest : public TweenFixture {
 protected:
  // A linear float tween 0 -> 10 over `duration`, written to `value`.
  Tween Linear(float duration = 1) {
    // The getter is read when the tween starts, not when it is made. Both lambdas hold `this`, so
    // the tween must not be advanced after the fixture is gone.
    return Tween::To([this] { return value; }, [this](float v) { value = v; }, 10, duration).SetEase(Ease::Linear);
  }

  float value = 0;
};

TEST(TweenEase, SamplePointsAndEnds) {
  struct Case {
    Ease ease;
    float t;
    float expected;
  };
  // The expected values follow from the curves: in-sine at 0.5 is 1 - cos(45 degrees) = 0.2929,
  // and in-out-quad at 0.25 is 2 * 0.25 * 0.25 = 0.125. In-bounce mirrors out-bounce, 1 - 0.765625
  // = 0.234375, and in-out-bounce at 0.25 is half of that.
  const Case cases[] = {
      {Ease::Linear, 0.3f, 0.3f},       {Ease::InSine, 0.5f, 0.29289322f},  {Ease::OutSine, 0.5f, 0.70710677f},
      {Ease::InOutSine, 0.25f, 0.14644661f}, {Ease::InOutSine, 0.5f, 0.5f}, {Ease::InQuad, 0.5f, 0.25f},
      {Ease::OutQuad, 0.5f, 0.75f},     {Ease::InOutQuad, 0.25f, 0.125f},  {Ease::InOutQuad, 0.75f, 0.875f},
      {Ease::OutBounce, 0.5f, 0.765625f}, {Ease::OutBounce, 0.2f, 0.3025f}, {Ease::OutBounce, 0.9f, 0.988125f},
      {Ease::InBounce, 0.5f, 0.234375f}, {Ease::InOutBounce, 0.25f, 0.1171875f},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(EaseValue(c.ease, c.t), c.expected, 1e-6f) << "ease " << int(c.ease) << " at " << c.t;
  // Walks the enum by number, so an ease placed after InOutBounce would not be covered until this
  // bound moves.
  for (int e = int(Ease::Linear); e <= int(Ease::InOutBounce); ++e) {
    EXPECT_NEAR(EaseValue(Ease(e), 0), 0, 1e-6f) << "ease " << e;
    EXPECT_NEAR(EaseValue(Ease(e), 1), 1, 1e-6f) << "ease " << e;
    EXPECT_NEAR(EaseValue(Ease(e), 7), 1, 1e-6f) << "t is clamped, ease " << e;
  }
}

TEST_F(TweenTest, OneSecondTweenEndsExactlyOnTheSixtiethFrame) {
  int starts = 0, updates = 0, completes = 0, kills = 0;
  Tween t = Linear()
                .OnStart([&] { ++starts; })
                .OnUpdate([&] { ++updates; })
                .OnComplete([&] { ++completes; })
                .OnKill([&] { ++kills; });
  Engine::RunFrames(30);
  EXPECT_NEAR(value, 5, 1e-5f);
  // Frame 59 must still be short of the end; summing sixtieths in floating point could otherwise
  // finish a frame early or late.
  Engine::RunFrames(29);
  EXPECT_LT(value, 10);
  EXPECT_TRUE(t.IsActive());
  Engine::Frame();
  EXPECT_EQ(value, 10.0f) << "the end value exactly, on frame 60";
  EXPECT_FALSE(t.IsActive());
  // Runs past the end to show that a finished tween makes no more callbacks. The 60 updates
  // include the one on the last frame.
  Engine::RunFrames(10);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(updates, 60);
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(kills, 1);
}

TEST_F(TweenTest, TweenStartedByARoutineTakesThatFramesDelta) {
  // The tween system runs after the routines in a frame, so a tween made by a routine in frame 1
  // ends 60 frames later counting frame 1, like one made between frames.
  std::int64_t doneFrame = 0;
  Node* n = Node::Create("n");
  // The coroutine reaches its captures through this lambda object, so the lambda is a named local
  // that lives until the frames have run; a temporary would be gone when the routine resumes.
  auto routine = [&]() -> Routine {
    co_await NextFrame{};
    Linear().OnComplete([&] { doneFrame = Time::frameCount; });
  };
  Routines::Start(n, routine());
  Engine::RunFrames(80);
  EXPECT_EQ(doneFrame, 60);
}

TEST_F(TweenTest, GameClockAndRealTime) {
  struct Case {
    float timeScale;
    bool unscaled;
    float after30Frames;
  };
  // At scale 0.5, 30 frames give 0.25 s of game time and so 2.5. The unscaled rows reach 5
  // whatever the scale.
  const Case cases[] = {{1, false, 5}, {0.5f, false, 2.5f}, {0, false, 0}, {0, true, 5}, {2, true, 5}};
  for (const auto& c : cases) {
    Engine::ResetForTests();
    // The last case's tween may still be half-way, and it would go on writing to the same `value`.
    TweenManager::Clear();
    value = 0;
    Time::timeScale = c.timeScale;
    Tween t = Linear().SetUpdate(c.unscaled);
    Engine::RunFrames(30);
    EXPECT_NEAR(value, c.after30Frames, 1e-4f) << "scale " << c.timeScale << " unscaled " << c.unscaled;
    if (c.timeScale == 0 && !c.unscaled) {
      Engine::RunFrames(300);
      EXPECT_EQ(value, 0) << "game time stands still";
      // A stopped clock is not a pause: the tween still counts as playing. No game time has
      // passed, so it then needs its full 60 frames.
      EXPECT_TRUE(t.IsPlaying());
      Time::timeScale = 1;
      Engine::RunFrames(60);
      EXPECT_EQ(value, 10.0f) << "and goes on when the clock runs again";
    }
  }
}

TEST_F(TweenTest, DelayPostponesTheStartAndTheReadingOfTheStartValue) {
  std::int64_t startFrame = 0, doneFrame = 0;
  Linear().SetDelay(0.5f).OnStart([&] { startFrame = Time::frameCount; }).OnComplete([&] {
    doneFrame = Time::frameCount;
  });
  Engine::RunFrames(10);
  value = 4;  // moved during the delay: the tween starts from here
  Engine::RunFrames(19);
  EXPECT_EQ(value, 4);
  EXPECT_EQ(startFrame, 0);
  // The delay ends on frame 30, where the start value 4 is read. Thirty frames later the tween is
  // half-way through the remaining 6, which gives 7, and it ends on frame 90.
  Engine::RunFrames(31);  // frame 60: half-way
  EXPECT_EQ(startFrame, 30);
  EXPECT_NEAR(value, 7, 1e-4f);
  Engine::RunFrames(40);
  EXPECT_EQ(doneFrame, 90);
  EXPECT_EQ(value, 10.0f);
}

TEST_F(TweenTest, LoopsRestartYoyoIncremental) {
  struct Case {
    int loops;
    LoopType type;
    Ease ease;
    std::vector<std::pair<int, float>> samples;  // frame, value
    int steps;
    std::int64_t doneFrame;
  };
  // A frame that falls on a loop's boundary shows the start of the next loop, so Restart reads 0
  // at frame 60 and 10 only at the very end. Incremental starts each loop where the last one
  // ended: 10 + 5 at frame 90. Out-quad at a quarter is 1 - 0.75 * 0.75 = 0.4375, hence 4.375.
  const Case cases[] = {
      {2, LoopType::Restart, Ease::Linear, {{30, 5}, {60, 0}, {90, 5}, {120, 10}}, 2, 120},
      {2, LoopType::Yoyo, Ease::Linear, {{30, 5}, {60, 10}, {90, 5}, {120, 0}}, 2, 120},
      // The way back plays the way out in reverse: out-quad arrives slowly, so leaves slowly.
      {2, LoopType::Yoyo, Ease::OutQuad, {{15, 4.375f}, {75, 9.375f}, {105, 4.375f}, {120, 0}}, 2, 120},
      {3, LoopType::Incremental, Ease::Linear, {{30, 5}, {60, 10}, {90, 15}, {150, 25}, {180, 30}}, 3, 180},
      {-1, LoopType::Yoyo, Ease::Linear, {{60, 10}, {120, 0}, {150, 5}, {600, 0}, {630, 5}}, 10, 0},
  };
  for (const auto& c : cases) {
    Engine::ResetForTests();
    TweenManager::Clear();
    value = 0;
    int steps = 0;
    std::int64_t done = 0;
    Tween t = Linear().SetEase(c.ease).SetLoops(c.loops, c.type).OnStepComplete([&] { ++steps; }).OnComplete([&] {
      done = Time::frameCount;
    });
    for (auto [frame, expected] : c.samples) {
      // Sample frames are absolute, so this runs only the difference, and the samples of a case
      // must be in rising order.
      Engine::RunFrames(frame - int(Time::frameCount));
      EXPECT_NEAR(value, expected, 1e-4f) << "loops " << c.loops << " type " << int(c.type) << " frame " << frame;
    }
    // Extra frames would reveal a step or an end reported twice. The endless case stands at frame
    // 635 here, after ten whole loops and with no end reported.
    Engine::RunFrames(5);
    EXPECT_EQ(steps, c.steps) << "loops " << c.loops << " type " << int(c.type);
    EXPECT_EQ(done, c.doneFrame) << "loops " << c.loops << " type " << int(c.type);
    EXPECT_EQ(t.IsActive(), c.loops < 0);
  }
}

TEST_F(TweenTest, RelativeEndIsAnOffsetFromTheStart) {
  Node* n = Node::Create("n");
  n->SetLocalPosition({1, 2, 3});
  // The end is an offset, so x and y stay put and z goes 3, 7, 11: each loop adds the same 4
  // again.
  Tween::LocalMove(n, {0, 0, 4}, 1).SetRelative().SetLoops(2, LoopType::Incremental);
  Engine::RunFrames(60);
  EXPECT_EQ(n->localPosition(), Vec3(1, 2, 7));
  Engine::RunFrames(60);
  EXPECT_EQ(n->localPosition(), Vec3(1, 2, 11));
  Tween::Scale(n, Vec3(3), 0).SetRelative();
  Engine::Frame();
  EXPECT_EQ(n->localScale(), Vec3(4)) << "a zero-length tween lands on its first update";
}

TEST_F(TweenTest, NodeShortcutsReachTheirEnds) {
  Node* parent = Node::Create("parent");
  parent->SetPosition({10, 0, 0});
  Node* n = Node::Create("n", parent);
  // The three moves run one after another by their delays, and each takes its start from where the
  // one before left the node. With the parent at x 10, local x 3 is world x 13.
  Tween::Move(n, {10, 5, 0}, 0.5f);
  Tween::LocalMoveX(n, 3, 0.5f).SetDelay(0.5f);
  Tween::MoveZ(n, -2, 0.5f).SetDelay(1);
  Engine::RunFrames(30);
  EXPECT_NEAR(glm::distance(n->position(), Vec3(10, 5, 0)), 0, 1e-5f);
  Engine::RunFrames(30);
  EXPECT_NEAR(glm::distance(n->localPosition(), Vec3(3, 5, 0)), 0, 1e-5f);
  Engine::RunFrames(30);
  EXPECT_NEAR(glm::distance(n->position(), Vec3(13, 5, -2)), 0, 1e-5f);
  Tween::Scale(n, 2.0f, 0.5f);
  Engine::RunFrames(30);
  EXPECT_EQ(n->localScale(), Vec3(2));
}

TEST_F(TweenTest, RotationModes) {
  Node* n = Node::Create("n");
  // Fast: the short way round, 0 to 350 about y passes 355.
  Tween::LocalRotate(n, {0, 350, 0}, 1).SetEase(Ease::Linear);
  Engine::RunFrames(30);
  // Half of the -10 degree short way is -5, read back as 355.
  EXPECT_NEAR(n->localEulerAngles().y, 355, 1e-2f);
  Engine::RunFrames(30);
  EXPECT_NEAR(n->localEulerAngles().y, 350, 1e-2f);

  // Beyond 360: the Euler value as given, two whole turns backwards.
  n->SetLocalRotation(Quat(1, 0, 0, 0));
  Tween::LocalRotate(n, {0, 0, -720}, 1, RotateMode::FastBeyond360).SetEase(Ease::Linear);
  Engine::RunFrames(20);  // a third: -240
  EXPECT_NEAR(n->localEulerAngles().z, 120, 1e-2f);
  Engine::RunFrames(40);
  // Whole turns may end on either sign of the quaternion, and both mean the same rotation, so only
  // the size of w is checked.
  EXPECT_NEAR(std::fabs(n->localRotation().w), 1, 1e-5f);

  // Local axis add, incremental: a tyre turning -180 a second without end.
  n->SetLocalRotation(Quat(1, 0, 0, 0));
  Tween::LocalRotate(n, {0, 0, -180}, 1, RotateMode::LocalAxisAdd)
      .SetEase(Ease::Linear)
      .SetLoops(-1, LoopType::Incremental);
  Engine::RunFrames(90);  // -270
  EXPECT_NEAR(n->localEulerAngles().z, 90, 1e-2f);
  // -450 plus two turns is 270, the form in which the angle is read back.
  Engine::RunFrames(60);  // -450
  EXPECT_NEAR(n->localEulerAngles().z, 270, 1e-2f);
  // This tween never ends by itself and would keep overwriting the rotation set next.
  TweenManager::KillTarget(n);

  // Local axis add turns about the node's own axis: a wheel turned about y rolls about its x.
  n->SetLocalRotation(EulerToQuat({0, 90, 0}));
  Tween::LocalRotate(n, {40, 0, 0}, 0.5f, RotateMode::LocalAxisAdd);
  Engine::RunFrames(30);
  // Multiplying on the right applies the 40 degrees about the node's own x axis, after its turn
  // about y.
  const Quat expected = EulerToQuat({0, 90, 0}) * EulerToQuat({40, 0, 0});
  EXPECT_NEAR(std::fabs(glm::dot(n->localRotation(), expected)), 1, 1e-5f);

  // World rotation under a turned parent.
  Node* parent = Node::Create("parent");
  parent->SetLocalEulerAngles({0, 45, 0});
  Node* child = Node::Create("child", parent);
  Tween::Rotate(child, {0, 90, 0}, 0.5f);
  Engine::RunFrames(30);
  // World 90 under a parent turned by 45 leaves 45 for the local angle.
  EXPECT_NEAR(child->eulerAngles().y, 90, 1e-2f);
  EXPECT_NEAR(child->localEulerAngles().y, 45, 1e-2f);
}

TEST_F(TweenTest, HandleControlAndQueries) {
  Tween t = Linear().SetLoops(2);
  // Without an argument the loops are included; `false` asks for a single loop. Elapsed works the
  // same way below: 1.5 s in all, 0.5 s into the second loop.
  EXPECT_EQ(t.Duration(), 2);
  EXPECT_EQ(t.Duration(false), 1);
  Engine::RunFrames(90);
  EXPECT_NEAR(t.Elapsed(), 1.5f, 1e-5f);
  EXPECT_NEAR(t.Elapsed(false), 0.5f, 1e-5f);
  EXPECT_EQ(t.CompletedLoops(), 1);
  t.Pause();
  EXPECT_TRUE(t.IsActive());
  EXPECT_FALSE(t.IsPlaying());
  Engine::RunFrames(100);
  EXPECT_NEAR(value, 5, 1e-4f);
  t.Play();
  Engine::RunFrames(15);
  // 0.75 of the second loop gives 7.5, so by default a loop runs forward again and does not turn
  // back.
  EXPECT_NEAR(value, 7.5f, 1e-4f);

  int completes = 0, kills = 0;
  t.OnComplete([&] { ++completes; }).OnKill([&] { ++kills; });
  t.Kill();
  EXPECT_FALSE(t.IsActive());
  EXPECT_EQ(completes, 0);
  EXPECT_EQ(kills, 1);
  t.Kill();
  t.Complete();
  t.SetEase(Ease::InQuad).Play();  // an ended handle ignores everything
  EXPECT_EQ(kills, 1);
  // An ended handle reports 0, not the time at which it was killed.
  EXPECT_EQ(t.Elapsed(), 0);

  value = 0;
  Tween u = Linear().OnComplete([&] { ++completes; });
  Engine::RunFrames(6);
  u.Kill(true);
  EXPECT_EQ(value, 10.0f) << "kill with complete jumps to the end";
  EXPECT_EQ(completes, 1);

  Tween endless = Linear().SetLoops(-1, LoopType::Yoyo);
  Engine::RunFrames(6);
  endless.Complete();
  EXPECT_TRUE(endless.IsActive()) << "endless loops have no end to jump to";
  EXPECT_FALSE(Tween() == endless);
  Tween copy = endless;
  EXPECT_TRUE(copy == endless);
  // Copies refer to the same tween, so ending it through one ends it for both. Kill works on an
  // endless tween even though Complete does not.
  copy.Kill(true);
  EXPECT_FALSE(endless.IsActive());
}

TEST_F(TweenTest, KillByTargetAndId) {
  Node* a = Node::Create("a");
  Node* b = Node::Create("b");
  int kills = 0;
  Tween::LocalMoveX(a, 5, 1).OnKill([&] { ++kills; });
  Tween::Scale(a, 2.0f, 1).OnKill([&] { ++kills; });
  Tween tb = Tween::LocalMoveX(b, 5, 1).SetId("slide");
  int marker = 0;
  // A target is just an address to match, so a plain int will do. The id is shared with the tween
  // on b to show that ids cut across targets.
  Tween free = Linear().SetTarget(&marker).SetId("slide");
  EXPECT_TRUE(TweenManager::IsTweening(a));
  EXPECT_EQ(TweenManager::ActiveCount(), 4);
  EXPECT_EQ(TweenManager::KillTarget(a), 2);
  EXPECT_EQ(kills, 2);
  EXPECT_FALSE(TweenManager::IsTweening(a));
  EXPECT_TRUE(TweenManager::IsTweening(&marker));
  TweenManager::PauseTarget(&marker);
  // With `true` only tweens that are playing count; a paused one is still found without it.
  EXPECT_FALSE(TweenManager::IsTweening(&marker, true));
  EXPECT_TRUE(TweenManager::IsTweening(&marker));
  TweenManager::PlayTarget(&marker);
  EXPECT_TRUE(free.IsPlaying());
  EXPECT_EQ(TweenManager::KillId("slide", true), 2);
  EXPECT_EQ(b->localPosition().x, 5) << "completed on the way out";
  EXPECT_EQ(value, 10.0f);
  EXPECT_EQ(TweenManager::ActiveCount(), 0);
  EXPECT_EQ(TweenManager::KillTarget(nullptr), 0);
}

TEST_F(TweenTest, TweenOnADestroyedNodeEndsSilently) {
  Node* n = Node::Create("n");
  int calls = 0;
  Tween t = Tween::LocalMoveX(n, 5, 1).OnUpdate([&] { ++calls; }).OnComplete([&] { ++calls; }).OnKill([&] {
    ++calls;
  });
  Engine::RunFrames(10);
  // The updates of the first ten frames have been counted, so the count starts again to catch only
  // calls made after the node is destroyed.
  calls = 0;
  // Kept as a bare address that is compared and never followed.
  const void* gone = n;
  Node::DestroyImmediate(n);
  // Asked before another frame runs, so the answer cannot depend on the next update having dropped
  // the tween.
  EXPECT_FALSE(TweenManager::IsTweening(gone)) << "not tweening once the node is gone";
  Engine::Frame();
  EXPECT_FALSE(t.IsActive());
  EXPECT_EQ(calls, 0) << "no callback reaches the dead node's world";
  EXPECT_EQ(TweenManager::KillTarget(gone), 0) << "killing by a dead node's address is harmless";

  // Deferred destruction: the node answers until the end of the frame, the tween dies after.
  Node* m = Node::Create("m");
  Tween tm = Tween::LocalMoveX(m, 5, 1);
  Node::Destroy(m);
  Engine::Frame();
  EXPECT_TRUE(tm.IsActive());
  Engine::Frame();
  EXPECT_FALSE(tm.IsActive());

  // A generic tween linked to a node by hand.
  Node* holder = Node::Create("holder");
  float v = 0;
  // A generic tween has no node of its own; the link ties its life to the holder. v staying 0
  // shows that the setter was not called even once.
  Tween linked = Tween::To([&] { return v; }, [&](float x) { v = x; }, 1, 1).SetLink(holder);
  Node::DestroyImmediate(holder);
  Engine::Frame();
  EXPECT_FALSE(linked.IsActive());
  EXPECT_EQ(v, 0);
}

TEST_F(TweenTest, NodeDestroyedByAnEarlierTweenInTheSameUpdate) {
  Node* victim = Node::Create("victim");
  bool victimUpdated = false;
  // The first tween's end destroys the node that the second tween moves, in the same update.
  Tween::DelayedCall(0.5f, [&] { Node::DestroyImmediate(victim); });
  // Made after the delayed call, so it is updated after it. In frame 30 the victim is already gone
  // when this tween's turn comes, and the flag would show an update that still went through.
  Tween second = Tween::LocalMoveX(victim, 3, 1).OnUpdate([&] {
    if (Time::frameCount >= 30) victimUpdated = true;
  });
  Engine::RunFrames(31);
  EXPECT_FALSE(victimUpdated);
  EXPECT_FALSE(second.IsActive());
}

TEST_F(TweenTest, CallbacksMayKillCompleteAndCreate) {
  // Killing itself from OnUpdate.
  int kills = 0, completes = 0;
  Tween self;
  // The handle is declared first because the callback captures it by reference. It is assigned
  // before a frame runs, so the callback finds the live tween.
  self = Linear().OnUpdate([&] {
    if (Time::frameCount == 10) self.Kill();
  });
  self.OnKill([&] { ++kills; }).OnComplete([&] { ++completes; });
  Engine::RunFrames(70);
  EXPECT_EQ(kills, 1);
  EXPECT_EQ(completes, 0);
  // Killed in frame 10, after that frame's value was written: 10 * 10 / 60.
  EXPECT_NEAR(value, 10.0f / 6, 1e-4f) << "frozen where it was killed";

  // Completing itself from OnUpdate ends at once, with one OnComplete.
  value = 0;
  completes = 0;
  Tween jump;
  jump = Linear().OnUpdate([&] { jump.Complete(); }).OnComplete([&] { ++completes; });
  Engine::Frame();
  EXPECT_EQ(value, 10.0f);
  EXPECT_EQ(completes, 1);
  EXPECT_FALSE(jump.IsActive());

  // OnComplete of the first kills the second before its turn in the same update, and starts a
  // third, which begins advancing at the next update.
  float second = 0, third = 0;
  std::int64_t thirdDone = 0;
  // Earlier parts of this test have already run frames, so the times below are measured from here.
  const std::int64_t base = Time::frameCount;
  Tween::DelayedCall(0.5f, [&] {
    // Comes before the third tween is made, which would otherwise be killed along with the rest.
    TweenManager::KillAll();
    Tween::To([&] { return third; }, [&](float v) { third = v; }, 1, 1).OnComplete([&] {
      thirdDone = Time::frameCount;
    });
  });
  Tween b = Tween::To([&] { return second; }, [&](float v) { second = v; }, 1, 1).SetEase(Ease::Linear);
  Engine::RunFrames(29);
  const float before = second;
  Engine::Frame();
  EXPECT_EQ(second, before) << "killed before it moved in the 30th frame";
  EXPECT_FALSE(b.IsActive());
  EXPECT_EQ(third, 0);
  Engine::RunFrames(70);
  // The third tween is made in frame 30 and first advances in frame 31, so its 60 frames end on
  // 90.
  EXPECT_EQ(thirdDone, base + 90);

  // Kill with complete from OnStart.
  value = 0;
  completes = 0;
  Tween early;
  early = Linear().OnStart([&] { early.Kill(true); }).OnComplete([&] { ++completes; });
  // One frame is enough: the tween is completed from its own start callback, before it has moved
  // by itself.
  Engine::Frame();
  EXPECT_EQ(value, 10.0f);
  EXPECT_EQ(completes, 1);
}

TEST_F(TweenTest, BadInputLogsAndDefaults) {
  float v = 0;
  // A call that cannot make a tween gives back an inactive handle and logs the reason, so callers
  // can go on chaining without a check.
  EXPECT_FALSE(Tween::Move(nullptr, Vec3(1), 1).IsActive());
  EXPECT_TRUE(Logged("Tween.Move: no node"));
  EXPECT_FALSE(Tween::Path(nullptr, {Vec3(1)}, 1).IsActive());
  EXPECT_TRUE(Logged("Tween.Path: no node"));
  EXPECT_FALSE(Tween::To(nullptr, [&](float x) { v = x; }, 1, 1).IsActive());
  EXPECT_TRUE(Logged("missing getter or setter"));
  EXPECT_FALSE(Tween::Float(0, NAN, 1, [&](float x) { v = x; }).IsActive());
  EXPECT_TRUE(Logged("not finite"));
  EXPECT_FALSE(Tween::DelayedCall(1, nullptr).IsActive());
  EXPECT_TRUE(Logged("no callback"));

  // Unlike a bad end value, a bad duration does not stop the tween from being made.
  Tween nan = Tween::Float(0, 3, NAN, [&](float x) { v = x; });
  EXPECT_TRUE(Logged("bad duration"));
  Engine::Frame();
  EXPECT_EQ(v, 3) << "a bad duration is 0: done at the first update";
  EXPECT_FALSE(nan.IsActive());

  Tween neg = Linear().SetDelay(-4);
  EXPECT_TRUE(Logged("bad delay"));
  // The refused delay counts as none, so the usual 60 frames are enough to finish.
  Engine::RunFrames(60);
  EXPECT_FALSE(neg.IsActive());

  // An endless zero-length tween cannot loop: it ends at once.
  Tween zero = Tween::Float(0, 2, 0, [&](float x) { v = x; }).SetLoops(-1, LoopType::Yoyo);
  Engine::Frame();
  EXPECT_FALSE(zero.IsActive());
  EXPECT_TRUE(Logged("zero-length"));

  // A tiny duration with endless loops does not stall the frame.
  int steps = 0;
  Tween tiny = Tween::Float(0, 1, 1e-5f, [&](float x) { v = x; }).SetLoops(-1).OnStepComplete([&] { ++steps; });
  Engine::Frame();
  EXPECT_TRUE(tiny.IsActive());
  // One frame holds about 1667 loops of 0.00001 s. The passes in a single update are capped, so
  // steps stay near a hundred, and the tween lives on for the next frame.
  EXPECT_LE(steps, 101);
  EXPECT_TRUE(Logged("too many passes"));
}

}  // namespace
