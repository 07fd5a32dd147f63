#pragma once
// Collision shapes on nodes. A collider belongs to the nearest enabled Rigidbody on its own node
// or above it (the body's compound shape); without one it is static. Static colliders are merged
// into one compound shape per layer until they move, then they get a Bullet object of their own.
// Contacts still name the collider, and so the node, that was hit.
//
// A collider whose settings are bad (degenerate size, a mesh without triangles, a NaN or an
// infinite value anywhere) stays out of the world, with one log line, until it is fixed.
#include <string>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class Rigidbody;
namespace physics {
struct ColliderState;
class World;
}  // namespace physics

// A world-space axis-aligned box.
struct Bounds {
  Vec3 center{0};
  Vec3 extents{0};
  Vec3 min() const { return center - extents; }
  Vec3 max() const { return center + extents; }
  Vec3 size() const { return extents * 2.0f; }
  bool Contains(const Vec3& p) const;
};

// What a collider's shape is built from; the world rebuilds the shape when this changes.
struct ColliderShapeDesc {
  enum class Type { Box, Sphere, Mesh, Wheel };
  Type type = Type::Box;
  bool isTrigger = false;
  Vec3 center{0};
  Vec3 size{0};
  float radius = 0;
  std::string mesh;
  bool convex = false;
};

class Collider : public Component {
 public:
  // Overlaps report OnTriggerEnter/Stay/Exit instead of pushing bodies apart.
  bool isTrigger = false;

  // The Rigidbody this collider moves with (nearest enabled one on this node or above), or null.
  Rigidbody* attachedRigidbody() const;
  // World bounds of the shape (as placed in the world, or as it would be placed).
  Bounds bounds() const;
  // True while the collider is part of the simulation.
  bool inWorld() const;

  void OnEnable() final;
  void OnDisable() final;

  virtual void Describe(ColliderShapeDesc& out) const = 0;
  // Cheap test, run every step: does the built shape still match the settings?
  virtual bool Matches(const ColliderShapeDesc& built) const = 0;
  // The settings the world last built the shape from.
  const ColliderShapeDesc& builtShape() const { return built_; }

 private:
  friend class physics::World;
  physics::ColliderState* state_ = nullptr;
  // Kept beside the settings: the step's check of a resting static collider reads this object
  // alone (the settings are public fields, so they are compared, not told).
  ColliderShapeDesc built_;
  bool hasBuilt_ = false;
  // Placed as a static and watching its node: skipped by the sync until the node moves or
  // changes layer (noted_) or the settings no longer match.
  bool resting_ = false;
  bool noted_ = false;
};

class BoxCollider final : public Collider {
  CURBSIDE_COMPONENT(BoxCollider)
 public:
  Vec3 center{0};
  Vec3 size{1};
  void Fields(FieldIO& io) override;
  void Describe(ColliderShapeDesc& out) const override;
  bool Matches(const ColliderShapeDesc& built) const override;
};

class SphereCollider final : public Collider {
  CURBSIDE_COMPONENT(SphereCollider)
 public:
  Vec3 center{0};
  float radius = 0.5f;
  void Fields(FieldIO& io) override;
  void Describe(ColliderShapeDesc& out) const override;
  bool Matches(const ColliderShapeDesc& built) const override;
};

// A triangle mesh from a .mesh resource. Not convex: a static triangle BVH (a trigger or a mesh
// on a Rigidbody always uses the convex hull instead, since a hollow surface cannot tell inside
// from outside and cannot name the part of a compound that was hit).
class MeshCollider final : public Collider {
  CURBSIDE_COMPONENT(MeshCollider)
 public:
  bool convex = false;
  std::string mesh;  // resource path of a .mesh file
  void Fields(FieldIO& io) override;
  void Describe(ColliderShapeDesc& out) const override;
  bool Matches(const ColliderShapeDesc& built) const override;
};

}  // namespace engine
