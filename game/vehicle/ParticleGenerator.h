#pragma once
// A repeating effect spawner (the target marker on mission objects): while its view is the top
// view it keeps one instance of its effect as its child, starting a new one when the last has
// ended and removed itself; under a popup it spawns nothing. An optional screen area limits where
// the spawner may stand.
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
  void Update() override;

 private:
  std::string _missingLogged;
};

}  // namespace game
