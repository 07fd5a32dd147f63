/*
 * Finds the top-level managers node, skipping one already being destroyed, or creates one that
 * outlives scene switches.
 */
#include "game/ui/MonoSingleton.h"

namespace game {

engine::Node* FindOrCreateManagersNode() {
  for (auto& r : engine::Scene::Roots())
    if (r->name() == "_Managers" && !r->destroyPending()) return r.get();
  engine::Node* m = engine::Node::Create("_Managers");
  m->DontDestroyOnLoad();
  m->SetLocalPosition(engine::Vec3(0));
  return m;
}

}  // namespace game
