#pragma once
// The scene graph: named nodes with ordered children, a local transform with a cached world
// transform, activation, a physics layer and components. Nodes are owned by their parent (or by
// the scene when at the top); game code keeps `NodeRef`/`Ref<T>` to nodes it does not own, since a
// destroyed node is gone at once.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class Node;
using NodePtr = std::shared_ptr<Node>;

class Node : public std::enable_shared_from_this<Node> {
 public:
  // A new node under `parent`, or at the top of the scene when `parent` is null.
  static Node* Create(std::string name, Node* parent = nullptr);
  // A node outside the scene (templates are built this way, then attached with SetParent).
  static NodePtr CreateDetached(std::string name);
  ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  std::uint64_t id() const { return id_; }
  const std::string& name() const { return name_; }
  void SetName(std::string name);
  int layer() const { return layer_; }
  void SetLayer(int layer);
  // Set by what will move the node and its children (a body the physics drives, a looping
  // animation): their shadows are drawn with the moving casters from the start instead of being
  // drawn into the cached map and taken out of it again once the play starts.
  bool movable() const { return movable_; }
  void MarkMovable() { movable_ = true; }

  // Hierarchy.
  Node* parent() const { return parent_; }
  size_t childCount() const { return children_.size(); }
  Node* GetChild(size_t index) const { return index < children_.size() ? children_[index].get() : nullptr; }
  const std::vector<NodePtr>& children() const { return children_; }
  // Moves under `parent` (null: the top of the scene). With worldPositionStays the world pose is
  // kept, otherwise the local values are.
  void SetParent(Node* parent, bool worldPositionStays = true);
  size_t GetSiblingIndex() const;
  void SetSiblingIndex(size_t index);
  void SetAsLastSibling();
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  bool IsChildOf(const Node* ancestor) const;
  bool inScene() const { return inScene_; }
  // A child by path relative to this node ("imgPopup/btnYes"), inactive nodes included.
  Node* Find(std::string_view path) const;
  // First descendant (depth first, self excluded) with this name.
  Node* FindDeep(std::string_view name) const;
  std::string Path() const;

  // Activation.
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  // Local transform.
  const Vec3& localPosition() const { return localPosition_; }
  const Quat& localRotation() const { return localRotation_; }
  const Vec3& localScale() const { return localScale_; }
  Vec3 localEulerAngles() const;
  void SetLocalPosition(const Vec3& p);
  void SetLocalRotation(const Quat& q);
  void SetLocalEulerAngles(const Vec3& degrees) { SetLocalRotation(EulerToQuat(degrees)); }
  void SetLocalScale(const Vec3& s);
  // World transform.
  const Mat4& localToWorld() const;
  Mat4 worldToLocal() const { return glm::inverse(localToWorld()); }
  Vec3 position() const { return Vec3(localToWorld()[3]); }
  Quat rotation() const;
  Vec3 eulerAngles() const { return QuatToEuler(rotation()); }
  Vec3 lossyScale() const;
  void SetPosition(const Vec3& world);
  void SetRotation(const Quat& world);
  void SetEulerAngles(const Vec3& worldDegrees) { SetRotation(EulerToQuat(worldDegrees)); }
  Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
  Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
  Vec3 up() const { return rotation() * Vec3(0, 1, 0); }
  Vec3 TransformPoint(const Vec3& p) const { return Vec3(localToWorld() * Vec4(p, 1)); }
  Vec3 TransformDirection(const Vec3& d) const { return rotation() * d; }
  Vec3 InverseTransformPoint(const Vec3& p) const { return Vec3(worldToLocal() * Vec4(p, 1)); }
  Vec3 InverseTransformDirection(const Vec3& d) const { return glm::inverse(rotation()) * d; }
  // Bumped on every change of this node's world transform (physics and renderers sync on it).
  std::uint64_t transformVersion() const { return transformVersion_; }
  // Bumped when this node's own local position, rotation or scale or its parent changes, not
  // when a node above it moves (a body's colliders keep their frame while the body drives).
  std::uint64_t localVersion() const { return localVersion_; }
  // A layout node (a UI rectangle) counts its reparenting, reordering and activation in one
  // scene-wide number, and notes its moves in a list, so that the UI layout pass walks the tree only
  // after the former and otherwise reconciles only the nodes that moved.
  void MarkLayoutNode() { layoutNode_ = true; }
  static std::uint64_t layoutVersion();
  static void BumpLayoutVersion();
  // The layout nodes moved since the last call, each once (some may be gone by now).
  static std::vector<std::weak_ptr<Node>> TakeMovedLayoutNodes();
  // The physics sync watches the nodes of its resting static colliders the same way, so that a
  // step looks only at the ones that moved or changed layer. Watches are counted (one per
  // collider); the list holds each watched node once until taken.
  void WatchForPhysics() { ++physicsWatches_; }
  void UnwatchForPhysics() {
    if (physicsWatches_ > 0) --physicsWatches_;
  }
  static std::vector<std::weak_ptr<Node>> TakePhysicsChangedNodes();
  // Scene-wide count of renaming, reparenting, reordering, component additions and removals and
  // destructions: what was looked up along a node's ancestors holds while it stays the same.
  static std::uint64_t structureVersion();

