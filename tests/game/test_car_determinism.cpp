// The same drive gives the same trajectory, bit for bit: a scripted drive through the real controls
// among moving and knockable obstacles, run twice from a fresh world, hashed over every step.
#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "game/vehicle/MovingObstacles.h"
#include "tests/game/test_car_fixture.h"

using namespace cartest;

namespace {

// Plays one scripted drive twice and compares the runs byte by byte. Drive rebuilds the world
// through TearDown and SetUp, so no state carries over, and changes the controls only after fixed
// numbers of steps, so both runs get the same input. Result holds plain copies because a run's
// nodes are gone once the next begins. The crash count sits in a member that each Drive
// overwrites, so it must be saved between runs.
class DeterminismTest : public CarWorld {
 protected:
  struct Result {
    std::uint64_t hash = 1469598103934665603ull;
    Vec3 position{0};
    Quat rotation{1, 0, 0, 0};
    Vec3 velocity{0};
  };
  // Works on raw bytes, so a difference in the last bit of a float counts, and so does the order
  // of the calls.
  static void Mix(std::uint64_t& h, const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  }
  Result Drive() {
    TearDown();
    SetUp();
    game::PlayerController* car = MakeCar(Vec3(0, 0, -20));
    Controls c = MakeControls(car);
    for (int i = 0; i < 5; ++i) {
      // Five cones in a row at x = -3 to 3, 22 ahead of the car's start at z = -20.
      Node* cone = Instantiate("Prefabs/Ingame/Object/Cone", Category("Object"));
      cone->SetPosition(Vec3(-3 + 1.5f * static_cast<float>(i), 0, 2));
    }
    Node* patrol = Instantiate("Prefabs/Ingame/Object/PatrolCar", Category("Object"));
    patrol->SetPosition(Vec3(12, 0, -12));
    auto* p = patrol->GetComponent<game::PatrolCarObject>();
    p->_moveVelo = 2;
    p->_distance = 10;
    // (frames, action) in order: every control, a crash into the cones, the patrol car nearby.
    const std::vector<std::pair<int, std::function<void()>>> script = {
        {0, [&] { c.pedals->Press(1); }},          {150, [&] { c.wheel->Hold(200); }},
        {120, [&] { c.wheel->Hold(-540); }},       {150, [&] { c.wheel->Release(); }},
        {60, [&] { c.pedals->Press(0); }},         {120, [&] { c.pedals->Press(2); }},
        {60, [&] { c.lever->SetCursor(2); }},      {0, [&] { c.pedals->Press(1); }},
        {150, [&] { c.wheel->Hold(540); }},        {120, [&] { c.lever->SetCursor(0); }},
        {200, [&] { c.pedals->Press(2); }},        {60, [&] { c.lever->SetCursor(3); }},
        {100, [] {}},
    };
    Result r;
    // The frames run before their action: a 0 acts at once, and the last entry only lets 100 more
    // steps pass.
    for (const auto& [frames, action] : script) {
      for (int i = 0; i < frames; ++i) {
        Steps(1);
        const Vec3 pos = car->node()->position();
        const Quat rot = car->node()->rotation();
        Mix(r.hash, &pos, sizeof pos);
        Mix(r.hash, &rot, sizeof rot);
        const Vec3 pp = patrol->position();
        Mix(r.hash, &pp, sizeof pp);
      }
      action();
    }
    r.position = car->node()->position();
    r.rotation = car->node()->rotation();
    r.velocity = car->body()->velocity();
    crashes = view->crashes.size();
    return r;
  }
  size_t crashes = 0;
};

TEST_F(DeterminismTest, TheSameDriveTwiceEndsInTheSamePoseBitForBit) {
  const Result a = Drive();
  const size_t crashesA = crashes;
  const Result b = Drive();
  EXPECT_GE(crashesA, 1u) << "the drive meets the cones";
  EXPECT_EQ(crashes, crashesA);
  // Catches runs that part midway and still end in the same pose.
  EXPECT_EQ(a.hash, b.hash) << "every step of the trajectory";
  EXPECT_EQ(std::memcmp(&a.position, &b.position, sizeof a.position), 0);
  EXPECT_EQ(std::memcmp(&a.rotation, &b.rotation, sizeof a.rotation), 0);
  // Velocity is not in the hash, so this is its only check.
  EXPECT_EQ(std::memcmp(&a.velocity, &b.velocity, sizeof a.velocity), 0);
  // Two cars that never moved would match as well.
  EXPECT_GT(glm::length(a.position - Vec3(0, 0, -20)), 5) << "it went somewhere";
}

}  // namespace
