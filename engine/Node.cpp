/*
 * Runs the node tree, in which parents own their children through shared pointers and children
 * point back with raw ones. Local transform changes mark a subtree dirty, and localToWorld
 * rebuilds matrices when asked. RefreshActive carries the active state down the tree and drives
 * the component hooks, with Scene told of each component that wakes, switches on or off, or goes.
 * Shared counters and two lists of changed nodes let observers find changes without scanning the
 * tree.
 */
#include "engine/Node.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/Routine.h"
#include "engine/Scene.h"

namespace engine {
namespace {
std::uint64_t g_nextNodeId = 1;
std::uint64_t g_transformCounter = 1;
std::uint64_t g_layoutCounter = 1;
std::uint64_t g_structureCounter = 1;
std::vector<std::weak_ptr<Node>> g_movedLayoutNodes;
std::vector<std::weak_ptr<Node>> g_physicsChangedNodes;

// Hands out a watcher's list and lets its nodes join the next one.
std::vector<std::weak_ptr<Node>> TakeList(std::vector<std::weak_ptr<Node>>& list, bool Node::*noted) {
  // The swap empties the shared list before the flags drop, so a later change can queue a node
  // again. Entries for nodes that have died are handed out too, so callers must lock each one.
  std::vector<std::weak_ptr<Node>> out;
  out.swap(list);
  for (const auto& w : out)
    if (auto n = w.lock()) (*n).*noted = false;
  return out;
}
}  // namespace

Node::Node(std::string name) : id_(g_nextNodeId++), name_(std::move(name)) {}
Node::~Node() = default;

void Node::SetName(std::string name) {
  name_ = std::move(name);
  ++g_structureCounter;
}

NodePtr Node::CreateDetached(std::string name) { return NodePtr(new Node(std::move(name))); }

Node* Node::Create(std::string name, Node* parent) {
  NodePtr n = CreateDetached(std::move(name));
  if (parent) {
    n->SetParent(parent, false);
  } else {
    Scene::AddRoot(n);
    // RefreshActive counts a node as active only once inScene_ is set, so entering the scene comes
    // first. With a parent, SetParent does both steps.
    n->EnterScene();
    n->RefreshActive(true);
  }
  return n.get();
}

void Node::EnterScene() {
  inScene_ = true;
  for (auto& c : children_) c->EnterScene();
}

bool Node::IsChildOf(const Node* ancestor) const {
  // The walk starts at the node itself, so SetParent also refuses to make a node its own parent.
  for (const Node* p = this; p; p = p->parent_)
    if (p == ancestor) return true;
  return false;
}

void Node::Detach() {
  // Holds a reference while the owning list lets go of the node, which might otherwise be freed in
  // mid-call.
  NodePtr self = shared_from_this();
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), self), sib.end());
    parent_ = nullptr;
  } else if (inScene_) {
    Scene::RemoveRoot(this);
  }
}

void Node::SetParent(Node* newParent, bool worldPositionStays) {
  if (destroyed_) return;
  if (newParent && newParent->IsChildOf(this)) {
    Log::Write("Node " + name_ + ": cannot become a child of its own descendant " + newParent->name_);
    return;
  }
  // A null parent for a node outside the scene is not a repeat: that call turns a detached node
  // into a root.
  if (newParent == parent_ && (newParent || inScene_)) return;
  Vec3 wp{0}, ws{1};
  Quat wr{1, 0, 0, 0};
  if (worldPositionStays) {
    // The world pose is read while the old parent is still attached, since it is derived from that
    // parent.
    wp = position();
    wr = rotation();
    ws = lossyScale();
  }
  NodePtr self = shared_from_this();
  Detach();
  ++g_structureCounter;
  parent_ = newParent;
  if (newParent) {
    newParent->children_.push_back(self);
  } else {
    Scene::AddRoot(self);
  }
  if (worldPositionStays) {
    if (newParent) {
      localPosition_ = newParent->InverseTransformPoint(wp);
      localRotation_ = glm::normalize(glm::inverse(newParent->rotation()) * wr);
      const Vec3 ps = newParent->lossyScale();
      // Undoes the new parent's scale on each axis: a world scale of 6 under a parent scale of 2
      // becomes 3. A zero parent scale yields 0 instead of a division by zero.
      localScale_ = Vec3(ps.x != 0 ? ws.x / ps.x : 0, ps.y != 0 ? ws.y / ps.y : 0, ps.z != 0 ? ws.z / ps.z : 0);
    } else {
      localPosition_ = wp;
      localRotation_ = wr;
      localScale_ = ws;
    }
  }
  worldDirty_ = false;  // force the subtree walk below
  // MarkWorldDirty raises the counter by one for this node before any child, so both versions end
  // up equal: with the counter at 41, each becomes 42.
  localVersion_ = g_transformCounter + 1;
  if (newParent && newParent->layoutNode_) ++g_layoutCounter;
  MarkWorldDirty();
  const bool nowInScene = newParent ? newParent->inScene_ : true;
  if (nowInScene && !inScene_) EnterScene();
  RefreshActive(newParent ? newParent->activeInHierarchy_ : nowInScene);
}