  // Components.
  template <class T>
  T* AddComponent() {
    return static_cast<T*>(AddComponent(std::make_unique<T>()));
  }
  Component* AddComponent(std::unique_ptr<Component> c);
  // By registered class name; null (and a log line) for an unknown name.
  Component* AddComponent(const std::string& className);
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (!c->destroyed_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_ && inScene_) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (auto& ch : children_)
      if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_ && inScene_) return;
    for (auto& c : components_)
      if (!c->destroyed_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (auto& ch : children_) ch->GetComponentsInChildren<T>(out, includeInactive);
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const Node* n = this; n; n = n->parent_)
      if (auto* t = n->GetComponent<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  // Removes a component at the end of the frame (OnDisable/OnDestroy run now).
  void RemoveComponent(Component* c);

  // Destruction: deferred to the end of the frame; the immediate form runs the hooks now.
  static void Destroy(Node* node);
  static void DestroyImmediate(Node* node);
  bool destroyPending() const { return destroyPending_; }
  // Keeps a top-level node across scene switches.
  void DontDestroyOnLoad();
  bool dontDestroyOnLoad() const { return dontDestroyOnLoad_; }

  NodePtr shared() { return shared_from_this(); }
  std::weak_ptr<Node> weak() { return weak_from_this(); }

 private:
  friend class Scene;
  explicit Node(std::string name);
  void MarkWorldDirty();
  void NoteChanged(bool layout);
  void RefreshActive(bool parentActive);
  void WakeComponent(Component* c);
  void EnterScene();
  void Detach();

  std::uint64_t id_;
  std::string name_;
  int layer_ = 0;
  bool movable_ = false;
  bool layoutNode_ = false;
  bool layoutMoved_ = false;
  bool physicsNoted_ = false;
  std::uint32_t physicsWatches_ = 0;
  Node* parent_ = nullptr;
  std::vector<NodePtr> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Vec3 localPosition_{0};
  Quat localRotation_{1, 0, 0, 0};
  Vec3 localScale_{1};
  mutable Mat4 world_{1};
  mutable Quat worldRotation_{1, 0, 0, 0};
  mutable bool worldDirty_ = true;
  mutable std::uint64_t transformVersion_ = 0;
  std::uint64_t localVersion_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool inScene_ = false;
  bool destroyPending_ = false;
  bool destroyed_ = false;
  bool dontDestroyOnLoad_ = false;
};

// A reference that turns null when its node is destroyed.
class NodeRef {
 public:
  NodeRef() = default;
  NodeRef(Node* n) : ref_(n ? n->weak() : std::weak_ptr<Node>()) {}  // NOLINT(implicit)
  // Like a destroyed engine object, a node whose deferred destruction is pending still answers
  // until the end of the frame.
  Node* get() const { return ref_.lock().get(); }
  Node* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const NodeRef& o) const { return get() == o.get(); }

 private:
  std::weak_ptr<Node> ref_;
};

// A reference to a component that turns null with its node.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(T* c) : node_(c ? c->node() : nullptr), comp_(c) {}  // NOLINT(implicit)
  T* get() const {
    Node* n = node_.get();
    return n && comp_ && !comp_->destroyed() ? comp_ : nullptr;
  }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }

 private:
  NodeRef node_;
  T* comp_ = nullptr;
};

}  // namespace engine
