#pragma once
// Repeating effect spawner attached to mission objects as a target marker. Its settings are
// read from its template and set by UIManager.SetParticleGenerator; the spawning behaviour runs
// only while its view is on top.
#include <string>

#include "engine/Node.h"
#include "game/ui/ViewBase.h"

namespace game {

class ParticleGenerator : public engine::Component {
  CURBSIDE_COMPONENT(ParticleGenerator)
 public:
  std::string particle;                  // effect template path
  engine::Ref<ViewBase> viewBase;        // the view the effect belongs to
  engine::Vec4 viewRect{0};              // screen area (x, y, w, h); zero: anywhere

  void Fields(engine::FieldIO& io) override {
    io("particle", particle);
    io("viewRect", viewRect);
  }
};

}  // namespace game
