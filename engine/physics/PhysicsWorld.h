#pragma once
// Inside the physics service (not for game code): the Bullet world and the records that tie
// Bullet objects to colliders and bodies. Every Bullet object and child shape we create carries a
// user pointer to one of these records; both are cleared before the record goes.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Node.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsConvert.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"

namespace engine::physics {

struct BodyState;
struct ColliderState;
struct MeshData;

enum class Kind : std::uint8_t { Static, Kinematic, Dynamic };

// The user pointer of every collision object the world owns.
struct ObjectRec {
  Kind kind = Kind::Static;
  bool trigger = false;
  BodyState* body = nullptr;                        // owning body, if any
  ColliderState* single = nullptr;                  // objects that hold one collider
  const std::vector<ColliderState*>* children = nullptr;  // compounds: child index -> collider
  unsigned layerBits = 0;  // layers of the colliders inside
  ColliderState* Resolve(int childIndex) const;
};

enum class Place : std::uint8_t {
  None,         // waiting (not synced yet, or its body is out of the world)
  Rejected,     // bad settings
  BodyChild,    // a child of its body's compound shape
  BodyTrigger,  // a trigger object that follows its body
  Batch,        // a child of the static compound of its layer
  OwnStatic,    // a static object of its own
  Wheel,        // a wheel on its body
};

struct ColliderState {
  Collider* collider = nullptr;
  std::uint64_t serial = 0;
  Place place = Place::None;
  const ColliderShapeDesc& built() const { return collider->builtShape(); }
  int layer = 0;
  bool trigger = false;
  std::shared_ptr<MeshData> mesh;  // before `shape`: a BVH shape refers to the mesh's data
  std::unique_ptr<btCollisionShape> shape;
  Vec3 shapeScale{1};
  BodyState* body = nullptr;
  int childIndex = -1;
  struct StaticBatch* batch = nullptr;
  std::unique_ptr<btCollisionObject> object;  // OwnStatic and BodyTrigger
  ObjectRec rec;
  // Body colliders: the collider's frame relative to the body node (scale included, bitwise
  // stable while the local transforms do not change); the same frame relative to the centre of mass.
  Mat4 bodyLocal{1};
  btTransform comLocal = btTransform::getIdentity();
  // Statics: node transform version seen when last placed or moved.
  std::uint64_t seenVersion = 0;
  // Body colliders: the local versions of the nodes from the collider's up to its body's, and the
  // body's world scale, when last looked at (what its frame on the body is made of).
  std::uint64_t chainSeen = 0;
  Vec3 bodyScaleSeen{0};
  // A static collider that moved once leaves its compound for good.
  bool loose = false;
  bool forceReplace = false;  // the layer matrix changed: enter the world again
  // Whether any component on the collider's node or its body's node has a trigger or collision
  // hook; looked at again when components come or go anywhere, or the body changes.
  std::uint64_t listenersSeen = 0;
  const BodyState* listenersBody = nullptr;
  bool listens = true;
  std::string problem;  // last logged problem (logged once per distinct text)
};

struct StaticBatch {
  int layer = 0;
  std::unique_ptr<btCompoundShape> shape;
  std::unique_ptr<btCollisionObject> object;
  std::vector<ColliderState*> owners;
  ObjectRec rec;
  bool inWorld = false;
  bool removed = false;  // a child left this sync: recompute bounds, drop cached contacts
  bool added = false;
};

struct WheelSolve;

struct BodyState {
  Rigidbody* rb = nullptr;
  std::uint64_t serial = 0;
  bool rejected = false;
  std::string problem;
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btEmptyShape> empty;
  ObjectRec rec;
  std::vector<ColliderState*> children;  // compound child order
  std::vector<ColliderState*> triggers;
  std::vector<ColliderState*> wheels;
  bool rebuild = true;
  bool inWorld = false;
  // Settings the Bullet body was built with.
  Kind kind = Kind::Dynamic;
  float mass = 1, drag = 0, angularDrag = 0, sleepThreshold = 0;
  bool useGravity = true;
  std::int32_t constraints = 0;
  Vec3 com{0};       // centre of mass in body-node space
  Vec3 inertia{1};   // diagonal, body axes
  bool autoCom = true;
  Vec3 explicitCom{0};
  std::uint64_t seenVersion = 0;  // body node transform version after our last write
  btTransform lastWritten = btTransform::getIdentity();
  bool written = false;
  // Velocities at the start of the last step: contacts report the speed of the impact, not the
  // speed the solver left.
  btVector3 preLinear{0, 0, 0};
  btVector3 preAngular{0, 0, 0};
};

struct MeshData {
  std::string path;
  std::string problem;
  std::vector<float> positions;  // xyz of every vertex
  std::vector<int> indices;      // kept triangles
  std::vector<btVector3> hull;   // distinct vertices
  Vec3 min{0}, max{0};
  std::unique_ptr<btTriangleIndexVertexArray> array;
  std::unique_ptr<btBvhTriangleMeshShape> bvh;
};

struct PairKey {
  std::uint64_t a = 0, b = 0;  // collider serials, a < b
  auto operator<=>(const PairKey&) const = default;
};

struct LivePair {
  Ref<Collider> a, b;
  NodeRef bodyA, bodyB;  // nodes of their bodies, which hear the hooks too
  bool trigger = false;
  // Sides told of the Enter so far (a, then b): an Exit goes only to sides that heard the Enter.
  int entered = 0;
};

enum class PairHook : std::uint8_t { Enter, Stay, Exit };

// A pair found in this step's contacts (only until the events are made).
struct FoundPair {
  PairKey key;
  ColliderState* a = nullptr;
  ColliderState* b = nullptr;
  bool trigger = false;
  int first = 0, count = 0;  // contact points (normals from b towards a)
  Vec3 relAB{0};             // velocity of a relative to b at the first contact
  int scanned = 0;           // place in the scan
};

// One hook call for both sides of a pair; holds no pointer a hook could invalidate.
struct PairEvent {
  PairHook hook = PairHook::Stay;
  PairKey key;
  Ref<Collider> a, b;
  NodeRef bodyA, bodyB;
  bool trigger = false;
  int first = 0, count = 0;
  Vec3 relAB{0};
  int entered = 2;  // exits: the sides that heard the Enter
};

class World {
 public:
  static World& Get();

