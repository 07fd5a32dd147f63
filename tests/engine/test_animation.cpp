// The looping spin-and-bob of pickups and signs: it follows the game clock and leaves the node
// untouched while the clock stands still.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/Math.h"
#include "engine/Node.h"
#include "engine/Time.h"
#include "engine/anim/Animator.h"

using namespace engine;

TEST(AnimationTest, SpinsAndBobsOnGameTimeAndHoldsStillWhenTheClockStops) {
  Engine::ResetForTests();
  Node* coin = Node::Create("Coin");
  coin->SetLocalPosition(Vec3(1, 0.5f, 2));
  auto* a = coin->AddComponent<Animation>();
  a->spin = Vec3(0, 90, 0);
  a->bobHeight = 0.25f;
  a->bobPeriod = 2;
  Engine::RunFrames(30);  // half a second: it starts and takes its first step in the first frame
  EXPECT_NEAR(QuatToEuler(coin->localRotation()).y, 45, 0.5f);
  EXPECT_NEAR(coin->localPosition().y, 0.5f + 0.25f * std::sin(glm::pi<float>() / 2), 1e-3f);

  Time::timeScale = 0;
  Engine::RunFrames(1);
  const auto version = coin->transformVersion();
  Engine::RunFrames(10);
  EXPECT_EQ(coin->transformVersion(), version) << "a stopped clock must not touch the pose";
  Time::timeScale = 1;
  Engine::RunFrames(30);
  EXPECT_NEAR(QuatToEuler(coin->localRotation()).y, 90, 0.5f) << "it goes on from where it stopped";

  Node* still = Node::Create("Sign");
  still->AddComponent<Animation>();
  Engine::RunFrames(1);
  const auto stillVersion = still->transformVersion();
  Engine::RunFrames(5);
  EXPECT_EQ(still->transformVersion(), stillVersion) << "no spin and no bob: nothing to set";
  Engine::ResetForTests();
}
