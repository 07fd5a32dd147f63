#pragma once
// The loading cover shown while a scene loads or a stage is built: a backdrop and two tyres that
// keep turning on real time, so they turn while the game clock is stopped.
#include "engine/Node.h"
#include "game/ui/ViewBase.h"

namespace game {

class LoadingPopup : public ViewBase {
  CURBSIDE_COMPONENT(LoadingPopup)
 public:
  static const char* GetViewName() { return "LoadingPopup"; }
  // Degrees a tyre turns about the screen axis each second (clockwise on screen).
  static constexpr float kTireDegreesPerSecond = -180.0f;

  void SetChild() override;
  // The options are not read.
  void Initialize(const Options& options) override;

  engine::NodeRef imgBg, imgTire1, imgTire2;
};

}  // namespace game
