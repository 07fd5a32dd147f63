// A car-park stage with the player's car driving through it: 300 static boxes (ground tiles,
// walls, parked cars), 20 loose props, 6 patrol cars (kinematic bodies with a sensor in front,
// driven back and forth) and the player's car on four wheel colliders with the body template's
// settings. One physics step of our service against the same world built straight on Bullet
// (static compound, rigid bodies, ghost-object sensors, a btRaycastVehicle), timed in the same run
// by this thread's CPU time, the two worlds taking turns in short runs of steps so that a busy
// machine weighs on both alike:
//   ratio     our step time / raw Bullet step time (the cost of the service: node sync, trigger and
//             collision pairs, the wheel solver)
//   ours_us, bullet_us  the two step times, microseconds (for the record, never asserted)
// and a 60 s headless drive through the whole frame loop:
//   realtime  seconds of play per second of wall time
// and each shipped stage (1, 12, 111, 300, 600, 573; 0 is the first challenge stage) driven
// headless for 3600 frames as the console drives it (`drive; lever 0; pedal 1; wheel 200`):
//   realtime  the same, over the 3600 frames after the stage is built (realtime_cpu: by this
//             thread's CPU time, from the fastest of the runs: others' work on a shared machine
//             only ever slows a run down)
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>

#include <chrono>
#include <ctime>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/GameBenchMain.h"
#include "engine/Console.h"
#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/Startup.h"
#include "engine/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"

namespace {
using namespace engine;

constexpr int kWarmup = 200;
constexpr int kStatics = 300, kProps = 20, kPatrols = 6;

struct Layout {
  Vec3 pos, size;
  float yaw;
};

// 100 ground tiles, 60 wall segments, 140 parked cars.
std::vector<Layout> Statics() {
  std::vector<Layout> out;
  for (int i = 0; i < 100; ++i)
    out.push_back({Vec3(-30 + (i % 10) * 6 + 3, -0.5f, -30 + (i / 10) * 6 + 3), Vec3(6, 1, 6), 0});
  for (int i = 0; i < 60; ++i) {
    const float t = -29 + static_cast<float>(i % 30) * 2;
    out.push_back(i < 30 ? Layout{Vec3(t, 1, 30), Vec3(2, 2, 0.3f), 0} : Layout{Vec3(30, 1, t), Vec3(0.3f, 2, 2), 0});
  }
  for (int i = 0; i < 140; ++i)
    out.push_back({Vec3(-27 + static_cast<float>(i % 20) * 2.7f, 0.7f, 12 + static_cast<float>(i / 20) * 2.4f),
                   Vec3(1.8f, 1.4f, 4.2f), 90});
  return out;
}
Vec3 PropAt(int i) { return Vec3(-20 + static_cast<float>(i) * 2, 0.35f, -20); }
// Patrol cars drive up and down lanes across the car park.
Vec3 PatrolAt(int i, int step) {
  const float phase = static_cast<float>(step) * 0.02f * 0.4f + static_cast<float>(i);
  return Vec3(-25 + static_cast<float>(i) * 8, 0, -10 + 8 * std::sin(phase));
}
const Vec3 kMounts[4] = {{-0.76f, 0.32f, 1.4f}, {0.76f, 0.32f, 1.4f}, {-0.76f, 0.32f, -1.28f}, {0.76f, 0.32f, -1.28f}};

// ---- ours

struct Ours {
  std::vector<Node*> patrols;
  Node* car = nullptr;
  float Travelled() const { return glm::length(car->position() - Vec3(0, 0.02f, -5)); }
  WheelCollider* wheels[4] = {};
  int step = 0;

