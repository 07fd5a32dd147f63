#pragma once
// Behaviour attached to a node. Hooks follow the frame: Awake at creation (once the node is in
// the scene and active), OnEnable/OnDisable, Start before the first step it takes part in,
// FixedUpdate each physics step, Update each frame, LateUpdate after it, and OnDestroy.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Fields.h"
#include "engine/Math.h"

namespace engine {

class Node;
class Collider;

struct ContactPoint {
  Vec3 point{0};
  Vec3 normal{0};
  float separation = 0;
};

// What a collision hook receives: the other collider and node, the contacts of this step.
struct Collision {
  Collider* collider = nullptr;
  Node* other = nullptr;
  Vec3 relativeVelocity{0};
  std::vector<ContactPoint> contacts;
};

class Component {
 public:
  virtual ~Component() = default;
  virtual const char* ClassName() const = 0;
  // The serialisable settings, in declaration order (templates, `dump`, cloning).
  virtual void Fields(FieldIO&) {}

  Node* node() const { return node_; }
  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  bool isActiveAndEnabled() const;
  bool destroyed() const { return destroyed_; }

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider*) {}
  virtual void OnTriggerStay(Collider*) {}
  virtual void OnTriggerExit(Collider*) {}
  virtual void OnCollisionEnter(const Collision&) {}
  virtual void OnCollisionStay(const Collision&) {}
  virtual void OnCollisionExit(const Collision&) {}

 private:
  friend class Node;
  friend class Scene;
  Node* node_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool enableCalled_ = false;
  bool started_ = false;
  bool destroyed_ = false;
  int sceneSlot_ = -1;
};

// Makes components by class name for templates.
class ComponentRegistry {
 public:
  using Factory = std::function<std::unique_ptr<Component>()>;
  static void Register(const char* className, Factory factory);
  static std::unique_ptr<Component> Create(const std::string& className);
  static bool Has(const std::string& className);
  static std::vector<std::string> Names();
};

template <class T>
struct ComponentRegistrar {
  explicit ComponentRegistrar(const char* name) {
    ComponentRegistry::Register(name, [] { return std::make_unique<T>(); });
  }
};

}  // namespace engine

// Inside a component class: its type name.
#define CURBSIDE_COMPONENT(Class)                          \
 public:                                                   \
  static constexpr const char* kClassName = #Class;        \
  const char* ClassName() const override { return #Class; }

// In the component's .cpp: makes it available to templates by name.
#define CURBSIDE_REGISTER_COMPONENT(Class) \
  static const ::engine::ComponentRegistrar<Class> curbsideRegistrar_##Class(#Class)
