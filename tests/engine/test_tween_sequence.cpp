// Sequences: placement of steps, callbacks on the right frames, chaining of start values,
// restart and yoyo loops, nesting, killing from inside, and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Time.h"
#include "engine/tween/Tween.h"

#include "tests/engine/test_tween_fixture.h"

using namespace engine;

namespace {
using Events = std::vector<std::pair<std::string, std::int64_t>>;

// Builds sequences out of float tweens, node tweens, intervals and callbacks, advances them, and
// compares the values and the log of fired callbacks with hand-computed ones. Note supplies
// callbacks that append a name and the current frame to the shared event list, so one comparison
// checks both order and timing. Value supplies linear tweens whose result can be worked out from
// the elapsed time. Most tests step whole frames, 60 to the second; some call the manager's update
// directly to cover many seconds at once, which leaves the frame count at 0.
class SequenceTest : public TweenFixture {
 protected:
  // The frame is read when the callback fires, not when it is made. The name is captured by value
  // because the callback outlives this call.
  std::function<void()> Note(std::string name) {
    return [this, name] { events.emplace_back(name, Time::frameCount); };
  }
  // The tween writes through `v` on its updates, so the variable must live as long as the tween
  // can still be updated.
  static Tween Value(float* v, float from, float to, float duration) {
    return Tween::Float(from, to, duration, [v](float x) { *v = x; }).SetEase(Ease::Linear);
  }

