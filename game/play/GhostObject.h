#pragma once
// The opponent's ghost: a see-through copy of a car that is moved along a recorded track, one
// frame per play-clock tick, rather than driven. The play controller steps it and reads its
// answer: the recorded car moved, held its last frame, finished or ran out of lives.
//
// The ghost is only a picture: its car keeps the body and the wheels, on the physics layer
// "Ghost" (which collides with nothing) and without colliders, so it can never push, trigger or
// be seen by anything that looks for solid things on the stage.
#include <cstdint>
#include <random>

#include "engine/Component.h"
#include "engine/Node.h"
#include "engine/tween/Tween.h"
#include "game/data/RecordCar.h"

namespace game {

class GhostObject : public engine::Component {
  CURBSIDE_COMPONENT(GhostObject)
 public:
  static constexpr float kFrameLength = 0.25f;
  // Degrees a wheel turns per metre moved forward (a wheel about 0.5 m across).
  static constexpr float kWheelTurnPerMetre = 114.0f;
  static constexpr const char* kGhostMaterial = "Materials/Cars_Ghost";
  static constexpr const char* kGhostLayer = "Ghost";

  // Answers of SetAnimation.
  static constexpr std::int32_t kHeld = 0, kMoved = 1, kFinished = 2, kFailed = 3;

  // ---- fields, in declaration order
  std::int32_t _carIndex = -1;
  ::Consts::RecordCar _recordCar;
  std::int32_t _frame = 0;  // kept from the design; not read
  engine::Tween _seqPos;
  engine::Tween _seqRot;
  engine::Sequence _seqTire;
  // Signed metres moved along the ghost's heading, summed; not read by the play.
  float _moveDistance = 0;
  engine::NodeRef _carObject;

  void Fields(engine::FieldIO& io) override {
    io("_carIndex", _carIndex);
    io("_moveDistance", _moveDistance);
  }

  void SetRecordCar(::Consts::RecordCar recordCar) { _recordCar = std::move(recordCar); }
  ::Consts::RecordCar& GetRecordCar() { return _recordCar; }
  const ::Consts::RecordCar& GetRecordCar() const { return _recordCar; }

  // Builds the car from entry `carIndex` of the player cars (-1: one of the first four at
  // random; another number outside the list: the first, with a log line). False when the car
  // template does not load.
  bool SetCar(std::int32_t carIndex);

  // Moves the ghost to `frame` over `animationTime` seconds of game time: kFinished or kFailed
  // (nothing moves) once the track's clear or game-over frame is reached, kHeld past the end of
  // the track (the last frame is held), otherwise kMoved.
  std::int32_t SetAnimation(std::int32_t frame, float animationTime);

  // The draw of the car for a track without one; tests may seed it.
  static std::mt19937& Random();

 private:
  void StopMotions();
};

}  // namespace game
