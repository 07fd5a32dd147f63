// The static face of the physics service, its engine system and its console command.
#include <cmath>

#include "engine/Console.h"
#include "engine/Engine.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/Startup.h"
#include "engine/physics/PhysicsConvert.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

using physics::World;

// A RaycastHit that holds no collider answers null here and in node().
Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
Node* RaycastHit::node() const { return collider ? collider->node() : nullptr; }

// The result is gathered in found and copied only on success, so the caller's hit keeps its old
// contents after a miss. UseGlobal defers to queriesHitTriggers.
bool Physics::Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance, unsigned layerMask,
                      QueryTriggerInteraction triggers) {
  const bool hitTriggers = triggers == QueryTriggerInteraction::Collide ||
                           (triggers == QueryTriggerInteraction::UseGlobal && queriesHitTriggers);
  RaycastHit found;
  if (!World::Get().Raycast(origin, direction, maxDistance, layerMask, hitTriggers, found, nullptr, -1)) return false;
  hit = found;
  return true;
}

bool Physics::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, unsigned layerMask) {
  RaycastHit hit;
  return Raycast(origin, direction, hit, maxDistance, layerMask);
}

Vec3 Physics::gravity() { return World::Get().gravity; }

void Physics::SetGravity(const Vec3& g) {
  // A NaN or infinity here would reach the velocity of every falling body and from there its node.
  if (!physics::Finite(g)) {
    Debug::Log("Physics: gravity is not finite; ignored");
    return;
  }
  World::Get().SetGravity(g);
}

// Only sets the wish. The next Sync sees that it differs from mergeBuilt_ and places the static
// colliders again.
void Physics::SetMergeStaticColliders(bool merge) { World::Get().merge = merge; }
bool Physics::mergeStaticColliders() { return World::Get().merge; }
// World's Raycast and Step sync on their own, so this is for callers who want the physics state
// brought up to date in between.
void Physics::SyncTransforms() { World::Get().Sync(); }
void Physics::Simulate() { World::Get().Step(); }
int Physics::bodyCount() { return World::Get().BodyCount(); }
int Physics::colliderCount() { return World::Get().ColliderCount(); }
// Covers syncing, simulating and writing back, but not the trigger and collision hooks, which run
// after the clock is read.
double Physics::lastStepMicros() { return World::Get().stepMicros; }

}  // namespace engine

CURBSIDE_STARTUP(Physics, 20) {
  // One FixedStep phase is one physics step, whose length World::Step reads from
  // Time::fixedDeltaTime.
  engine::Engine::AddSystem(engine::Engine::Phase::FixedStep, [] { engine::Physics::Simulate(); });
  engine::Console::Register("physics", "physics", [](const engine::Console::Args& args) {
    if (!args.empty()) return engine::Console::PrintUsage("physics");
    engine::Json j = engine::Json::object();
    j["bodies"] = engine::Physics::bodyCount();
    j["colliders"] = engine::Physics::colliderCount();
    // Rounded to one decimal: 123.456 becomes 1234.56, then 1235, then 123.5.
    j["stepMicros"] = static_cast<float>(std::round(engine::Physics::lastStepMicros() * 10.0) / 10.0);
    engine::Console::Print(engine::DumpJson(j));
  });
}
