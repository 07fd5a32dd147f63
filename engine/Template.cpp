/*
 * Builds node trees from JSON and writes live nodes back to JSON. Build makes a detached node,
 * blank or from a nested template, then ApplyOverrides sets what the entry gives, adds components
 * and calls Build for each child; the finished tree is attached to its parent last. Bad parts are
 * logged with their context and skipped, so the rest can still load. Cloning a live node uses both
 * directions: NodeToJson, then the same build.
 */
#include "engine/Template.h"

#include "engine/Layers.h"
#include "engine/Log.h"

namespace engine {
namespace {
// Children and nested templates both add a level. A template that names itself as its prefab is
// tried at depths 0 to 16 and refused at 17, and the null travels back up so nothing is built.
constexpr int kMaxPrefabDepth = 16;

bool ReadVec3(const Json& j, const char* key, Vec3& out, const std::string& ctx) {
  auto it = j.find(key);
  if (it == j.end()) return true;
  // Read into a temporary, so a bad value leaves the output untouched. A missing key leaves it
  // too, but returns true.
  Vec3 v;
  if (!FromJsonValue(*it, v)) {
    Log::Write("Template " + ctx + ": \"" + key + "\" must be three finite numbers");
    return false;
  }
  out = v;
  return true;
}

void ApplyComponents(Node& node, const Json& j, const std::string& ctx) {
  auto comps = j.find("components");
  if (comps == j.end()) return;
  if (!comps->is_array()) {
    Log::Write("Template " + ctx + ": \"components\" must be an array");
    return;
  }
  for (const auto& cj : *comps) {
    if (!cj.is_object() || !cj.contains("class") || !cj["class"].is_string()) {
      Log::Write("Template " + ctx + ": a component without a class name is skipped");
      continue;
    }
    const std::string cls = cj["class"].get<std::string>();
    auto c = ComponentRegistry::Create(cls);
    if (!c) {
      Log::Write("Template " + ctx + ": unknown component class " + cls);
      continue;
    }
    auto fields = cj.find("fields");
    if (fields != cj.end()) {
      if (!fields->is_object()) {
        Log::Write("Template " + ctx + ": fields of " + cls + " must be an object");
      } else {
        FieldIO io = FieldIO::Reader(*fields);
        // Fields are read before the component joins the node, so it arrives with its values set.
        // Field errors are only logged: the component is still added.
        c->Fields(io);
        for (const auto& e : io.errors()) Log::Write("Template " + ctx + ": " + cls + " " + e);
        for (const auto& k : io.UnknownKeys()) Log::Write("Template " + ctx + ": " + cls + " has no field " + k);
      }
    }
    node.AddComponent(std::move(c));
  }
}

NodePtr Build(const Json& j, const std::string& ctx, int depth);

// For a prefab entry the node is already filled: keys given here replace its values, while
// components and children are added to those the prefab brought.
void ApplyOverrides(Node& node, const Json& j, const std::string& ctx, int depth) {
  if (auto it = j.find("name"); it != j.end()) {
    if (it->is_string())
      node.SetName(it->get<std::string>());
    else
      Log::Write("Template " + ctx + ": \"name\" must be a string");
  }
  if (auto it = j.find("active"); it != j.end()) {
    if (it->is_boolean())
      node.SetActive(it->get<bool>());
    else
      Log::Write("Template " + ctx + ": \"active\" must be true or false");
  }
  if (auto it = j.find("layer"); it != j.end()) {
    // A value of another type leaves -1, which fails the range check below.
    int layer = -1;
    if (it->is_string()) layer = Layers::NameToLayer(it->get<std::string>());
    if (it->is_number_integer()) layer = it->get<int>();
    if (layer < 0 || layer >= Layers::kCount)
      Log::Write("Template " + ctx + ": unknown layer " + it->dump());
    else
      node.SetLayer(layer);
  }
  // Only what the entry gives is set (reading Euler angles back from a rotation is not free).
  if (auto it = j.find("position"); it != j.end()) {
    Vec3 p = node.localPosition();
    if (ReadVec3(j, "position", p, ctx)) node.SetLocalPosition(p);
  }
  if (auto it = j.find("euler"); it != j.end()) {
    Vec3 e = node.localEulerAngles();
    if (ReadVec3(j, "euler", e, ctx)) node.SetLocalEulerAngles(e);
  }
  if (auto it = j.find("scale"); it != j.end()) {
    Vec3 s = node.localScale();
    if (ReadVec3(j, "scale", s, ctx)) node.SetLocalScale(s);
  }
  ApplyComponents(node, j, ctx);
  if (auto kids = j.find("children"); kids != j.end()) {
    if (!kids->is_array()) {
      Log::Write("Template " + ctx + ": \"children\" must be an array");
    } else {
      // Each child is complete before it is attached; one that fails to build is dropped and its
      // siblings stay.
      for (const auto& kj : *kids)
        if (NodePtr k = Build(kj, ctx, depth + 1)) k->SetParent(&node, false);
    }
  }
}

NodePtr Build(const Json& j, const std::string& ctx, int depth) {
  if (!j.is_object()) {
    Log::Write("Template " + ctx + ": a node entry is not an object");
    return nullptr;
  }
  if (depth > kMaxPrefabDepth) {
    Log::Write("Template " + ctx + ": nested too deeply");
    return nullptr;
  }
  NodePtr node;
  if (auto pf = j.find("prefab"); pf != j.end()) {
    if (!pf->is_string()) {
      Log::Write("Template " + ctx + ": \"prefab\" must be a resource path");
      return nullptr;
    }
    const std::string path = pf->get<std::string>();
    auto tpl = Resources::LoadTemplate(path);
    if (!tpl) {
      Log::Write("Template " + ctx + ": missing nested template " + path);
      return nullptr;
    }
    // The nested path becomes the context, so messages name the template they concern; the
    // overrides below are logged under the outer one.
    node = Build(tpl->root, path, depth + 1);
    if (!node) return nullptr;
  } else {
    node = Node::CreateDetached("");
  }
  ApplyOverrides(*node, j, ctx, depth);
  return node;
}

Node* Attach(NodePtr n, Node* parent) {
  if (!n) return nullptr;
  // The returned pointer does not own the node: after this the tree keeps it alive.
  n->SetParent(parent, false);
  return n.get();
}
}  // namespace

NodePtr BuildDetached(const Json& nodeJson, const std::string& context) { return Build(nodeJson, context, 0); }

Node* InstantiateJson(const Json& nodeJson, Node* parent, const std::string& context) {
  return Attach(BuildDetached(nodeJson, context), parent);
}

Node* Instantiate(const Template& tpl, Node* parent) { return InstantiateJson(tpl.root, parent, tpl.path); }

Node* Instantiate(const std::string& templatePath, Node* parent) {
  auto tpl = Resources::LoadTemplate(templatePath);
  if (!tpl) {
    Log::Write("Template cannot be found: " + templatePath);
    return nullptr;
  }
  return Instantiate(*tpl, parent);
}

Json ComponentToJson(const Component& c) {
  Json fields = Json::object();
  FieldIO io = FieldIO::Writer(fields);
  // The same Fields serves reading and writing, so it is not const; given a Writer it fills the
  // JSON object.
  const_cast<Component&>(c).Fields(io);
  Json out = Json::object();
  out["class"] = c.ClassName();
  out["fields"] = std::move(fields);
  return out;
}

Json NodeToJson(const Node& node, bool forDump) {
  Json j = Json::object();
  j["name"] = node.name();
  // A dump shows the effective state. A copy takes the node's own flag, or one made from under an
  // inactive parent would stay off elsewhere.
  j["active"] = forDump ? node.activeInHierarchy() : node.activeSelf();
  const std::string& layer = Layers::LayerToName(node.layer());
  // A layer without a name is written as its number; ApplyOverrides reads either form.
  if (layer.empty())
    j["layer"] = node.layer();
  else
    j["layer"] = layer;
  j["position"] = ToJsonValue(node.localPosition());
  j["euler"] = ToJsonValue(node.localEulerAngles());
  j["scale"] = ToJsonValue(node.localScale());
  if (forDump) j["world"] = ToJsonValue(node.position());
  Json comps = Json::array();
  for (auto& c : node.components())
    if (!c->destroyed()) comps.push_back(ComponentToJson(*c));
  j["components"] = std::move(comps);
  Json kids = Json::array();
  for (auto& k : node.children()) kids.push_back(NodeToJson(*k, forDump));
  j["children"] = std::move(kids);
  return j;
}

Node* Instantiate(Node* original, Node* parent) {
  if (!original) return nullptr;
  // The copy holds what the JSON carries, so component state that Fields does not list starts as
  // the factory made it.
  Json j = NodeToJson(*original, false);
  // Keep the exact rotation rather than its Euler round trip.
  NodePtr copy = BuildDetached(j, original->name());
  if (!copy) return nullptr;
  copy->SetLocalRotation(original->localRotation());
  return Attach(copy, parent);
}

}  // namespace engine
