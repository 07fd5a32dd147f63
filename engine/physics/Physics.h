#pragma once
// The physics service: one Bullet world, stepped once per engine physics step with exactly
// Time::fixedDeltaTime, after the FixedUpdate pass. Before each step node transforms feed the
// kinematic bodies and the static colliders that moved; after it the dynamic bodies write their
// pose back to their nodes, and the trigger and collision hooks run, once per collider pair.
// Nothing depends on the wall clock: the same inputs give the same trajectory.
//
// Hooks go to the enabled components of both colliders' nodes and of the nodes of their
// Rigidbodies. Triggers report pairs in which one side has a Rigidbody (kinematic or not),
// collisions pairs in which one side has a non-kinematic one. A collider that is disabled,
// deactivated or destroyed ends its pairs at once with an Exit to the other side.
//
// Known limit: there is no continuous collision detection. A small body moving further in one
// step than half the thickness of a wall (a 0.4 m prop at 10 m/s against a 0.25 m fence) can pass
// through it; a car is long enough not to.
#include <limits>

#include "engine/Math.h"

namespace engine {

class Collider;
class Node;
class Rigidbody;

struct RaycastHit {
  Vec3 point{0};
  Vec3 normal{0};
  float distance = 0;
  Collider* collider = nullptr;
  Rigidbody* rigidbody() const;
  Node* node() const;
};

enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

class Physics {
 public:
  static constexpr unsigned kAllLayers = ~0u;
  // Every layer but "Ignore Raycast" (2).
  static constexpr unsigned kDefaultRaycastLayers = ~(1u << 2);
  // Contacts closer than this count as touching (metres).
  static constexpr float kContactOffset = 0.005f;

  // Whether queries hit trigger colliders when they do not say.
  static inline bool queriesHitTriggers = true;

  // The nearest collider along the ray; false when nothing is hit within maxDistance.
  static bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
                      float maxDistance = std::numeric_limits<float>::infinity(),
                      unsigned layerMask = kDefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(const Vec3& origin, const Vec3& direction,
                      float maxDistance = std::numeric_limits<float>::infinity(),
                      unsigned layerMask = kDefaultRaycastLayers);

  static Vec3 gravity();
  static void SetGravity(const Vec3& g);

  // Static colliders share one compound shape per layer (the default); off, each gets a Bullet
  // object of its own. Benchmarks compare the two.
  static void SetMergeStaticColliders(bool merge);
  static bool mergeStaticColliders();

  // Applies pending changes of colliders, bodies and node transforms now (queries do it first).
  static void SyncTransforms();
  // One physics step; the engine runs it in Phase::FixedStep.
  static void Simulate();

  static int bodyCount();
  static int colliderCount();
  // Duration of the last step without its hooks, microseconds (a measurement, never an input).
  static double lastStepMicros();
};

}  // namespace engine
