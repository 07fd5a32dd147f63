#pragma once
// The follower on the scene's "MainCamera": each physics step it moves the camera toward the
// node "MainCameraTarget" (placed by the camera drag area), smoothly, or at once while told to
// (driver's eye, a finger dragging the view).
#include "engine/Node.h"

namespace game {

class CameraTraking : public engine::Component {
  CURBSIDE_COMPONENT(CameraTraking)
 public:
  // Fraction of the remaining way covered per second of game time.
  static constexpr float kFollowRate = 5;

  engine::NodeRef _targetObject;  // "MainCameraTarget", found on first use
  bool _isTracking = true;        // kept from the design; the following does not read it
  bool _isImmidiatly = false;

  void SetTracking(bool isTracking) { _isTracking = isTracking; }
  void SetImmidiatly(bool isImmidiatly) { _isImmidiatly = isImmidiatly; }
  void FixedUpdate() override;
  // Copies the target's pose onto the camera now (the tutorial and the preview's end).
  void SnapToTarget();
  engine::Node* target();
};

}  // namespace game
