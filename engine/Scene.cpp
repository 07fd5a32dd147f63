/*
 * Keeps the top-level nodes and live components in one static state, runs the frame hooks over
 * them, and maps class names to component factories. A registered component gets a creation number
 * and a slot. While enabled it also sits in a list per hook and remembers its index in each, so
 * leaving means blanking one entry. Hooks may add, disable or destroy components while a pass
 * walks these lists, so moving entries, by compaction or sorting, waits until no pass is running.
 */
#include "engine/Scene.h"

#include <algorithm>
#include <map>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Template.h"

namespace engine {
namespace {
// Components in creation order, with holes where one went until the next compaction.
struct SlotList {
  std::vector<Component*> slots;
  size_t holes = 0;
  bool unsorted = false;  // one came back out of order: sorted before the next pass
  std::uint64_t lastOrder = 0;
};
// The pending starts (every enabled component with a frame hook until it has started), then the
// FixedUpdate, Update and LateUpdate lists: only components enabled in an active node.
enum { kStarts, kFixed, kUpdate, kLate, kHookLists };

struct SceneState {
  std::vector<NodePtr> roots;
  std::vector<Component*> slots;
  size_t holes = 0;
  SlotList hooks[kHookLists];
  // Switched off during a pass: they keep their places until it ends, so one switched back on
  // meanwhile still has its turn.
  std::vector<Component*> leaving;
  std::uint64_t nextOrder = 1;
  int passes = 0;
  std::vector<std::weak_ptr<Node>> destroyQueue;
  std::string currentPath;
};
SceneState& State() {
  static SceneState s;
  return s;
}

}  // namespace

// Runs when a pass ends and after destructions. Entries slide down over the holes and keep their
// order: {A, null, B} becomes {A, B}, and B's stored index goes from 2 to 1.
void Scene::CompactSlots() {
  auto& s = State();
  if (s.passes > 0) return;
  if (!s.leaving.empty()) {
    // No pass runs now, so HookOut blanks entries at once instead of queueing them here again.
    auto leaving = std::move(s.leaving);
    s.leaving.clear();
    for (Component* c : leaving)
      if (!c->enableCalled_) HookOut(c);
  }
  bool any = s.holes > 0;
  for (const SlotList& l : s.hooks) any |= l.holes > 0;
  if (!any) return;
  size_t w = 0;
  for (size_t r = 0; r < s.slots.size(); ++r) {
    Component* c = s.slots[r];
    if (!c) continue;
    c->sceneSlot_ = static_cast<int>(w);
    s.slots[w++] = c;
  }
  s.slots.resize(w);
  s.holes = 0;
  for (int k = 0; k < kHookLists; ++k) {
    SlotList& l = s.hooks[k];
    if (l.holes == 0) continue;
    size_t out = 0;
    for (size_t r = 0; r < l.slots.size(); ++r) {
      Component* c = l.slots[r];
      if (!c) continue;
      c->hookSlots_[k] = static_cast<int>(out);
      l.slots[out++] = c;
    }
    l.slots.resize(out);
    l.holes = 0;
  }
}

namespace {
Node* FindIn(const NodePtr& n, std::string_view name, bool includeInactive) {
  // An inactive node rules out its whole subtree, since nothing below it can be active in the
  // hierarchy.
  if (!includeInactive && !n->activeInHierarchy()) return nullptr;
  if (n->name() == name) return n.get();
  for (auto& c : n->children())
    if (Node* f = FindIn(c, name, includeInactive)) return f;
  return nullptr;
}

}  // namespace

// Visits, in creation order, the components of `list` that exist when the pass begins and are
// active and enabled when their turn comes.
template <class Fn>
void Scene::Pass(std::vector<Component*>& list, Fn&& fn) {
  auto& s = State();
  // Only the outermost pass may sort, as sorting moves entries under any loop already running.
  if (s.passes == 0) SortHookLists();
  ++s.passes;
  // Hooks may append to the list: the fixed count leaves newcomers to the next pass, and indexing
  // survives a reallocation that would invalidate iterators.
  const size_t n = list.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = list[i];
    if (c && !c->destroyed() && c->isActiveAndEnabled()) fn(c);
  }
  --s.passes;
  CompactSlots();
}

