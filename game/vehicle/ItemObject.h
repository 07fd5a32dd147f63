#pragma once
// A pickup: coin, life or star. The builder numbers the coins of a stage in map order.
#include <cstdint>

#include "engine/Node.h"

namespace game {

class ItemObject : public engine::Component {
  CURBSIDE_COMPONENT(ItemObject)
 public:
  enum ItemType : std::int32_t { coin = 0, life = 1, star = 2 };

  ItemType type = coin;
  std::int32_t itemIndex = 0;

  void Fields(engine::FieldIO& io) override {
    io("type", type);
    io("itemIndex", itemIndex);
  }

 private:
  bool isDestroy = false;
};

}  // namespace game