  void Register(Collider* c);
  void Unregister(Collider* c);
  void Register(Rigidbody* rb);
  void Unregister(Rigidbody* rb);

  void Sync();
  void Step();
  bool Raycast(const Vec3& origin, const Vec3& dir, float maxDistance, unsigned layerMask, bool hitTriggers,
               RaycastHit& hit, const BodyState* exclude, int queryLayer);
  void SetGravity(const Vec3& g);

  Vec3 gravity = Vec3(0, -9.81f, 0);
  bool merge = true;
  double stepMicros = 0;
  int BodyCount() const;
  int ColliderCount() const;

  std::shared_ptr<MeshData> LoadMesh(const std::string& path);

  btRigidBody* BodyOf(const Rigidbody* rb) const;
  const BodyState* StateOf(const Rigidbody* rb) const;

 private:
  World();
  ~World() = default;
  void CreateBullet();
  void DestroyBullet();
  bool CheckLayerMatrix();
  void SetResting(ColliderState& cs, bool resting);
  void NoteChangedNodes();
  void PollBody(BodyState& b);
  void PollCollider(ColliderState& cs, bool mergeChanged);
  static bool FrameOnBodyChanged(ColliderState& cs);
  void PlaceCollider(ColliderState& cs);
  void UnplaceCollider(ColliderState& cs);
  bool BuildShape(ColliderState& cs, const ColliderShapeDesc& desc, const Vec3& scale, bool forceConvex);
  void RebuildBody(BodyState& b);
  void RemoveBodyFromWorld(BodyState& b);
  void SyncBodyPose(BodyState& b);
  void FinishBatches();
  void AddToBatch(ColliderState& cs, const btTransform& t);
  void RemoveFromBatch(ColliderState& cs);
  void AddOwnObject(ColliderState& cs, Kind kind, bool trigger, const btTransform& t);
  void RemoveOwnObject(ColliderState& cs);
  void WakeTouching(btCollisionObject* obj);
  void WakeOverlapping(const btVector3& min, const btVector3& max);
  void ApplyPending(BodyState& b);
  static void ClearPending(Rigidbody& rb);
  void ApplyInitialVelocities(BodyState& b);
  void SimulateWheels(BodyState& b, float dt);
  void WriteBack(BodyState& b);
  void CollectAndDispatch();
  void Deliver(const PairEvent& e);
  static bool Listens(ColliderState& cs);
  void DeliverExit(const LivePair& pair, Collider* leaving);
  BodyState* OwnerOf(const ColliderState& cs, bool& waiting) const;
  void Reject(ColliderState& cs, const std::string& problem);
  void ResetIfEmpty();

  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btBroadphaseInterface> broadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;
  std::unique_ptr<btOverlapFilterCallback> filter_;

  std::vector<std::unique_ptr<ColliderState>> colliders_;  // by serial
  std::vector<Collider*> sweep_;                           // the same order: what a step checks
  std::vector<std::unique_ptr<BodyState>> bodies_;         // by serial
  std::map<int, std::unique_ptr<StaticBatch>> batches_;    // by layer
  std::map<PairKey, LivePair> pairs_;
  // Scratch of the event pass, kept between steps so a steady scene allocates nothing.
  std::vector<FoundPair> found_;
  std::vector<ContactPoint> scanContacts_, contacts_;
  std::vector<PairEvent> events_;
  Collision forA_, forB_;
  bool dispatching_ = false;
  std::map<std::string, std::weak_ptr<MeshData>> meshes_;
  std::unordered_map<const Node*, BodyState*> bodyByNode_;  // lookups only: order never matters
  std::uint64_t nextSerial_ = 1;
  bool used_ = false;           // the Bullet world holds (or held) something since it was made
  bool resetPending_ = false;   // it emptied: make a fresh one before the next use
  bool ownersDirty_ = true;     // a body came or went: every collider looks for its owner again
  bool syncing_ = false;
  bool mergeBuilt_ = true;
  // Collision matrix among the layers in use, to notice changes.
  std::vector<unsigned> matrixSeen_;
  unsigned layersSeen_ = 0;
  unsigned layersKnown_ = 0;
};

// Per-object friction; Bullet multiplies the two sides, so two defaults give a default of 0.6.
inline const float kFriction = 0.7745967f;

inline const ObjectRec* RecOf(const btCollisionObject* o) {
  return o ? static_cast<const ObjectRec*>(o->getUserPointer()) : nullptr;
}

// A convex hull needs volume: false for points on one plane or line (after scaling).
bool HullHasVolume(const std::vector<btVector3>& points, const Vec3& scale);

}  // namespace engine::physics