  Events events;
};

TEST_F(SequenceTest, StepsAndCallbacksLandOnTheirFrames) {
  float a = 0, b = 0, c = 0;
  Sequence s = Sequence::Create();
  s.Append(Value(&a, 0, 1, 0.5f).OnComplete(Note("a done")))  // 0 .. 0.5
      .Join(Value(&b, 0, 1, 0.25f).OnComplete(Note("b done")))  // 0 .. 0.25
      .AppendInterval(0.25f)                                    // 0.5 .. 0.75
      .AppendCallback(Note("callback"))                         // 0.75
      .Insert(1.0f, Value(&c, 0, 1, 0.5f).OnStart(Note("c start")).OnComplete(Note("c done")))
      .InsertCallback(0.2f, Note("early"))
      .OnStart(Note("start"))
      .OnComplete(Note("done"));
  // The inserted step ends last, at 1.0 + 0.5 = 1.5. Join adds nothing, because its step runs
  // beside the 0.5 s one.
  EXPECT_NEAR(s.Duration(), 1.5f, 1e-6f);
  Engine::RunFrames(30);
  EXPECT_EQ(a, 1.0f);
  EXPECT_EQ(b, 1.0f);
  Engine::RunFrames(45);
  EXPECT_NEAR(c, 0.5f, 1e-4f);
  Engine::RunFrames(30);
  EXPECT_EQ(c, 1.0f);
  EXPECT_FALSE(s.IsActive());
  // Frames are times multiplied by 60: 0.2 s is frame 12 and 0.75 s is frame 45. On frame 90 the
  // last step reports its end before the sequence does.
  const Events expected = {{"start", 1},   {"early", 12},   {"b done", 15}, {"a done", 30},
                           {"callback", 45}, {"c start", 60}, {"c done", 90}, {"done", 90}};
  EXPECT_EQ(events, expected);
}

TEST_F(SequenceTest, StepsChainTheirStartValuesAndRestartLoopsRewind) {
  // A patrol: wait, move out, wait, move back; endless.
  Node* car = Node::Create("car");
  car->SetLocalPosition({1, 0, 0});
  int updates = 0;
  Sequence s = Sequence::Create();
  // One pass lasts 0.5 + 1 + 0.5 + 1 = 3 s, or 180 frames. The move back must take its start from
  // where the first move ended, x = 3, and not from x = 1 at build time, or it would end at -1.
  s.AppendInterval(0.5f)
      .Append(Tween::LocalMove(car, {2, 0, 0}, 1).SetRelative().SetEase(Ease::InOutSine))
      .AppendInterval(0.5f)
      .Append(Tween::LocalMove(car, {-2, 0, 0}, 1).SetRelative().SetEase(Ease::InOutSine))
      .SetLoops(-1)
      .OnUpdate([&] { ++updates; });
  // Frame 1800 is the end of ten whole passes, so x is back at 1; frame 1890 is 90 frames into the
  // next pass, where the move out has just ended at 3. A drift from pass to pass would show here.
  const std::pair<int, float> samples[] = {{30, 1}, {60, 2}, {90, 3}, {120, 3}, {150, 2}, {180, 1},
                                           {240, 2}, {1800, 1}, {1890, 3}};
  for (auto [frame, x] : samples) {
    Engine::RunFrames(frame - int(Time::frameCount));
    EXPECT_NEAR(car->localPosition().x, x, 1e-4f) << "frame " << frame;
  }
  EXPECT_EQ(updates, 1890);
  s.Pause();
  Engine::RunFrames(200);
  EXPECT_NEAR(car->localPosition().x, 3, 1e-4f);
  s.Play();
  // The pause held the pass at frame 90, so 60 more frames lead to its frame 150: 30 of waiting
  // and half of the move back.
  Engine::RunFrames(60);  // back in the wait and the way back
  EXPECT_NEAR(car->localPosition().x, 2, 1e-4f);
}

TEST_F(SequenceTest, StepsRunWhileTheirNodeIsInactive) {
  // A cart: roll, vanish, wait, reappear; back at the start on each restart.
  Node* cart = Node::Create("cart");
  Sequence s = Sequence::Create();
  s.Append(Tween::LocalMoveZ(cart, 4, 1).SetRelative().SetEase(Ease::InOutSine))
      .AppendCallback([cart] { cart->SetActive(false); })
      .AppendInterval(0.5f)
      .AppendCallback([cart] { cart->SetActive(true); })
      .SetLoops(-1);
  Engine::RunFrames(60);
  EXPECT_EQ(cart->localPosition().z, 4);
  EXPECT_FALSE(cart->activeSelf());
  Engine::RunFrames(29);
  EXPECT_FALSE(cart->activeSelf());
  // Frame 90 is both the last callback's time and the end of the 1.5 s pass. The callback has to
  // run before the rewind, or the cart would stay hidden.
  Engine::Frame();
  EXPECT_TRUE(cart->activeSelf());
  EXPECT_EQ(cart->localPosition().z, 0) << "the restart puts the cart back";
  Engine::RunFrames(30);
  EXPECT_NEAR(cart->localPosition().z, 2, 1e-4f);
}

TEST_F(SequenceTest, ZeroLengthStepsApplyAtOnceAndRelativeStepsStackUp) {
  // A star: up by 3 and faded out at once, then after a pause back down while fading in.
  Node* star = Node::Create("star");
  float alpha = 1;
  // The getter lets a fade read its start when its step begins. The second fade has to start from
  // the 0 left by the first; starting from the 1 at build time would take it to 2.
  auto fade = [&](float by, float duration) {
    return Tween::ToAlpha([&] { return alpha; }, [&](float a) { alpha = a; }, by, duration)
        .SetRelative()
        .SetEase(Ease::Linear);
  };
  Sequence s = Sequence::Create();
  s.Append(Tween::Scale(star, 3.0f, 0).SetRelative())
      .Join(fade(-1, 0))
      .AppendInterval(0.1f)
      .Append(fade(1, 0.5f))
      .Join(Tween::Scale(star, -3.0f, 0.25f).SetRelative().SetEase(Ease::Linear))
      .SetUpdate(true);
  Time::timeScale = 0;  // runs on real time
  Engine::Frame();
  EXPECT_EQ(star->localScale(), Vec3(4));
  EXPECT_EQ(alpha, 0);
  Engine::RunFrames(5);
  EXPECT_EQ(star->localScale(), Vec3(4));
  // At frame 21, 0.35 s, the 0.25 s scale step is over, while the 0.5 s fade beside it is only
  // halfway.
  Engine::RunFrames(15);  // 0.1 + 0.25
  EXPECT_EQ(star->localScale(), Vec3(1));
  EXPECT_NEAR(alpha, 0.5f, 1e-4f);
  Engine::RunFrames(15);
  EXPECT_EQ(alpha, 1.0f);
  EXPECT_FALSE(s.IsActive());
}

TEST_F(SequenceTest, YoyoPlaysBackwardsAndCrossesCallbacksBothWays) {
  float v = 0;
  Sequence s = Sequence::Create();
  s.Append(Value(&v, 0, 1, 1))
      .InsertCallback(0.5f, Note("half"))
      .SetLoops(2, LoopType::Yoyo)
      .OnStepComplete(Note("step"))
      .OnComplete(Note("done"));
  Engine::RunFrames(60);
  EXPECT_EQ(v, 1.0f);
  Engine::RunFrames(15);
  EXPECT_NEAR(v, 0.75f, 1e-4f);
  Engine::RunFrames(45);
  EXPECT_EQ(v, 0.0f);
  // The way back crosses the 0.5 s mark at 1.5 s, frame 90. On the last frame the step callback
  // comes before the completion callback.
  const Events expected = {{"half", 30}, {"step", 60}, {"half", 90}, {"step", 120}, {"done", 120}};
  EXPECT_EQ(events, expected);
}

TEST_F(SequenceTest, NestedSequenceWithItsOwnLoops) {
  // A search icon: a sideways swing with, at the same time, a bob played twice; endless.
  float x = 0, y = 0;
  // One bob takes 0.5 + 1 + 0.5 = 2 s, so two fill the 4 s of the swing exactly. At frame 150 the
  // swing is on its way back, x = 15, while the bob is 30 frames into its second pass, y = 5.
  Sequence bob = Sequence::Create();
  bob.Append(Value(&y, 0, 5, 0.5f)).Append(Value(&y, 5, -5, 1)).Append(Value(&y, -5, 0, 0.5f)).SetLoops(2);
  Sequence search = Sequence::Create();
  search.Append(Value(&x, 0, 20, 2)).Append(Value(&x, 20, 0, 2)).Insert(0, bob).SetLoops(-1);
  // With `false` the loops are left out, which gives the length of one pass of an endless
  // sequence.
  EXPECT_EQ(search.Duration(false), 4);
  const std::tuple<int, float, float> samples[] = {
      {30, 5, 5}, {90, 15, -5}, {120, 20, 0}, {150, 15, 5}, {240, 0, 0}, {270, 5, 5}, {330, 15, -5}};
  for (auto [frame, ex, ey] : samples) {
    Engine::RunFrames(frame - int(Time::frameCount));
    EXPECT_NEAR(x, ex, 1e-4f) << "frame " << frame;
    EXPECT_NEAR(y, ey, 1e-4f) << "frame " << frame;
  }
  EXPECT_EQ(search.CompletedLoops(), 1);
}

TEST_F(SequenceTest, OneLongUpdatePlaysEveryPassInOrder) {
  float v = 0;
  Sequence s = Sequence::Create();
  s.Append(Value(&v, 0, 1, 1)).InsertCallback(0.25f, Note("a")).InsertCallback(0.75f, Note("b")).SetLoops(3);
  s.OnComplete(Note("done"));
  // Ten seconds cover all three passes of one second. The callbacks of each pass must fire in
  // turn, not just those of the last, and the value stays at its end instead of rewinding.
  TweenManager::Update(10, 10);
  const Events expected = {{"a", 0}, {"b", 0}, {"a", 0}, {"b", 0}, {"a", 0}, {"b", 0}, {"done", 0}};
  EXPECT_EQ(events, expected);
  EXPECT_EQ(v, 1.0f);
}

TEST_F(SequenceTest, KillingFromInsideStopsTheRest) {
  float v = 0;
  Sequence s = Sequence::Create();
  s.AppendCallback(Note("first"))
      .Append(Value(&v, 0, 1, 0.5f))
      .AppendCallback([&] { s.Kill(); })
      .AppendCallback(Note("after kill"))
      .Append(Value(&v, 5, 6, 0.5f))
      .OnComplete(Note("done"))
      .OnKill(Note("killed"));
  TweenManager::Update(5, 5);  // one update covers everything after the kill
  // Kill runs OnKill but not OnComplete. The value of 1 checked below shows that the step before
  // the kill was finished and the later one, from 5 to 6, never wrote.
  const Events expected = {{"first", 0}, {"killed", 0}};
  EXPECT_EQ(events, expected);
  EXPECT_EQ(v, 1.0f);
  EXPECT_FALSE(s.IsActive());

  // Completing from inside runs the rest to the end, once.
  events.clear();
  Sequence c = Sequence::Create();
  // Complete is called at time 0 from within the running update. The interval is skipped, and the
  // remaining callbacks still fire on that same frame.
  c.AppendCallback([&] { c.Complete(); }).AppendInterval(1).AppendCallback(Note("end step")).OnComplete(Note("done"));
  Engine::Frame();
  const Events completed = {{"end step", 1}, {"done", 1}};
  EXPECT_EQ(events, completed);
}

TEST_F(SequenceTest, AStepOnADestroyedNodeEndsTheWholeSequenceSilently) {
  Node* a = Node::Create("a");
  Node* b = Node::Create("b");
  Sequence s = Sequence::Create();
  s.Append(Tween::LocalMoveX(a, 1, 0.5f))
      .AppendCallback([b] { Node::DestroyImmediate(b); })  // the next step's node dies mid-update
      .Append(Tween::LocalMoveX(b, 1, 0.5f))
      .AppendCallback(Note("after"))
      .OnComplete(Note("done"))
      .OnKill(Note("killed"));
  Engine::RunFrames(40);
  EXPECT_FALSE(s.IsActive());
  // Unlike Kill, losing a node doesn't even run OnKill. The first step's result stays, as the next
  // check shows.
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(a->localPosition().x, 1);

  // Destroyed between frames: caught before the update.
  Node* c = Node::Create("c");
  Sequence t = Sequence::Create();
  t.AppendInterval(1).Append(Tween::LocalMoveX(c, 1, 0.5f)).OnKill(Note("killed"));
  Engine::Frame();
  Node::DestroyImmediate(c);
  // The sequence is still in its interval and the move has not begun, yet the dead node of a later
  // step is enough to end it.
  Engine::Frame();
  EXPECT_FALSE(t.IsActive());
  EXPECT_TRUE(events.empty());
}

TEST_F(SequenceTest, NestedTweensAreDrivenByTheirSequence) {
  float v = 0;
  Tween inner = Value(&v, 0, 1, 1).SetDelay(0.5f).SetLoops(-1).SetUpdate(true);
  Sequence s = Sequence::Create();
  s.Append(inner);
  // Logged empties the log on each call, so every refusal is checked right after the call that
  // causes it.
  EXPECT_TRUE(Logged("endless loops inside a sequence play once"));
  EXPECT_EQ(s.Duration(), 1.5f) << "the step's delay shifts it";
  EXPECT_EQ(TweenManager::ActiveCount(), 1) << "the manager drives only the sequence";

  inner.Kill();
  EXPECT_TRUE(Logged("ends with its sequence"));
  inner.Pause();
  inner.SetLoops(3);
  EXPECT_TRUE(Logged("keeps the timing"));
  EXPECT_TRUE(inner.IsActive());

  Time::timeScale = 0;  // the step's own SetUpdate(true) does not count: the sequence runs on game time
  Engine::RunFrames(60);
  EXPECT_EQ(v, 0);
  Time::timeScale = 1;
  Engine::RunFrames(60);
  // One second of game time is 0.5 s of delay and half of the 1 s tween. It also shows that the
  // earlier Pause on the step held nothing back.
  EXPECT_NEAR(v, 0.5f, 1e-4f);
  s.Kill();
  EXPECT_FALSE(inner.IsActive());
}

TEST_F(SequenceTest, RefusedPlacements) {
  float v = 0;
  Sequence s = Sequence::Create();
  Tween t = Value(&v, 0, 1, 1);
  s.Append(t);
  Sequence other = Sequence::Create();
  other.Append(t);
  EXPECT_TRUE(Logged("a tween joins one sequence"));
  // A sequence can't be its own step either, as its length would depend on itself.
  other.Append(other);
  EXPECT_TRUE(Logged("a tween joins one sequence"));
  Tween running = Value(&v, 0, 1, 1);
  // This frame sets up two refusals below: `running` can't be placed once it plays by itself, and
  // `s` takes no more steps once started.
  Engine::Frame();  // `s` and `running` start
  Sequence third = Sequence::Create();
  third.Append(running);
  EXPECT_TRUE(Logged("a tween joins one sequence"));
  third.Append(Tween());
  EXPECT_TRUE(Logged("has ended or was never made"));
  s.AppendCallback(Note("late"));
  EXPECT_TRUE(Logged("before the sequence starts"));
  Sequence::Create().Insert(-1, Value(&v, 0, 1, 1));
  EXPECT_TRUE(Logged("bad time"));
  Sequence::Create().SetLoops(2, LoopType::Incremental);
  EXPECT_TRUE(Logged("act as restart"));
  // A length of 0 shows that neither refused step left anything behind in `third`.
  EXPECT_EQ(third.Duration(), 0);
  EXPECT_EQ(s.Duration(), 1);
}

}  // namespace
