// One physics step of a car-park stage: 300 static boxes (ground tiles, walls, parked cars), 20
// loose props and a raycast car driving a circle through them. Static colliders merged into one
// compound per layer against one Bullet object each, timed in the same run:
//   ratio      step time with one object per static box / step time merged (above 1: merging pays)
//   merged_us, separate_us  the two step times, microseconds (for the record, never asserted)
//   place_ratio  putting the 320 colliders of a fresh stage into the world, the same way round
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>

#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"

namespace {
using namespace engine;

constexpr int kWarmupSteps = 200;  // props settle and fall asleep, the car gets going

WheelCollider* wheels[4];

void StaticBox(const std::string& name, const Vec3& pos, const Vec3& size, float yaw = 0) {
  Node* n = Node::Create(name);
  n->SetPosition(pos);
  n->SetEulerAngles(Vec3(0, yaw, 0));
  n->AddComponent<BoxCollider>()->size = size;
}

double placeMicros = 0;

void BuildStage(bool merge) {
  Engine::ResetForTests();
  Physics::SetMergeStaticColliders(merge);
  // 100 ground tiles of 6 x 6, 60 wall segments round the edge and across, 140 parked cars.
  for (int i = 0; i < 100; ++i)
    StaticBox("Ground" + std::to_string(i), Vec3(-30 + (i % 10) * 6 + 3, -0.5f, -30 + (i / 10) * 6 + 3), Vec3(6, 1, 6));
  for (int i = 0; i < 60; ++i) {
    const float t = -29 + static_cast<float>(i % 30) * 2;
    if (i < 30)
      StaticBox("WallN" + std::to_string(i), Vec3(t, 1, 30), Vec3(2, 2, 0.3f));
    else
      StaticBox("WallE" + std::to_string(i), Vec3(30, 1, t), Vec3(0.3f, 2, 2));
  }
  for (int i = 0; i < 140; ++i) {
    const float x = -27 + static_cast<float>(i % 20) * 2.7f, z = 12 + static_cast<float>(i / 20) * 2.4f;
    StaticBox("Parked" + std::to_string(i), Vec3(x, 0.7f, z), Vec3(1.8f, 1.4f, 4.2f), 90);
  }
  for (int i = 0; i < 20; ++i) {
    Node* n = Node::Create("Cone" + std::to_string(i));
    n->SetPosition(Vec3(-20 + static_cast<float>(i) * 2, 0.3f, -20));
    n->AddComponent<BoxCollider>()->size = Vec3(0.4f, 0.6f, 0.4f);
    n->AddComponent<Rigidbody>()->mass = 3;
  }
  Node* car = Node::Create("Car");
  car->SetPosition(Vec3(0, 0.05f, -5));
  auto* body = car->AddComponent<Rigidbody>();
  body->mass = 1000;
  body->SetCenterOfMass(Vec3(0, -1, 0));
  auto* chassis = car->AddComponent<BoxCollider>();
  chassis->center = Vec3(0, 0.8f, 0);
  chassis->size = Vec3(1.8f, 0.7f, 4);
  const Vec3 mounts[4] = {{-0.8f, 0.45f, 1.3f}, {0.8f, 0.45f, 1.3f}, {-0.8f, 0.45f, -1.3f}, {0.8f, 0.45f, -1.3f}};
  for (int i = 0; i < 4; ++i) {
    Node* w = Node::Create("Wheel" + std::to_string(i), car);
    w->SetLocalPosition(mounts[i]);
    wheels[i] = w->AddComponent<WheelCollider>();
    wheels[i]->radius = 0.35f;
    wheels[i]->suspensionDistance = 0.2f;
  }
  wheels[0]->steerAngle = wheels[1]->steerAngle = 25;
  wheels[2]->motorTorque = wheels[3]->motorTorque = 40;
  car->GetComponent<Rigidbody>()->drag = 0.5f;
  const auto start = std::chrono::steady_clock::now();
  Physics::SyncTransforms();
  placeMicros = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  for (int i = 0; i < kWarmupSteps; ++i) Physics::Simulate();
}

double MicrosPerStep(int steps) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < steps; ++i) Physics::Simulate();
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / steps;
}

void BM_StepMerged(benchmark::State& state) {
  BuildStage(true);
  for (auto _ : state) Physics::Simulate();
  Engine::ResetForTests();
}

void BM_StepOneObjectEach(benchmark::State& state) {
  BuildStage(false);
  for (auto _ : state) Physics::Simulate();
  Engine::ResetForTests();
}

// Both layouts in turn, so drift of the machine falls on both alike.
void BM_MergedAgainstOneObjectEach(benchmark::State& state) {
  double merged = 0, separate = 0, placeMerged = 0, placeSeparate = 0;
  for (auto _ : state) {
    BuildStage(true);
    placeMerged += placeMicros;
    merged += MicrosPerStep(300);
    BuildStage(false);
    placeSeparate += placeMicros;
    separate += MicrosPerStep(300);
  }
  Engine::ResetForTests();
  Physics::SetMergeStaticColliders(true);
  const double n = static_cast<double>(state.iterations());
  state.counters["merged_us"] = merged / n;
  state.counters["separate_us"] = separate / n;
  state.counters["ratio"] = separate / merged;
  state.counters["place_ratio"] = placeSeparate / placeMerged;
}

BENCHMARK(BM_StepMerged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepOneObjectEach)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MergedAgainstOneObjectEach)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
