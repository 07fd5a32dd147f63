#pragma once
// Patrol cars and carts: the stage builder sets their stretch from the map entry's options before
// their set-up runs. Their movement comes with the physics of the stage objects.
#include "engine/Node.h"

namespace game {

class PatrolCarObject : public engine::Component {
  CURBSIDE_COMPONENT(PatrolCarObject)
 public:
  float _moveVelo = 1;
  float _waitTime = 1;
  float _distance = 1;
  bool _isRun = true;
  bool _isLive = true;
  float _moveTime = 0;
  float _delayTime = 0;

  void Fields(engine::FieldIO& io) override {
    io("_moveVelo", _moveVelo);
    io("_waitTime", _waitTime);
    io("_distance", _distance);
  }
};

class CartObject : public engine::Component {
  CURBSIDE_COMPONENT(CartObject)
 public:
  float _moveVelo = 1;
  float _waitTime = 1;
  float _distance = 1;
  bool _isRun = true;
  float _moveTime = 0;

  void Fields(engine::FieldIO& io) override {
    io("_moveVelo", _moveVelo);
    io("_waitTime", _waitTime);
    io("_distance", _distance);
  }
};

}  // namespace game
