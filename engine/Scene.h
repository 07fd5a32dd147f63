#pragma once
// The loaded scene: its top-level nodes, every live component (for the frame loop), scene-wide
// lookups and the end-of-frame destruction queue.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Node.h"

namespace engine {

class Scene {
 public:
  static const std::vector<NodePtr>& Roots();
  // First active node with this name (depth first from the top nodes, in order); a name with '/'
  // is a path whose first segment is found this way.
  static Node* Find(std::string_view nameOrPath);
  static Node* FindIncludingInactive(std::string_view name);
  template <class T>
  static T* FindObjectOfType(bool includeInactive = false) {
    for (auto& r : Roots())
      if (auto* t = r->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  static std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    std::vector<T*> out;
    for (auto& r : Roots()) r->GetComponentsInChildren<T>(out, includeInactive);
    return out;
  }

  // Destroys every top-level node not kept across scene switches (immediately).
  static void Unload();
  // Unload, then instantiate the scene template at `path` ("Scene/Game"): each child of the
  // template's root becomes a top-level node. False (and a log line) when the template is missing.
  static bool Load(const std::string& path);
  static const std::string& currentPath();

  // Frame-loop passes over live components, tolerant of changes made by the hooks.
  static void ForEachComponent(const std::function<void(Component*)>& fn);
  static void RunStarts();
  static void RunFixedUpdate();
  static void RunUpdate();
  static void RunLateUpdate();
  // Deferred destructions requested during the frame.
  static void FlushDestroyQueue();
  static size_t nodeCount();

 private:
  friend class Node;
  friend class Component;
  static void AddRoot(NodePtr n);
  static NodePtr RemoveRoot(Node* n);
  static void RegisterComponent(Component* c);
  static void UnregisterComponent(Component* c);
  // Into the hook lists when it is enabled in an active node, out when it stops being.
  static void HookIn(Component* c);
  static void HookOut(Component* c);
  static void SortHookLists();
  static void QueueDestroy(Node* n);
  static void CompactSlots();
  template <class Fn>
  static void Pass(std::vector<Component*>& list, Fn&& fn);
};

}  // namespace engine
