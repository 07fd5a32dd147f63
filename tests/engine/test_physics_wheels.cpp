// Wheel colliders on a car-like body: rest, drive, brake, steer, and a scripted drive that must
// come out bit for bit the same twice.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"

using namespace engine;

namespace {

// Each frame advances time by exactly one fixed step rather than by a measured time; 100 steps are
// two simulated seconds.
void Steps(int n) {
  for (int i = 0; i < n; ++i) Engine::Frame(Time::fixedDeltaTime);
}

// The position is the box's centre, and no Rigidbody is added, so the box stays put. A height of 1
// centred at y = -0.5 puts the top at y = 0.
Node* StaticBox(const std::string& name, const Vec3& pos, const Vec3& size) {
  Node* n = Node::Create(name);
  n->SetPosition(pos);
  n->AddComponent<BoxCollider>()->size = size;
  return n;
}

// A 1000 kg car: wheel mounts 0.45 above the body origin, 0.35 m wheels, 0.2 m of travel resting
// at half of it, so the body origin rests exactly on the ground (y = 0).
struct Car {
  Node* node = nullptr;
  Rigidbody* body = nullptr;
  WheelCollider* wheels[4] = {};  // front left, front right, rear left, rear right
  // kWheelBase must match the mounts in Make, 1.3 ahead and 1.3 behind: the steering test computes
  // its circle from it.
  static constexpr float kRadius = 0.35f, kWheelMass = 20, kMass = 1000, kWheelBase = 2.6f;

  static Car Make(const Vec3& pos, float yawDegrees = 0, const Vec3* centerOfMass = nullptr) {
    Car c;
    c.node = Node::Create("Car");
    c.node->SetPosition(pos);
    c.node->SetEulerAngles(Vec3(0, yawDegrees, 0));
    c.body = c.node->AddComponent<Rigidbody>();
    c.body->mass = kMass;
    c.body->drag = 0;
    c.body->angularDrag = 0.05f;
    if (centerOfMass) c.body->SetCenterOfMass(*centerOfMass);
    auto* chassis = c.node->AddComponent<BoxCollider>();
    // The box spans 0.45 to 1.15 above the body origin, so on flat ground the wheels alone carry
    // the car.
    chassis->center = Vec3(0, 0.8f, 0);
    chassis->size = Vec3(1.8f, 0.7f, 4.0f);
    const char* names[4] = {"Wheel_Front_L", "Wheel_Front_R", "Wheel_Rear_L", "Wheel_Rear_R"};
    const Vec3 mounts[4] = {{-0.8f, 0.45f, 1.3f}, {0.8f, 0.45f, 1.3f}, {-0.8f, 0.45f, -1.3f}, {0.8f, 0.45f, -1.3f}};
    for (int i = 0; i < 4; ++i) {
      Node* w = Node::Create(names[i], c.node);
      w->SetLocalPosition(mounts[i]);
      auto* wc = w->AddComponent<WheelCollider>();
      wc->radius = kRadius;
      wc->mass = kWheelMass;
      // Mount height 0.45 less radius 0.35 leaves the wheel hanging 0.1 below its mount; 0.2 of
      // travel less that 0.1 is a compression of 0.1.
      wc->suspensionDistance = 0.2f;
      c.wheels[i] = wc;
    }
    return c;
  }
  void Motor(float front, float rear) {
    wheels[0]->motorTorque = wheels[1]->motorTorque = front;
    wheels[2]->motorTorque = wheels[3]->motorTorque = rear;
  }
  void Brake(float t) {
    for (auto* w : wheels) w->brakeTorque = t;
  }
  void Steer(float degrees) { wheels[0]->steerAngle = wheels[1]->steerAngle = degrees; }
  // Signed: negative when rolling backwards, and blind to sideways sliding.
  float Speed() const { return glm::dot(body->velocity(), node->forward()); }
  float Yaw() const { return std::atan2(node->forward().x, node->forward().z); }  // radians, + to the right
};

class PhysicsWheelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::ResetForTests();
    // Throws away lines logged earlier, so a test that counts log lines sees just its own.
    engine::Log::Drain();
    StaticBox("Ground", Vec3(0, -0.5f, 0), Vec3(400, 1, 400));
  }
  void TearDown() override { Engine::ResetForTests(); }
};

// A solid disc, half m r squared: 0.5 * 20 * 0.35 * 0.35 = 1.225 kg m².
float WheelInertia() { return 0.5f * Car::kWheelMass * Car::kRadius * Car::kRadius; }

// ---- rest

