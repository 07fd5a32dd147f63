#pragma once
// The loading cover shown while a scene loads or a stage is built: a backdrop and two tyres that
// keep turning on real time, so they turn while the game clock is stopped.
//
// While it shows, the renderer draws only the UI and uploads the scene behind it. Hidden, it
// leaves the view stack at once but its picture stays a few frames more (kMaxSettleFrames at
// most) while the renderer draws the finished scene's cached shadow map and first frame unseen,
// so the first frames of the play carry none of that work.
#include <cstdint>

#include "engine/Node.h"
#include "game/ui/ViewBase.h"

namespace game {

class LoadingPopup : public ViewBase {
  CURBSIDE_COMPONENT(LoadingPopup)
 public:
  static const char* GetViewName() { return "LoadingPopup"; }
  // Degrees a tyre turns about the screen axis each second (clockwise on screen).
  static constexpr float kTireDegreesPerSecond = -180.0f;
  // Frames the picture may stay after the popup is hidden, waiting for the renderer.
  static constexpr int kMaxSettleFrames = 30;

  ~LoadingPopup() override;
  void SetChild() override;
  // The options are not read.
  void Initialize(const Options& options) override;
  void Hide() override;
  void Update() override;
  void OnDisable() override;

  // Hidden from the view stack, its picture still up while the renderer settles.
  bool settling() const { return _settleFrames >= 0; }

  engine::NodeRef imgBg, imgTire1, imgTire2;

 private:
  void FinishHide();
  int _settleFrames = -1;  // frames waited since Hide, -1 when not settling
  // The renderer's frame count at the last look: a frame that went undrawn (a headless run that
  // only draws for screenshots) means nothing is settling behind the picture.
  std::uint64_t _framesDrawn = 0;
  std::int64_t _hiddenInFrame = -1;
};

}  // namespace game
