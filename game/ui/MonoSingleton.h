#pragma once
// Base of every manager: one instance per class, found in the scene or created on first use
// under the top-level node "_Managers", and kept across scene switches.
#include "engine/Node.h"
#include "engine/Scene.h"

namespace game {

engine::Node* FindOrCreateManagersNode();

template <class T>
class MonoSingleton : public engine::Component {
 public:
  static T* Instance() {
    if (T* t = _instance.get()) return t;
    T* t = engine::Scene::FindObjectOfType<T>(true);
    if (t) {
      _instanceObject = engine::NodeRef();
    } else {
      engine::Node* managers = FindOrCreateManagersNode();
      engine::Node* n = engine::Node::Create(T::kClassName, managers);
      n->DontDestroyOnLoad();
      t = n->template AddComponent<T>();
      _instanceObject = n;
    }
    _instance = t;
    t->Initialize();
    return t;
  }
  static bool HasInstance() { return _instance.get() != nullptr; }

  virtual void Initialize() {}
  // Forgets the instance and destroys the node made for it.
  virtual void Destroy() {
    engine::Node* made = _instanceObject.get();
    _instance = engine::Ref<T>();
    _instanceObject = engine::NodeRef();
    if (made) engine::Node::Destroy(made);
  }

 protected:
  static inline engine::Ref<T> _instance;
  static inline engine::NodeRef _instanceObject;
};

}  // namespace game
