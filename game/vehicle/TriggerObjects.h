#pragma once
// Small behaviours of stage objects: the knock-over prop, the guide arrow that goes when driven
// over, the billboard that shows one of six pictures, and two markers without logic.
#include <cstdint>
#include <random>
#include <string>

#include "engine/Node.h"

namespace game {

// A prop the car knocks over: it falls, is pushed away from the car, stops counting as an
// obstacle (layer "HitEndObject") and leaves the play two seconds later.
class HitObject : public engine::Component {
  CURBSIDE_COMPONENT(HitObject)
 public:
  static constexpr float kPush = 350;
  static constexpr float kLifetime = 2;
  void OnCollisionEnter(const engine::Collision& collision) override;
  bool knocked() const { return _knocked; }

 private:
  bool _knocked = false;
};

// A guide arrow on the ground: any body that enters it takes it away.
class ArrowObject : public engine::Component {
  CURBSIDE_COMPONENT(ArrowObject)
 public:
  void OnTriggerEnter(engine::Collider* other) override;
};

// A billboard whose material shows one cell of a two-column, three-row picture sheet.
class BillboardObject : public engine::Component {
  CURBSIDE_COMPONENT(BillboardObject)
 public:
  float maxIndexX = 2;
  float maxIndexY = 3;
  void Fields(engine::FieldIO& io) override {
    io("maxIndexX", maxIndexX);
    io("maxIndexY", maxIndexY);
  }
  void Awake() override;
  // The picture chooser; tests may seed it.
  static std::mt19937& Random();
};

// Marks ground outside the drivable area.
class OutAreaObject : public engine::Component {
  CURBSIDE_COMPONENT(OutAreaObject)
};

// A stage piece's status text, kept on the template for the level designers.
class PlatData : public engine::Component {
  CURBSIDE_COMPONENT(PlatData)
 public:
  std::string status;
  void Fields(engine::FieldIO& io) override { io("status", status); }
};

}  // namespace game