namespace {
// Blanks the entry only if the stored index really leads to this component, so dropping it twice
// does not count a second hole.
void Drop(SlotList& l, int& slot, Component* c) {
  if (slot >= 0 && static_cast<size_t>(slot) < l.slots.size() && l.slots[slot] == c) {
    l.slots[slot] = nullptr;
    ++l.holes;
  }
  slot = -1;
}
}  // namespace

const std::vector<NodePtr>& Scene::Roots() { return State().roots; }

Node* Scene::Find(std::string_view nameOrPath) {
  const size_t slash = nameOrPath.find('/');
  // For "A/B/C" this is "A", and "B/C" is looked up below it; without a slash it is the whole
  // name. If the rest is not found, the next root is tried.
  const std::string_view first = nameOrPath.substr(0, slash);
  for (auto& r : State().roots) {
    Node* n = FindIn(r, first, false);
    if (!n) continue;
    if (slash == std::string_view::npos) return n;
    Node* rest = n->Find(nameOrPath.substr(slash + 1));
    if (rest && rest->activeInHierarchy()) return rest;
  }
  return nullptr;
}

Node* Scene::FindIncludingInactive(std::string_view name) {
  for (auto& r : State().roots)
    if (Node* n = FindIn(r, name, true)) return n;
  return nullptr;
}

void Scene::AddRoot(NodePtr n) { State().roots.push_back(std::move(n)); }

NodePtr Scene::RemoveRoot(Node* n) {
  auto& roots = State().roots;
  for (auto it = roots.begin(); it != roots.end(); ++it)
    if (it->get() == n) {
      NodePtr keep = *it;
      roots.erase(it);
      return keep;
    }
  return nullptr;
}

void Scene::RegisterComponent(Component* c) {
  auto& s = State();
  c->sceneSlot_ = static_cast<int>(s.slots.size());
  // Unlike the slot, this number is left alone by compaction, so it can restore creation order
  // after a component is switched off and on.
  c->order_ = s.nextOrder++;
  s.slots.push_back(c);
}

void Scene::HookIn(Component* c) {
  auto& s = State();
  if (c->sceneSlot_ < 0 || c->destroyed_) return;
  const unsigned h = c->hooks();
  // The pending list gets mask 0, which never matches, unless the component has a frame hook and
  // has not started.
  const unsigned want[kHookLists] = {h & kFrameHooks && !c->started_ ? kAllHooks : 0u, kHookFixedUpdate, kHookUpdate,
                                     kHookLateUpdate};
  for (int k = 0; k < kHookLists; ++k) {
    if (!(h & want[k])) continue;
    SlotList& l = s.hooks[k];
    const int slot = c->hookSlots_[k];
    if (slot >= 0 && static_cast<size_t>(slot) < l.slots.size() && l.slots[slot] == c) continue;  // never left
    // Say orders 3 and 5 are listed and 4 returns: 4 < 5, so the list must be sorted before the
    // next outermost pass.
    if (c->order_ < l.lastOrder) l.unsorted = true;
    l.lastOrder = std::max(l.lastOrder, c->order_);
    c->hookSlots_[k] = static_cast<int>(l.slots.size());
    l.slots.push_back(c);
  }
}

void Scene::HookOut(Component* c) {
  auto& s = State();
  if (s.passes > 0) {
    // The entry stays put until CompactSlots; meanwhile Pass skips it through its enabled check.
    if (std::find(s.leaving.begin(), s.leaving.end(), c) == s.leaving.end()) s.leaving.push_back(c);
    return;
  }
  for (int k = 0; k < kHookLists; ++k) Drop(s.hooks[k], c->hookSlots_[k], c);
}

void Scene::SortHookLists() {
  auto& s = State();
  for (int k = 0; k < kHookLists; ++k) {
    SlotList& l = s.hooks[k];
    if (!l.unsorted) continue;
    // Holes go first because the comparison reads order_ through both pointers.
    std::erase(l.slots, nullptr);
    l.holes = 0;
    std::sort(l.slots.begin(), l.slots.end(), [](const Component* a, const Component* b) { return a->order_ < b->order_; });
    for (size_t i = 0; i < l.slots.size(); ++i) l.slots[i]->hookSlots_[k] = static_cast<int>(i);
    l.unsorted = false;
  }
}

