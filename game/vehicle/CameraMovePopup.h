#pragma once
// The stage preview: before a stage or challenge play, a camera target flies from the car along a
// Catmull-Rom path through the missions and back, endlessly, while the main camera circles it.
// Everything runs on real time, since the game clock stands still until the player closes it.
#include <vector>

#include "engine/Math.h"
#include "engine/Node.h"
#include "engine/tween/Tween.h"
#include "game/ui/Options.h"
#include "game/ui/ViewBase.h"

namespace engine {
class Camera;
class Label;
}  // namespace engine

namespace game {

class CameraMovePopup : public ViewBase {
  CURBSIDE_COMPONENT(CameraMovePopup)
 public:
  static const char* GetViewName() { return "CameraMovePopup"; }
  // Seconds of path per mission object, the camera's circling speed (radians per second).
  static constexpr float kSecondsPerMission = 5;
  static constexpr float kTurnRate = 0.125f;

  // ---- in declaration order
  engine::NodeRef _imgBg;
  engine::NodeRef _cameraTarget;
  engine::Ref<engine::Label> _lblComment;
  engine::NodeRef _btnClose;
  engine::Ref<engine::Camera> _camera;
  LambdaFunc _exitCallback;
  float yRot = 0.90757126f;
  float xRot = -1.5707964f;
  float distance = 30;

  void SetChild() override;
  void Initialize(const Options& options) override;
  void BackKeyAction() override;
  void OnClickClose();

  // The flight's points (car, then the missions in child order, all at y 0) and its length in
  // seconds each way: count of missions x 5. Zero seconds without missions.
  static std::vector<engine::Vec3> RoutePoints(float* seconds = nullptr);
  const engine::Tween& pathTween() const { return _path; }

 private:
  void PlaceCamera(float dt);
  void Close();
  engine::Tween _path;
  bool _closed = false;
};

}  // namespace game
