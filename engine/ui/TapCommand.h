#pragma once
// What the console's `tap <node path>` checks before it puts a finger on a UI node.
#include <string>
#include <string_view>

#include "engine/Math.h"
#include "engine/Node.h"

namespace engine {

// A node by path: the first segment is any node of that name in the scene (switched off or
// not), the rest a path below it; an active match wins over a switched-off one.
Node* FindUINode(std::string_view path);

struct TapCheck {
  bool ok = false;
  Vec2 position{0};        // the node's centre in input units
  Node* hit = nullptr;     // what a finger there lands on (ok)
  Node* coveredBy = nullptr;
  std::string refusal;     // why a player could not tap it
};

// Whether a player's finger at the centre of `target` would land on it.
TapCheck CheckTap(Node* target);

}  // namespace engine
