#pragma once
// A pickup: coin, life or star. The car takes it by driving into its trigger; it is reported to
// the in-game view once, shows its pickup effect and is gone. A life is only taken while a crash
// is counted. The builder numbers the coins of a stage in map order.
#include <cstdint>

#include "engine/Node.h"
#include "game/vehicle/PlayReportUser.h"

namespace game {

class ItemObject : public engine::Component, public PlayReportUser {
  CURBSIDE_COMPONENT(ItemObject)
 public:
  enum ItemType : std::int32_t { coin = 0, life = 1, star = 2 };

  ItemType type = coin;
  std::int32_t itemIndex = 0;

  void Fields(engine::FieldIO& io) override {
    io("type", type);
    io("itemIndex", itemIndex);
  }

  void OnTriggerEnter(engine::Collider* other) override { Take(other); }
  void OnTriggerStay(engine::Collider* other) override { Take(other); }
  bool taken() const { return isDestroy; }

 private:
  void Take(engine::Collider* other);
  void SpawnEffect(const char* path) const;
  bool isDestroy = false;
};

}  // namespace game
