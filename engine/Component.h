#pragma once
// Behaviour attached to a node. Hooks follow the frame: Awake at creation (once the node is in
// the scene and active), OnEnable/OnDisable, Start before the first step it takes part in,
// FixedUpdate each physics step, Update each frame, LateUpdate after it, and OnDestroy.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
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

// The hooks a component class overrides: the frame passes visit only the components that have
// the hook (a scene has a thousand mesh renderers and colliders with none), and contacts go only
// to the components that hear triggers or collisions.
enum ComponentHook : unsigned {
  kHookStart = 1,
  kHookFixedUpdate = 2,
  kHookUpdate = 4,
  kHookLateUpdate = 8,
  kHookTrigger = 16,    // any of OnTriggerEnter/Stay/Exit
  kHookCollision = 32,  // any of OnCollisionEnter/Stay/Exit
};
constexpr unsigned kFrameHooks = 15;
constexpr unsigned kAllHooks = 63;

class Component {
 public:
  virtual ~Component() = default;
  virtual const char* ClassName() const = 0;
  // Which of the hooks the class overrides (CURBSIDE_COMPONENT fills it in).
  virtual unsigned hooks() const { return kAllHooks; }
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
  std::uint64_t order_ = 0;              // creation order, which the passes keep
  int hookSlots_[4] = {-1, -1, -1, -1};  // in the pending starts and the three update lists
};

// The hooks `T` or one of its bases overrides: the member pointer names the class that declared it.
template <class T>
constexpr unsigned HookMaskOf() {
  using Hook = void (Component::*)();
  using TriggerHook = void (Component::*)(Collider*);
  using CollisionHook = void (Component::*)(const Collision&);
  constexpr bool trigger = !std::is_same_v<decltype(&T::OnTriggerEnter), TriggerHook> ||
                           !std::is_same_v<decltype(&T::OnTriggerStay), TriggerHook> ||
                           !std::is_same_v<decltype(&T::OnTriggerExit), TriggerHook>;
  constexpr bool collision = !std::is_same_v<decltype(&T::OnCollisionEnter), CollisionHook> ||
                             !std::is_same_v<decltype(&T::OnCollisionStay), CollisionHook> ||
                             !std::is_same_v<decltype(&T::OnCollisionExit), CollisionHook>;
  return (std::is_same_v<decltype(&T::Start), Hook> ? 0u : kHookStart) |
         (std::is_same_v<decltype(&T::FixedUpdate), Hook> ? 0u : kHookFixedUpdate) |
         (std::is_same_v<decltype(&T::Update), Hook> ? 0u : kHookUpdate) |
         (std::is_same_v<decltype(&T::LateUpdate), Hook> ? 0u : kHookLateUpdate) | (trigger ? kHookTrigger : 0u) |
         (collision ? kHookCollision : 0u);
}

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
#define CURBSIDE_COMPONENT(Class)                                        \
 public:                                                                 \
  static constexpr const char* kClassName = #Class;                      \
  const char* ClassName() const override { return #Class; }              \
  unsigned hooks() const override { return ::engine::HookMaskOf<Class>(); }

// In the component's .cpp: makes it available to templates by name.
#define CURBSIDE_REGISTER_COMPONENT(Class) \
  static const ::engine::ComponentRegistrar<Class> curbsideRegistrar_##Class(#Class)