struct RestCase {
  const char* name;
  bool explicitCentre;
  // Used only when explicitCentre is set; otherwise Make gets a null pointer and sets no centre.
  Vec3 centre;
};
// Without a printer gtest shows a parameter as its raw bytes, padding included, which no copy
// initialises: valgrind reports every read of them.
void PrintTo(const RestCase& c, std::ostream* os) {
  *os << c.name << " (" << (c.explicitCentre ? "centre given" : "centre from the chassis") << ")";
}

class PhysicsWheelRestTest : public PhysicsWheelTest, public ::testing::WithParamInterface<RestCase> {};

TEST_P(PhysicsWheelRestTest, RestsLevelWithoutSinkingOrBouncing) {
  const RestCase& rc = GetParam();
  // Starts 0.06 above the rest height, so the suspension has a drop to absorb in the 100 steps
  // before measuring begins.
  Car car = Car::Make(Vec3(3, 0.06f, -2), 40, rc.explicitCentre ? &rc.centre : nullptr);
  Steps(100);
  const Vec3 start = car.node->position();
  float lo = start.y, hi = start.y, tilt = 0, drift = 0;
  for (int i = 0; i < 150; ++i) {
    Steps(1);
    const Vec3 p = car.node->position();
    lo = std::min(lo, p.y);
    hi = std::max(hi, p.y);
    // Rounding can lift up().y just above 1, where acos gives NaN; std::max would then keep the
    // old tilt and hide it.
    tilt = std::max(tilt, glm::degrees(std::acos(std::min(1.0f, car.node->up().y))));
    drift = std::max(drift, glm::length(Vec3(p.x - start.x, 0, p.z - start.z)));
  }
  EXPECT_NEAR(lo, 0, 1e-3f) << "the body origin rests on the ground: wheels at half travel";
  EXPECT_LT(hi - lo, 1e-4f) << "no bouncing";
  EXPECT_LT(tilt, 0.05f) << "level";
  EXPECT_LT(drift, 1e-4f) << "no creeping";
  float carried = 0;
  Vec3 moment(0);
  for (auto* w : car.wheels) {
    EXPECT_TRUE(w->isGrounded());
    // The same compression is expected at each wheel even in the nose-heavy case, where the front
    // pair carries far more than the rear.
    EXPECT_NEAR(w->compression(), 0.1f, 1e-3f);
    WheelHit hit;
    ASSERT_TRUE(w->GetGroundHit(hit));
    EXPECT_EQ(hit.collider->node()->name(), "Ground");
    EXPECT_NEAR(hit.force, w->sprungMass() * 9.81f, 1.0f);
    carried += w->sprungMass();
    // The loads must balance about the centre of mass. With it at z = 0.7 the front axle carries
    // 2.0 / 2.6 of the car, about 769 kg, and the rear 231: 769 * 0.6 equals 231 * 2.0.
    moment += (w->node()->position() - car.body->worldCenterOfMass()) * w->sprungMass();
  }
  EXPECT_NEAR(carried, Car::kMass, 0.5f);
  EXPECT_NEAR(moment.x, 0, 1.0f);
  EXPECT_NEAR(moment.z, 0, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Centres, PhysicsWheelRestTest,
                         ::testing::Values(RestCase{"FromTheChassis", false, Vec3(0)},
                                           RestCase{"LowAsTheGameSetsIt", true, Vec3(0, -1, 0)},
                                           RestCase{"NoseHeavy", true, Vec3(0.2f, 0.5f, 0.7f)}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- driving

struct DriveCase {
  const char* name;
  // Torque in N·m for each wheel of the axle, not for the axle as a whole, hence the factor 2 in
  // the test.
  float front, rear;
};

class PhysicsWheelDriveTest : public PhysicsWheelTest, public ::testing::WithParamInterface<DriveCase> {};

TEST_P(PhysicsWheelDriveTest, MotorTorqueAcceleratesTheCarByTorqueOverRadius) {
  Car car = Car::Make(Vec3(0, 0.02f, 0));
  Steps(50);
  car.Motor(GetParam().front, GetParam().rear);
  // Half a second under torque comes before the first speed reading, so the start-up of the wheels
  // stays out of the average.
  Steps(25);
  const float v0 = car.Speed();
  const Vec3 p0 = car.node->position();
  Steps(75);
  const float a = (car.Speed() - v0) / (75 * Time::fixedDeltaTime);
  // F = T / r through the tyres; the spinning wheels add their inertia to the car's.
  const float torque = 2 * (GetParam().front + GetParam().rear);
  // For 150 on each rear wheel: 300 / 0.35 = 857 N, over 1000 kg plus 40 kg of equivalent wheel
  // inertia, gives about 0.82 m/s².
  const float expected = torque / Car::kRadius / (Car::kMass + 4 * WheelInertia() / (Car::kRadius * Car::kRadius));
  // The tolerance needs fabs because the backwards case expects a negative acceleration.
  EXPECT_NEAR(a, expected, std::fabs(expected) * 0.03f);
  EXPECT_LT(std::fabs(car.node->position().x - p0.x), 1e-3f) << "straight ahead";
  // The driven wheels roll with the ground, up to the little slip that carries the torque.
  const float rimSpeed = car.wheels[2]->rpm() / 60.0f * 2 * glm::pi<float>() * Car::kRadius;
  // Wheel 2 is a rear wheel, so with front drive it merely rolls along and shows nothing about
  // driving slip.
  if (GetParam().rear != 0) {
    EXPECT_NEAR(rimSpeed, car.Speed(), std::fabs(car.Speed()) * 0.1f);
  }
  WheelHit hit;
  ASSERT_TRUE(car.wheels[GetParam().rear != 0 ? 2 : 0]->GetGroundHit(hit));
  EXPECT_LT(std::fabs(hit.forwardSlip), 0.4f) << "within the tyre's grip";
  EXPECT_EQ(std::signbit(hit.forwardSlip), torque > 0) << "driving slip is negative";
}

INSTANTIATE_TEST_SUITE_P(Axles, PhysicsWheelDriveTest,
                         ::testing::Values(DriveCase{"RearWheelDrive", 0, 150}, DriveCase{"FrontWheelDrive", 150, 0},
                                           DriveCase{"AllWheelsBackwards", -100, -100}, DriveCase{"Creep", 0, 15}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsWheelTest, BrakeTorqueStopsTheCarAndHoldsIt) {
  struct Run {
    float distance, minSpeed;
    int lockedSteps;
  };
  auto run = [this](float brake) {
    // Each run needs an empty scene, or the second car would share the ground with the first.
    Engine::ResetForTests();
    StaticBox("Ground", Vec3(0, -0.5f, 0), Vec3(400, 1, 400));
    Car car = Car::Make(Vec3(0, 0.02f, 0));
    Steps(50);
    car.Motor(0, 400);
    while (car.Speed() < 6) Steps(1);
    const float v = car.Speed();
    const float z0 = car.node->position().z;
    car.Motor(0, 0);
    car.Brake(brake);
    // minSpeed starts at the entry speed so that std::min can only lower it.
    Run r{0, v, 0};
    for (int i = 0; i < 150; ++i) {
      Steps(1);
      r.minSpeed = std::min(r.minSpeed, car.Speed());
      // A wheel counts as locked only while the car still moves; without the speed check the final
      // standstill would count too.
      if (car.Speed() > 0.5f && std::fabs(car.wheels[0]->rpm()) < 1e-3f) ++r.lockedSteps;
    }
    EXPECT_LT(std::fabs(car.Speed()), 1e-3f);
    r.distance = car.node->position().z - z0;
    const float zStop = car.node->position().z;
    Steps(100);
    EXPECT_NEAR(car.node->position().z, zStop, 1e-3f) << "held";
    // No tyre stops a car faster than its peak grip allows, and a firm brake is not far off it.
    EXPECT_GT(r.distance, v * v / (2 * 9.81f));
    // From 6 m/s the two limits are about 1.83 m, braking at a full g, and 6.12 m, at 0.3 g.
    EXPECT_LT(r.distance, v * v / (2 * 0.3f * 9.81f));
    EXPECT_GT(r.minSpeed, -0.1f) << "no rolling back";
    return r;
  };
  // 750 / 0.35 is about 2140 N at each tyre, below the average wheel load of about 2450 N; 4000
  // N·m would ask for over 11000 N.
  const Run firm = run(750);
  EXPECT_EQ(firm.lockedSteps, 0) << "750 N·m is within what the tyres can take";
  const Run locked = run(4000);
  EXPECT_GT(locked.lockedSteps, 20) << "the wheels lock and the car slides";
  EXPECT_GT(locked.distance, firm.distance) << "a sliding tyre grips less than a rolling one";
}

TEST_F(PhysicsWheelTest, BrakesHoldTheCarOnASlope) {
  // Removes the flat ground that SetUp made, which would otherwise cut through the ramp.
  Engine::ResetForTests();
  Node* ramp = StaticBox("Ramp", Vec3(0, -0.5f, 0), Vec3(100, 1, 100));
  ramp->SetEulerAngles(Vec3(5, 0, 0));
  // At full travel the wheels reach 0.1 below the body origin, so at 0.3 they start 0.2 up, clear
  // of the slope, which rises 0.11 at the uphill axle.
  Car car = Car::Make(Vec3(0, 0.3f, 0));
  // Holding 1000 kg on 5 degrees takes about 855 N, or 75 N·m per wheel, a tenth of this brake.
  car.Brake(750);
  Steps(200);
  const Vec3 parked = car.node->position();
  Steps(100);
  EXPECT_LT(glm::length(car.node->position() - parked), 0.01f) << "under a centimetre in two seconds on 5 degrees";
  car.Brake(0);
  Steps(100);
  EXPECT_GT(glm::length(car.node->position() - parked), 0.3f) << "released, it rolls down";
}

struct SteerCase {
  const char* name;
  float steer;
};
void PrintTo(const SteerCase& c, std::ostream* os) { *os << c.name << " (steer " << c.steer << ")"; }

class PhysicsWheelSteerTest : public PhysicsWheelTest, public ::testing::WithParamInterface<SteerCase> {};

TEST_P(PhysicsWheelSteerTest, SteerAngleTurnsTheCarOnTheBicycleCircle) {
  Car car = Car::Make(Vec3(0, 0.02f, 0));
  Steps(50);
  car.Steer(GetParam().steer);
  car.Motor(0, 60);
  Steps(150);
  // At a walking pace the car follows the circle its wheels describe.
  const float rate = car.body->angularVelocity().y;
  const float radius = car.Speed() / std::fabs(rate);
  // The rear axle circles at wheelbase / tan(steer): 2.6 / 0.577 = 4.50 m for 30 degrees. The
  // centre of mass, 1.3 m ahead of it, runs on a circle of 4.69 m.
  const float rear = Car::kWheelBase / std::tan(glm::radians(std::fabs(GetParam().steer)));
  const float expected = std::sqrt(rear * rear + 1.3f * 1.3f);  // centre of mass midway
  EXPECT_NEAR(radius, expected, expected * 0.08f);
  EXPECT_EQ(rate > 0, GetParam().steer > 0) << "positive steering turns right";
  EXPECT_EQ(car.node->position().x > 0, GetParam().steer > 0);
  Vec3 pos;
  Quat rot;
  car.wheels[0]->GetWorldPose(pos, rot);
  // The axle is untouched by the wheel's spin: its heading is the steering.
  const Vec3 axle = rot * Vec3(1, 0, 0);
  // A right turn by angle a takes the x axis to (cos a, 0, -sin a), hence the minus. The
  // difference is not wrapped at 180 degrees, so the drive must end well short of a half turn.
  const float wheelYaw = std::atan2(-axle.z, axle.x) - car.Yaw();
  EXPECT_NEAR(glm::degrees(wheelYaw), GetParam().steer, 0.5f);
  // The wheel centre sits below the mount by travel less compression, 0.2 - 0.1.
  EXPECT_NEAR(glm::length(pos - car.wheels[0]->node()->position()), 0.1f, 2e-3f) << "the wheel hangs at its travel";
}

INSTANTIATE_TEST_SUITE_P(Both, PhysicsWheelSteerTest,
                         ::testing::Values(SteerCase{"Right30", 30}, SteerCase{"Left30", -30}, SteerCase{"Left40", -40}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsWheelTest, WheelsLeaveTheGroundAndBadInputsAreIgnored) {
  Car car = Car::Make(Vec3(0, 0.02f, 0));
  Steps(50);
  car.wheels[2]->motorTorque = std::numeric_limits<float>::quiet_NaN();
  Steps(20);
  int lines = 0;
  // Adds one for each matching line; the bad torque lasts 20 steps yet must be reported once.
  for (const auto& l : engine::Log::Drain()) lines += l.find("WheelCollider Car/Wheel_Rear_L") != std::string::npos;
  EXPECT_EQ(lines, 1);
  // Also catches a NaN that reached the body, since any comparison with NaN is false.
  EXPECT_LT(glm::length(car.body->velocity()), 1e-4f);
  car.wheels[2]->motorTorque = 0;
  // Lifted: the wheels hang at full travel and spin freely under torque, the brake stops them.
  car.node->SetPosition(Vec3(0, 3, 0));
  car.Motor(0, 50);
  Steps(3);
  for (auto* w : car.wheels) {
    EXPECT_FALSE(w->isGrounded());
    WheelHit hit;
    EXPECT_FALSE(w->GetGroundHit(hit));
    EXPECT_NEAR(w->compression(), 0, 1e-6f);
  }
  // 50 N·m on 1.225 kg m² for 0.06 s gives about 2.4 rad/s, or 23 rpm.
  EXPECT_GT(car.wheels[2]->rpm(), 10);
  car.Motor(0, 0);
  car.Brake(100);
  Steps(2);
  // Each step the brake can take off about 1.6 rad/s, so two steps suffice; the exact zero also
  // demands that it does not push the wheel into reverse.
  EXPECT_EQ(car.wheels[2]->rpm(), 0);
}

// ---- determinism

std::uint64_t Hash(std::uint64_t h, float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  for (int i = 0; i < 4; ++i) {
    h ^= (bits >> (8 * i)) & 0xffu;
    h *= 1099511628211ull;
  }
  return h;
}
std::uint64_t Hash(std::uint64_t h, const Vec3& v) { return Hash(Hash(Hash(h, v.x), v.y), v.z); }

// A scripted drive through loose boxes and along a wall; returns a hash of every pose at the end.
std::uint64_t ScriptedDrive(float steerBias) {
  // Both drives must start from the same empty engine, or leftovers of the first would change the
  // second.
  Engine::ResetForTests();
  StaticBox("Ground", Vec3(0, -0.5f, 0), Vec3(400, 1, 400));
  StaticBox("Wall", Vec3(6, 1, 20), Vec3(1, 2, 30));
  std::vector<Rigidbody*> boxes;
  std::vector<Vec3> starts;
  for (int i = 0; i < 8; ++i) {
    Node* n = Node::Create("Crate" + std::to_string(i));
    // Two rows of four, standing on the ground: i % 4 picks x from -1.5 to 1.5, and the integer i
    // / 4 picks z = 8 or 10. Crate 5 stands at (-0.5, 10).
    n->SetPosition(Vec3(-1.5f + (i % 4), 0.3f, 8 + 2.0f * (i / 4)));
    n->AddComponent<BoxCollider>()->size = Vec3(0.6f);
    auto* rb = n->AddComponent<Rigidbody>();
    rb->mass = 15;
    boxes.push_back(rb);
    starts.push_back(n->position());
  }
  Car car = Car::Make(Vec3(0, 0.05f, 0), 0);
  for (int i = 0; i < 750; ++i) {
    // Taken from the step count, not summed up, so no rounding error builds up. The script drives
    // to 10 s, coasts to 12 and brakes until 15.
    const float t = static_cast<float>(i) * Time::fixedDeltaTime;
    car.Motor(0, t < 10 ? 200 : 0);
    car.Brake(t > 12 ? 750 : 0);
    // Straight for five seconds to meet the crates, then a swing of up to 25 degrees; it sets in
    // at about -8.8, as sin(3.5) is -0.35.
    car.Steer(steerBias + (t < 5 ? 0 : 25 * std::sin(t * 0.7f)));
    Steps(1);
  }
  // A drive that went wrong would still hash the same twice: check it stayed a drive.
  EXPECT_GT(car.node->up().y, 0.95f);
  EXPECT_LT(glm::length(car.body->velocity()), 0.05f) << "braked to a stop";
  float moved = 0;
  for (size_t i = 0; i < boxes.size(); ++i) moved = std::max(moved, glm::length(boxes[i]->node()->position() - starts[i]));
  EXPECT_GT(moved, 1.0f) << "the car pushed crates out of its way";
  std::uint64_t h = 1469598103934665603ull;
  h = Hash(h, car.node->position());
  // w is left out: for a unit quaternion the other three fix it up to its sign.
  h = Hash(h, Vec3(car.node->rotation().x, car.node->rotation().y, car.node->rotation().z));
  h = Hash(h, car.body->velocity());
  for (auto* w : car.wheels) h = Hash(h, w->rpm());
  for (auto* b : boxes) {
    h = Hash(h, b->node()->position());
    h = Hash(h, b->node()->eulerAngles());
  }
  return h;
}

TEST_F(PhysicsWheelTest, TheSameDriveTwiceEndsBitForBitTheSame) {
  const std::uint64_t first = ScriptedDrive(0);
  const std::uint64_t second = ScriptedDrive(0);
  EXPECT_EQ(first, second);
  EXPECT_NE(ScriptedDrive(0.01f), first) << "the hash sees a hundredth of a degree";
}

}  // namespace
