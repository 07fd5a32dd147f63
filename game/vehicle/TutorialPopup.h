#pragma once
// The demonstration before the play of stage 1 (a hand drags across the camera drag area and the
// camera turns with it) and of stage 3 (the hand sweeps over the steering wheel). It runs on real
// time while the game clock stands still, cannot be skipped, and then closes and starts the play.
#include <cstdint>

#include "engine/Math.h"
#include "engine/Node.h"
#include "engine/tween/Tween.h"
#include "game/ui/Options.h"
#include "game/ui/ViewBase.h"

namespace game {

class CameraControlButton;
class CameraTraking;

class TutorialPopup : public ViewBase {
  CURBSIDE_COMPONENT(TutorialPopup)
 public:
  static const char* GetViewName() { return "TutorialPopup"; }
  // Length of each demonstration in seconds of real time.
  static constexpr float kCameraSeconds = 5.4f;
  static constexpr float kSteeringSeconds = 2.2f;

  // ---- in declaration order
  engine::NodeRef _imgBg;
  engine::NodeRef _imgSideArrow;
  engine::NodeRef _imgSteeringArrow;
  engine::NodeRef _imgHand;
  engine::NodeRef _imgHandle;
  std::int32_t _stageNum = 0;
  engine::Vec3 _targetPos{0};
  LambdaFunc _exitCallback;

  void SetChild() override;
  void Initialize(const Options& options) override;
  // The demonstration cannot be skipped.
  void BackKeyAction() override {}

  const engine::Sequence& demonstration() const { return _sequence; }

 private:
  void CameraDemonstration();
  void SteeringDemonstration();
  void SnapCamera();
  void Finish();
  engine::Ref<CameraControlButton> _cameraCon;
  engine::Ref<CameraTraking> _tracking;
  engine::NodeRef _cameraTarget;
  engine::Sequence _sequence;
  bool _finished = false;
};

}  // namespace game
