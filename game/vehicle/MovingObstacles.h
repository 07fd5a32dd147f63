#pragma once
// Stage objects that move or react to the player's car: the patrol car that drives back and forth
// and waits while something is in front of it, the cart that rolls along a stretch until the car
// hits it, the gate that opens while the car is at it, and the crossing checkpoint that is cleared
// by driving through it. Each knows the car by the physics layer "Player".
//
// The stage builder sets the stretch of patrol cars and carts from the map entry's options after
// creation, so their movement is built in Start.
#include <cstdint>

#include "engine/Node.h"
#include "engine/tween/Tween.h"
#include "game/vehicle/PlayReportUser.h"

namespace game {

// The stretch a patrol car or cart travels, set from the map entry's options (read and written
// by the stage builder and the editing harness through this one base).
class StretchObstacle : public engine::Component {
 public:
  float _moveVelo = 1;  // units per second
  float _waitTime = 1;  // seconds at each end
  float _distance = 1;  // units

  void Fields(engine::FieldIO& io) override {
    io("_moveVelo", _moveVelo);
    io("_waitTime", _waitTime);
    io("_distance", _distance);
  }
};

class PatrolCarObject : public StretchObstacle {
  CURBSIDE_COMPONENT(PatrolCarObject)
 public:
  static constexpr const char* kWheelNames[4] = {"Wheel_Front_L", "Wheel_Front_R", "Wheel_Rear_L", "Wheel_Rear_R"};
  // Wheel roll per unit travelled along the heading, degrees.
  static constexpr float kWheelRoll = 114;

  bool _isRun = true;
  bool _isLive = true;
  float _moveTime = 0;
  float _delayTime = 0;
  engine::Sequence _mySequence;

  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnTriggerEnter(engine::Collider* other) override;
  void OnTriggerStay(engine::Collider* other) override;
  void OnTriggerExit(engine::Collider* other) override;

 private:
  void Block(engine::Collider* other);
  void TurnWheels();
};

class CartObject : public StretchObstacle {
  CURBSIDE_COMPONENT(CartObject)
 public:
  bool _isRun = true;
  float _moveTime = 0;
  engine::Sequence _mySequence;

  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnCollisionEnter(const engine::Collision& collision) override;
};

// On the gate's turning node, beside its animation controller; the arm is its first child.
class GateObject : public engine::Component {
  CURBSIDE_COMPONENT(GateObject)
 public:
  static constexpr const char* kOpenParameter = "isOpen";

  void Update() override;
  void OnTriggerEnter(engine::Collider* other) override;
  void OnTriggerStay(engine::Collider* other) override;
  void OnTriggerExit(engine::Collider* other) override;

 private:
  void SetOpen(engine::Collider* other, bool open);
};

// On the checkpoint's trigger, a child of its mission object under "MissionObject".
class CrossObject : public engine::Component, public PlayReportUser {
  CURBSIDE_COMPONENT(CrossObject)
 public:
  void OnTriggerEnter(engine::Collider* other) override;

 private:
  bool _cleared = false;
};

// True for a collider whose node is on the layer "Player" (the car's model and its parts).
bool IsPlayerBody(const engine::Collider* other);

}  // namespace game