size_t Node::GetSiblingIndex() const {
  const auto& sib = parent_ ? parent_->children_ : Scene::Roots();
  for (size_t i = 0; i < sib.size(); ++i)
    if (sib[i].get() == this) return i;
  return 0;
}

void Node::SetSiblingIndex(size_t index) {
  if (layoutNode_) ++g_layoutCounter;
  ++g_structureCounter;
  if (!parent_) {
    if (!inScene_) return;
    NodePtr self = Scene::RemoveRoot(this);
    if (!self) return;
    Scene::AddRoot(self);
    auto& roots = const_cast<std::vector<NodePtr>&>(Scene::Roots());
    roots.pop_back();
    // This relies on AddRoot having put the node last, where pop_back takes it off again before
    // the insert.
    roots.insert(roots.begin() + static_cast<std::ptrdiff_t>(std::min(index, roots.size())), self);
    return;
  }
  auto& sib = parent_->children_;
  NodePtr self = shared_from_this();
  sib.erase(std::remove(sib.begin(), sib.end(), self), sib.end());
  // The index counts places after the node has been taken out: moving A to 1 in A, B, C gives B,
  // A, C. Larger values clamp to the end, which SetAsLastSibling uses.
  sib.insert(sib.begin() + static_cast<std::ptrdiff_t>(std::min(index, sib.size())), self);
}

void Node::SetAsLastSibling() { SetSiblingIndex(static_cast<size_t>(-1)); }

Node* Node::Find(std::string_view path) const {
  if (path.empty()) return nullptr;
  const Node* cur = this;
  size_t start = 0;
  // Each pass goes down one level and takes the first child with that name. For "a/b" the segments
  // start at 0 and 2. The <= lets a trailing slash ask for a child with an empty name.
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string_view seg = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    const Node* next = nullptr;
    for (auto& c : cur->children_)
      if (c->name_ == seg) {
        next = c.get();
        break;
      }
    if (!next) return nullptr;
    cur = next;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return const_cast<Node*>(cur);
}

Node* Node::FindDeep(std::string_view name) const {
  // Depth first: a match deep under the first child wins over the second child itself.
  for (auto& c : children_) {
    if (c->name_ == name) return c.get();
    if (Node* n = c->FindDeep(name)) return n;
  }
  return nullptr;
}

std::string Node::Path() const {
  std::string p = name_;
  for (const Node* n = parent_; n; n = n->parent_) p = n->name_ + "/" + p;
  return p;
}

void Node::SetActive(bool active) {
  if (activeSelf_ == active || destroyed_) return;
  activeSelf_ = active;
  if (layoutNode_) ++g_layoutCounter;
  RefreshActive(parent_ ? parent_->activeInHierarchy_ : inScene_);
}