  void Build() {
    Engine::ResetForTests();
    for (const Layout& l : Statics()) {
      Node* n = Node::Create("Static");
      n->SetPosition(l.pos);
      n->SetEulerAngles(Vec3(0, l.yaw, 0));
      n->AddComponent<BoxCollider>()->size = l.size;
    }
    for (int i = 0; i < kProps; ++i) {
      Node* n = Node::Create("Cone");
      n->SetPosition(PropAt(i));
      n->AddComponent<BoxCollider>()->size = Vec3(0.4f, 0.7f, 0.4f);
      n->AddComponent<Rigidbody>()->mass = 3;
    }
    for (int i = 0; i < kPatrols; ++i) {
      Node* n = Node::Create("PatrolCar");
      n->SetPosition(PatrolAt(i, 0));
      auto* rb = n->AddComponent<Rigidbody>();
      rb->isKinematic = true;
      rb->useGravity = false;
      auto* sensor = n->AddComponent<BoxCollider>();
      sensor->isTrigger = true;
      sensor->center = Vec3(0, 0.8f, 3.95f);
      sensor->size = Vec3(2, 1.6f, 3);
      Node* body = Node::Create("Car", n);
      auto* solid = body->AddComponent<BoxCollider>();
      solid->center = Vec3(0, 0.86f, 0);
      solid->size = Vec3(1.8f, 1.2f, 4.85f);
      patrols.push_back(n);
    }
    car = Node::Create("PlayerCar");
    car->SetPosition(Vec3(0, 0.02f, -5));
    auto* body = car->AddComponent<Rigidbody>();
    body->mass = 1000;
    body->drag = 0.3f;
    body->angularDrag = 0.5f;
    body->SetCenterOfMass(Vec3(0, -1, 0));
    auto* box = car->AddComponent<BoxCollider>();
    box->center = Vec3(0, 0.85f, 0.025f);
    box->size = Vec3(1.8f, 1.18f, 4.45f);
    for (int i = 0; i < 4; ++i) {
      Node* w = Node::Create("Wheel" + std::to_string(i), car);
      w->SetLocalPosition(kMounts[i]);
      auto* wc = w->AddComponent<WheelCollider>();
      wc->radius = 0.32f;
      wc->suspensionDistance = 0.2f;
      wc->center = Vec3(0, 0.1f, 0);
      wc->sidewaysFriction = WheelFrictionCurve{0.7f, 0.7f, 1.2f, 0.6f, 1};
      wc->motorTorque = 60;
      wheels[i] = wc;
    }
    wheels[0]->steerAngle = wheels[1]->steerAngle = 20;
    Physics::SyncTransforms();
    for (int i = 0; i < kWarmup; ++i) Step();
  }
  void Step() {
    ++step;
    for (int i = 0; i < kPatrols; ++i) patrols[static_cast<size_t>(i)]->SetPosition(PatrolAt(i, step));
    Physics::Simulate();
  }
};

// ---- the same world on Bullet alone

struct Raw {
  std::unique_ptr<btDefaultCollisionConfiguration> config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<btDbvtBroadphase> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;
  std::unique_ptr<btGhostPairCallback> ghostCallback;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btMotionState>> states;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  std::vector<btRigidBody*> patrols;
  std::vector<btPairCachingGhostObject*> sensors;
  std::unique_ptr<btDefaultVehicleRaycaster> raycaster;
  std::unique_ptr<btRaycastVehicle> vehicle;
  int step = 0;
  float Travelled() const {
    const btVector3 p = vehicle->getRigidBody()->getWorldTransform().getOrigin();
    return (p - btVector3(0, 0.02f - 1, -5)).length();
  }

