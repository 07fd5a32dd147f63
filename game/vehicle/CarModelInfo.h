#pragma once
// Measurements of a car model, written by the model generator: the car set-up and the garage
// read them instead of guessing from meshes.
#include "engine/Node.h"

namespace game {

class CarModelInfo : public engine::Component {
  CURBSIDE_COMPONENT(CarModelInfo)
 public:
  float wheelRadius = 0.33f;
  float wheelBase = 2.5f;
  float track = 1.5f;

  void Fields(engine::FieldIO& io) override {
    io("wheelRadius", wheelRadius);
    io("wheelBase", wheelBase);
    io("track", track);
  }
};

}  // namespace game
