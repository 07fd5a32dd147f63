/*
 * Handles a pickup from the car's touch to its removal. The trigger callbacks lead into Take,
 * which filters the collider, reports to the play, spawns the effects and then destroys the node,
 * with isDestroy keeping a later callback from counting it twice.
 */
#include "game/vehicle/ItemObject.h"

#include <string>

#include "engine/Log.h"
#include "engine/Template.h"
#include "game/vehicle/PlayReport.h"
#include "game/vehicle/MovingObstacles.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(ItemObject);

void ItemObject::Take(engine::Collider* other) {
  // A second callback in the same frame (enter and stay, or two parts of the car) finds it taken.
  if (isDestroy || !IsPlayerBody(other)) return;
  PlayReport* view = playReport();
  // With no crash counted the life stays where it is, and since OnTriggerStay also comes here it
  // can still be taken later.
  if (type == life && (!view || view->GetCrashCount() == 0)) return;
  if (type != coin && type != life && type != star) {
    Debug::Log("ItemObject " + node()->name() + ": unknown item type " + std::to_string(static_cast<int>(type)));
    return;
  }
  if (view) view->GetItem(type, itemIndex);
  else Debug::Log("ItemObject " + node()->name() + ": no play to report the pickup to");
  switch (type) {
    case coin: SpawnEffect("Prefabs/Particle/Particle_Item_Coin_Add"); break;
    case star: SpawnEffect("Prefabs/Particle/Particle_Item_Star_Add"); break;
    case life:
      SpawnEffect("Prefabs/Particle/Particle_Item_Life_Add");
      SpawnEffect("Prefabs/Particle/Particle_Item_Star_Add2");
      break;
  }
  isDestroy = true;
  engine::Node::Destroy(node());
}

void ItemObject::SpawnEffect(const char* path) const {
  const engine::Node* mark = node()->GetChild(0) ? node()->GetChild(0) : node();
  // Created without a parent, so the effect outlives the pickup destroyed right after.
  engine::Node* fx = engine::Instantiate(path, nullptr);
  if (!fx) return;
  fx->SetPosition(mark->position());
  fx->SetRotation(mark->rotation());
}

}  // namespace game
