#pragma once
// Building node trees from templates (docs/ASSETS.md) and copying live trees. A tree is built
// outside the scene, its component fields are set, and only then is it attached, so that every
// Awake sees its template values.
#include <string>

#include "engine/Json.h"
#include "engine/Node.h"
#include "engine/Resources.h"

namespace engine {

// Under `parent` (null: top of the scene), keeping the template's local transform.
Node* Instantiate(const Template& tpl, Node* parent);
// By resource path; null and a log line naming the path when there is no such template.
Node* Instantiate(const std::string& templatePath, Node* parent);
Node* InstantiateJson(const Json& nodeJson, Node* parent, const std::string& context);
// A copy of a live tree, components and their fields included.
Node* Instantiate(Node* original, Node* parent);
// The tree outside the scene (attach with SetParent); null on a broken root entry.
NodePtr BuildDetached(const Json& nodeJson, const std::string& context);

// A node in the template shape, plus "world" (world position) and "active" in hierarchy when
// `forDump` is set.
Json NodeToJson(const Node& node, bool forDump);
Json ComponentToJson(const Component& c);

}  // namespace engine