void Scene::UnregisterComponent(Component* c) {
  auto& s = State();
  // Blanked at once even during a pass, since no list may keep a pointer to a component that is
  // going away.
  if (c->sceneSlot_ >= 0 && static_cast<size_t>(c->sceneSlot_) < s.slots.size() && s.slots[c->sceneSlot_] == c) {
    s.slots[c->sceneSlot_] = nullptr;
    ++s.holes;
  }
  c->sceneSlot_ = -1;
  std::erase(s.leaving, c);
  for (int k = 0; k < kHookLists; ++k) Drop(s.hooks[k], c->hookSlots_[k], c);
}

void Scene::QueueDestroy(Node* n) { State().destroyQueue.push_back(n->weak()); }

void Scene::FlushDestroyQueue() {
  auto& s = State();
  while (!s.destroyQueue.empty()) {
    // Destroying may queue more nodes; they land in the emptied member and the outer loop takes
    // them next.
    auto queue = std::move(s.destroyQueue);
    s.destroyQueue.clear();
    for (auto& w : queue)
      if (auto n = w.lock()) Node::DestroyImmediate(n.get());
  }
  CompactSlots();
}

// Pass filters here too, so inactive and disabled components are not visited.
void Scene::ForEachComponent(const std::function<void(Component*)>& fn) { Pass(State().slots, fn); }

void Scene::RunStarts() {
  auto& s = State();
  Pass(s.hooks[kStarts].slots, [&s](Component* c) {
    if (!c->started_) {
      // Set before Start runs, so switching the component off and on inside it does not make it
      // pending again.
      c->started_ = true;
      // Out of the pending list first: Start may destroy its own node.
      Drop(s.hooks[kStarts], c->hookSlots_[kStarts], c);
      c->Start();
    }
  });
}
void Scene::RunFixedUpdate() {
  Pass(State().hooks[kFixed].slots, [](Component* c) {
    // One enabled after the last RunStarts is already listed here but waits until it has started.
    if (c->started_) c->FixedUpdate();
  });
}
void Scene::RunUpdate() {
  Pass(State().hooks[kUpdate].slots, [](Component* c) {
    if (c->started_) c->Update();
  });
}
void Scene::RunLateUpdate() {
  Pass(State().hooks[kLate].slots, [](Component* c) {
    if (c->started_) c->LateUpdate();
  });
}

size_t Scene::nodeCount() {
  size_t n = 0;
  std::function<void(const NodePtr&)> count = [&](const NodePtr& p) {
    ++n;
    for (auto& c : p->children()) count(c);
  };
  for (auto& r : State().roots) count(r);
  return n;
}

void Scene::Unload() {
  auto roots = State().roots;
  for (auto& r : roots)
    if (!r->dontDestroyOnLoad()) Node::DestroyImmediate(r.get());
  FlushDestroyQueue();
}

bool Scene::Load(const std::string& path) {
  // Loaded before Unload, so a missing template leaves the current scene in place.
  auto tpl = Resources::LoadTemplate(path);
  if (!tpl) {
    Log::Write("Scene cannot be found: " + path);
    return false;
  }
  Unload();
  State().currentPath = path;
  const Json* kids = tpl->root.contains("children") ? &tpl->root["children"] : nullptr;
  if (kids && kids->is_array())
    for (const auto& child : *kids) InstantiateJson(child, nullptr, path);
  return true;
}

const std::string& Scene::currentPath() { return State().currentPath; }

// ---- registry

namespace {
std::map<std::string, ComponentRegistry::Factory>& Factories() {
  // Built on first use, so it can take registrations made during static initialisation.
  static std::map<std::string, ComponentRegistry::Factory> f;
  return f;
}
}  // namespace

void ComponentRegistry::Register(const char* className, Factory factory) { Factories()[className] = std::move(factory); }

std::unique_ptr<Component> ComponentRegistry::Create(const std::string& className) {
  auto it = Factories().find(className);
  return it == Factories().end() ? nullptr : it->second();
}

bool ComponentRegistry::Has(const std::string& className) { return Factories().count(className) > 0; }

std::vector<std::string> ComponentRegistry::Names() {
  std::vector<std::string> out;
  for (auto& [k, v] : Factories()) out.push_back(k);
  return out;
}

}  // namespace engine