  static btTransform Pose(const Vec3& p, float yaw) {
    btTransform t;
    t.setIdentity();
    t.setOrigin(btVector3(p.x, p.y, p.z));
    t.setRotation(btQuaternion(btVector3(0, 1, 0), glm::radians(yaw)));
    return t;
  }
  btRigidBody* AddBody(btCollisionShape* shape, float mass, const btTransform& t) {
    btVector3 inertia(0, 0, 0);
    if (mass > 0) shape->calculateLocalInertia(mass, inertia);
    states.push_back(std::make_unique<btDefaultMotionState>(t));
    auto body = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(mass, states.back().get(), shape, inertia));
    btRigidBody* b = body.get();
    world->addRigidBody(b);
    objects.push_back(std::move(body));
    return b;
  }
  void Build() {
    config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
    world->setGravity(btVector3(0, -9.81f, 0));
    ghostCallback = std::make_unique<btGhostPairCallback>();
    broadphase->getOverlappingPairCache()->setInternalGhostPairCallback(ghostCallback.get());
    auto compound = std::make_unique<btCompoundShape>();
    for (const Layout& l : Statics()) {
      shapes.push_back(std::make_unique<btBoxShape>(btVector3(l.size.x / 2, l.size.y / 2, l.size.z / 2)));
      compound->addChildShape(Pose(l.pos, l.yaw), shapes.back().get());
    }
    btTransform id;
    id.setIdentity();
    AddBody(compound.get(), 0, id);
    shapes.push_back(std::move(compound));
    shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.2f, 0.35f, 0.2f)));
    for (int i = 0; i < kProps; ++i) AddBody(shapes.back().get(), 3, Pose(PropAt(i), 0));
    shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.9f, 0.6f, 2.425f)));
    btCollisionShape* patrolShape = shapes.back().get();
    shapes.push_back(std::make_unique<btBoxShape>(btVector3(1, 0.8f, 1.5f)));
    btCollisionShape* sensorShape = shapes.back().get();
    for (int i = 0; i < kPatrols; ++i) {
      btRigidBody* b = AddBody(patrolShape, 0, Pose(PatrolAt(i, 0) + Vec3(0, 0.86f, 0), 0));
      b->setCollisionFlags(b->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
      b->setActivationState(DISABLE_DEACTIVATION);
      patrols.push_back(b);
      auto ghost = std::make_unique<btPairCachingGhostObject>();
      ghost->setCollisionShape(sensorShape);
      ghost->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
      ghost->setWorldTransform(Pose(PatrolAt(i, 0) + Vec3(0, 0.8f, 3.95f), 0));
      world->addCollisionObject(ghost.get(), btBroadphaseProxy::SensorTrigger,
                                btBroadphaseProxy::AllFilter & ~btBroadphaseProxy::SensorTrigger);
      sensors.push_back(ghost.get());
      objects.push_back(std::move(ghost));
    }
    // The car: a 1000 kg box over four raycast wheels, centre of mass 1 m under the body origin.
    auto chassis = std::make_unique<btCompoundShape>();
    shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.9f, 0.59f, 2.225f)));
    btTransform local;
    local.setIdentity();
    local.setOrigin(btVector3(0, 0.85f + 1, 0.025f));
    chassis->addChildShape(local, shapes.back().get());
    btRigidBody* car = AddBody(chassis.get(), 1000, Pose(Vec3(0, 0.02f - 1, -5), 0));
    shapes.push_back(std::move(chassis));
    car->setDamping(0.3f * 0.02f, 0.5f * 0.02f);
    car->setActivationState(DISABLE_DEACTIVATION);
    raycaster = std::make_unique<btDefaultVehicleRaycaster>(world.get());
    btRaycastVehicle::btVehicleTuning tuning;
    vehicle = std::make_unique<btRaycastVehicle>(tuning, car, raycaster.get());
    vehicle->setCoordinateSystem(0, 1, 2);
    world->addVehicle(vehicle.get());
    for (int i = 0; i < 4; ++i) {
      const Vec3 m = kMounts[i] + Vec3(0, 1.1f, 0);
      btWheelInfo& w = vehicle->addWheel(btVector3(m.x, m.y, m.z), btVector3(0, -1, 0), btVector3(-1, 0, 0), 0.2f,
                                         0.32f, tuning, i < 2);
      w.m_suspensionStiffness = 35;
      w.m_wheelsDampingRelaxation = 4.5f;
      w.m_wheelsDampingCompression = 4.5f;
      w.m_frictionSlip = 1;
      w.m_rollInfluence = 0.1f;
      vehicle->applyEngineForce(60 / 0.32f, i);
    }
    vehicle->setSteeringValue(glm::radians(-20.0f), 0);
    vehicle->setSteeringValue(glm::radians(-20.0f), 1);
    for (int i = 0; i < kWarmup; ++i) Step();
  }
  void Step() {
    ++step;
    for (int i = 0; i < kPatrols; ++i) {
      const Vec3 p = PatrolAt(i, step);
      patrols[static_cast<size_t>(i)]->getMotionState()->setWorldTransform(Pose(p + Vec3(0, 0.86f, 0), 0));
      sensors[static_cast<size_t>(i)]->setWorldTransform(Pose(p + Vec3(0, 0.8f, 3.95f), 0));
    }
    world->stepSimulation(0.02f, 0, 0.02f);
    // Read the sensors' overlaps, as a game reading its triggers would.
    int overlaps = 0;
    for (auto* g : sensors) overlaps += g->getNumOverlappingObjects();
    benchmark::DoNotOptimize(overlaps);
  }
  ~Raw() {
    if (world) {
      world->removeVehicle(vehicle.get());
      for (auto& o : objects) {
        if (auto* b = btRigidBody::upcast(o.get())) world->removeRigidBody(b);
        else world->removeCollisionObject(o.get());
      }
    }
  }
};

double ThreadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// CPU microseconds of `steps` steps.
template <class World>
double MicrosOf(World& w, int steps) {
  const double start = ThreadSeconds();
  for (int i = 0; i < steps; ++i) w.Step();
  return (ThreadSeconds() - start) * 1e6;
}

void BM_OursAgainstRawBullet(benchmark::State& state) {
  constexpr int kTurns = 20, kStepsPerTurn = 25;
  double ours = 0, raw = 0;
  float oursMetres = 0, rawMetres = 0;
  for (auto _ : state) {
    Ours o;
    o.Build();
    Raw r;
    r.Build();
    for (int turn = 0; turn < kTurns; ++turn) {
      ours += MicrosOf(o, kStepsPerTurn);
      raw += MicrosOf(r, kStepsPerTurn);
    }
    oursMetres = o.Travelled();
    rawMetres = r.Travelled();
    Engine::ResetForTests();
  }
  // Both cars really drive (metres from the start after 14 s), so both worlds do the same work.
  state.counters["ours_car_m"] = oursMetres;
  state.counters["bullet_car_m"] = rawMetres;
  const double n = static_cast<double>(state.iterations()) * kTurns * kStepsPerTurn;
  state.counters["ours_us"] = ours / n;
  state.counters["bullet_us"] = raw / n;
  state.counters["ratio"] = ours / raw;
}

// 60 s of play through the whole frame loop (headless: 1/60 s a frame), the car driving circles.
void BM_SixtySecondDrive(benchmark::State& state) {
  Startup::RunAll();  // the frame loop's systems, physics among them
  double wall = 0;
  for (auto _ : state) {
    Ours o;
    o.Build();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 3600; ++i) {
      for (int k = 0; k < kPatrols; ++k) o.patrols[static_cast<size_t>(k)]->SetPosition(PatrolAt(k, i));
      Engine::Frame();
    }
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Engine::ResetForTests();
  }
  state.counters["realtime"] = 60.0 * static_cast<double>(state.iterations()) / wall;
}

void BM_ShippedStageDrive(benchmark::State& state) {
  const bool challenge = state.range(0) == 0;
  const std::string start = std::string(challenge ? "stage challenge 1" : "stage stage " + std::to_string(state.range(0))) +
                            "; frames 10; drive; lever 0; pedal 1; wheel 200";
  double wall = 0, fastestCpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Engine::ResetForTests();
    Console::ExecuteScript(start);
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = ThreadSeconds();
    Engine::RunFrames(3600);
    const double cpu = ThreadSeconds() - c0;
    if (fastestCpu == 0 || cpu < fastestCpu) fastestCpu = cpu;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  Engine::ResetForTests();
  state.counters["realtime"] = 60.0 * static_cast<double>(state.iterations()) / wall;
  // On a loaded machine the wall clock counts the time others had the core: this does not.
  state.counters["realtime_cpu"] = 60.0 / fastestCpu;
  state.counters["stage"] = challenge ? -1 : static_cast<double>(state.range(0));
}

BENCHMARK(BM_OursAgainstRawBullet)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SixtySecondDrive)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ShippedStageDrive)->ArgName("stage")->Arg(1)->Arg(12)->Arg(111)->Arg(300)->Arg(600)->Arg(573)->Arg(0)
    ->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

CURBSIDE_GAME_BENCHMARK_MAIN()