void Node::WakeComponent(Component* c) {
  if (c->destroyed_) return;
  // Awake runs once, on first activation, even for a disabled component. Flags are set before the
  // hooks run, so a hook that comes back here does not trigger itself twice.
  if (!c->awoken_) {
    c->awoken_ = true;
    Scene::RegisterComponent(c);
    c->Awake();
  }
  // Checked afresh after Awake, which may have disabled or removed the component or switched off
  // the node.
  if (c->enabled_ && !c->enableCalled_ && activeInHierarchy_ && !c->destroyed_) {
    c->enableCalled_ = true;
    Scene::HookIn(c);
    c->OnEnable();
  }
}

void Node::RefreshActive(bool parentActive) {
  const bool now = inScene_ && parentActive && activeSelf_ && !destroyed_;
  // Children derive their state from this one, so the walk can end where nothing changes.
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  if (now) {
    // Hooks may add components or children: walk by index and over a copy.
    for (size_t i = 0; i < components_.size() && activeInHierarchy_; ++i) WakeComponent(components_[i].get());
  } else {
    for (size_t i = 0; i < components_.size(); ++i) {
      Component* c = components_[i].get();
      if (c->enableCalled_) {
        c->enableCalled_ = false;
        Scene::HookOut(c);
        c->OnDisable();
      }
    }
    Routines::StopAll(this);
  }
  // The copy keeps the children alive through their hooks, and the parent test skips one that a
  // hook has moved elsewhere. They receive the current state, which a hook may have changed since
  // it was computed.
  auto kids = children_;
  for (auto& k : kids)
    if (k->parent_ == this) k->RefreshActive(activeInHierarchy_);
}

Vec3 Node::localEulerAngles() const { return QuatToEuler(localRotation_); }

void Node::SetLocalPosition(const Vec3& p) {
  localPosition_ = p;
  MarkWorldDirty();
  // Marks a change to the node's own local values; a moved ancestor raises only transformVersion_.
  localVersion_ = transformVersion_;
}
void Node::SetLocalRotation(const Quat& q) {
  localRotation_ = glm::normalize(q);
  MarkWorldDirty();
  localVersion_ = transformVersion_;
}
void Node::SetLocalScale(const Vec3& s) {
  localScale_ = s;
  MarkWorldDirty();
  localVersion_ = transformVersion_;
}

void Node::NoteChanged(bool layout) {
  // The flags keep a node in each list at most once until that list is taken.
  if (layout && layoutNode_ && !layoutMoved_) {
    layoutMoved_ = true;
    g_movedLayoutNodes.push_back(weak_from_this());
  }
  if (physicsWatches_ > 0 && !physicsNoted_) {
    physicsNoted_ = true;
    g_physicsChangedNodes.push_back(weak_from_this());
  }
}

void Node::SetLayer(int layer) {
  if (layer == layer_) return;
  layer_ = layer;
  NoteChanged(false);
}

void Node::MarkWorldDirty() {
  transformVersion_ = ++g_transformCounter;
  NoteChanged(true);
  // The version and the note come first, so repeated moves still register. Stopping here relies on
  // a dirty node having only dirty descendants, which localToWorld preserves by cleaning the
  // parent before the child.
  if (worldDirty_) return;
  worldDirty_ = true;
  for (auto& c : children_) c->MarkWorldDirty();
}

std::uint64_t Node::layoutVersion() { return g_layoutCounter; }
std::uint64_t Node::structureVersion() { return g_structureCounter; }
void Node::BumpLayoutVersion() { ++g_layoutCounter; }

std::vector<std::weak_ptr<Node>> Node::TakeMovedLayoutNodes() { return TakeList(g_movedLayoutNodes, &Node::layoutMoved_); }
std::vector<std::weak_ptr<Node>> Node::TakePhysicsChangedNodes() {
  return TakeList(g_physicsChangedNodes, &Node::physicsNoted_);
}

const Mat4& Node::localToWorld() const {
  if (worldDirty_) {
    const Mat4 local = TRS(localPosition_, localRotation_, localScale_);
    if (parent_) {
      world_ = parent_->localToWorld() * local;
      // Rotation is cached apart from the matrix, whose columns also carry scale.
      worldRotation_ = glm::normalize(parent_->rotation() * localRotation_);
    } else {
      world_ = local;
      worldRotation_ = localRotation_;
    }
    worldDirty_ = false;
  }
  return world_;
}

