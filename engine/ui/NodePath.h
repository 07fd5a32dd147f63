#pragma once
// Node references in UI templates are paths relative to the component's node: "" none, "." the
// node itself, ".." its parent, "Checkmark" a child, "../TogglePanel" a sibling.
#include <string_view>

#include "engine/Node.h"

namespace engine {

inline Node* ResolveNodePath(Node* from, std::string_view path) {
  if (!from || path.empty()) return nullptr;
  Node* cur = from;
  while (!path.empty() && cur) {
    const size_t slash = path.find('/');
    const std::string_view seg = path.substr(0, slash);
    if (seg == "..") cur = cur->parent();
    else if (!seg.empty() && seg != ".") cur = cur->Find(seg);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return cur;
}

}  // namespace engine