Quat Node::rotation() const {
  // Called for its side effect: it brings worldRotation_ up to date.
  localToWorld();
  return worldRotation_;
}

Vec3 Node::lossyScale() const {
  Vec3 s = localScale_;
  // Multiplies scales axis by axis and ignores rotations between levels, so it is inexact below an
  // unevenly scaled parent with a turned child.
  for (const Node* p = parent_; p; p = p->parent_) s *= p->localScale_;
  return s;
}

void Node::SetPosition(const Vec3& world) {
  SetLocalPosition(parent_ ? parent_->InverseTransformPoint(world) : world);
}

void Node::SetRotation(const Quat& world) {
  SetLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * world : world);
}

Component* Node::AddComponent(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  // The owner is set and the component stored before waking, so its hooks can reach the node. On
  // an inactive node, Awake waits for RefreshActive.
  raw->node_ = this;
  components_.push_back(std::move(c));
  ++g_structureCounter;
  if (activeInHierarchy_) WakeComponent(raw);
  return raw;
}

Component* Node::AddComponent(const std::string& className) {
  auto c = ComponentRegistry::Create(className);
  if (!c) {
    Log::Write("Node " + name_ + ": unknown component class " + className);
    return nullptr;
  }
  return AddComponent(std::move(c));
}

void Node::RemoveComponent(Component* c) {
  if (!c || c->node_ != this || c->destroyed_) return;
  if (c->enableCalled_) {
    c->enableCalled_ = false;
    Scene::HookOut(c);
    c->OnDisable();
  }
  if (c->awoken_) c->OnDestroy();
  // The object stays in components_, so index walks and pointers held during hooks remain valid.
  c->destroyed_ = true;
  ++g_structureCounter;
  Scene::UnregisterComponent(c);
}

void Node::Destroy(Node* node) {
  if (!node || node->destroyPending_ || node->destroyed_) return;
  // Prevents a second queue entry. DestroyImmediate does not test this flag, so it can still
  // destroy a node that is waiting.
  node->destroyPending_ = true;
  Scene::QueueDestroy(node);
}

void Node::DestroyImmediate(Node* node) {
  if (!node || node->destroyed_) return;
  // Keeps the node alive past Detach, which may drop its last owner.
  NodePtr keep = node->shared_from_this();
  ++g_structureCounter;
  // Disable hooks and routines first, as if the node were switched off.
  if (node->activeInHierarchy_) node->RefreshActive(false);
  struct Walk {
    static void Run(Node* n) {
      // Set before the hooks, so SetActive and SetParent calls they make on this node do nothing.
      // Parents are handled before their children, and only the top node is detached.
      n->destroyed_ = true;
      Routines::StopAll(n);
      for (size_t i = 0; i < n->components_.size(); ++i) {
        Component* c = n->components_[i].get();
        if (c->destroyed_) continue;
        if (c->awoken_) c->OnDestroy();
        c->destroyed_ = true;
        Scene::UnregisterComponent(c);
      }
      auto kids = n->children_;
      for (auto& k : kids) Run(k.get());
    }
  };
  Walk::Run(node);
  node->Detach();
  node->inScene_ = false;
}

void Node::DontDestroyOnLoad() { dontDestroyOnLoad_ = true; }

// ---- Component

void Component::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // Before Awake only the flag is stored, and WakeComponent reads it later.
  if (!node_ || !awoken_ || destroyed_) return;
  if (on && !enableCalled_ && node_->activeInHierarchy()) {
    enableCalled_ = true;
    Scene::HookIn(this);
    OnEnable();
  } else if (!on && enableCalled_) {
    // Testing enableCalled_ keeps the hooks paired: OnDisable runs only after an OnEnable.
    enableCalled_ = false;
    Scene::HookOut(this);
    OnDisable();
  }
}

bool Component::isActiveAndEnabled() const { return enabled_ && !destroyed_ && node_ && node_->activeInHierarchy(); }

}  // namespace engine
