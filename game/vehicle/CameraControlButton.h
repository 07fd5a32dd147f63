#pragma once
// The HUD's camera drag area ("btnCameraControl"). Keeps the camera mode and the orbit angles and
// places the target node "MainCameraTarget" (a child of the car) that the follower on
// "MainCamera" chases. Modes: 0 near, 1 middle (default), 2 far chase, 3 driver's eye. A drag on
// the area turns the chase view; the lever moves the chase camera back in reverse. Mode and angles
// come from the settings record at creation and go back into it when the play scene ends.
#include <cstdint>

#include "engine/Math.h"
#include "engine/Node.h"
#include "engine/ui/EventSystem.h"
#include "game/vehicle/PlayReport.h"

namespace game {

class CameraTraking;
class GearButton;

class CameraControlButton : public engine::Component,
                            public PlayReportUser,
                            public engine::IPointerDownHandler,
                            public engine::IDragHandler,
                            public engine::IPointerUpHandler {
  CURBSIDE_COMPONENT(CameraControlButton)
 public:
  // Elevation limits (15 and 75 degrees) and the default angles (52 up, -90 round: behind the car).
  static constexpr float kMinYRot = 0.2617994f;
  static constexpr float kMaxYRot = 1.3089969f;
  static constexpr float kDefaultYRot = 0.90757126f;
  static constexpr float kDefaultXRot = -1.5707964f;
  static constexpr float kFullTurn = 6.2831855f;
  // Orbit radius per chase mode, lever out of reverse and in reverse.
  static constexpr float kRadius[3] = {20, 25, 30};
  static constexpr float kReverseRadius[3] = {25, 30, 35};

  // ---- in declaration order
  // The play it redraws after a mode change is its reporter (PlayReportUser), handed over by the
  // view like every control's.
  engine::NodeRef _mainCamera;  // the target node "MainCameraTarget"
  engine::Ref<CameraTraking> _cameraTracking;
  engine::Ref<GearButton> _btnGear;
  float yRot = kDefaultYRot;
  float xRot = kDefaultXRot;
  float distance = 10;
  std::int32_t type = 1;

  // Reads mode and angles from the settings record (bad values: the defaults, logged).
  void Awake() override;
  // Writes mode and angles back and saves the settings.
  void OnDestroy() override;

  // Binds "MainCameraTarget", the follower on "MainCamera" and the lever on "btnGear"; the
  // follower jumps in the driver's eye; places the target and puts the camera on it.
  void SetCamera();
  // Places the target for the current mode, angles and lever position.
  void SetCameraTransform();
  // Next mode (wrapping after the driver's eye), then the HUD redraw and the placement.
  void ChangeCameraStatus();
  std::int32_t GetCameraType() const { return type; }
  // Turns the chase view (mode 1) as if dragged by `targetPos` pixels from the default angles.
  void TutorialCameraCon(const engine::Vec3& targetPos);

  void OnPointerDown(engine::PointerEventData& e) override;
  void OnDrag(engine::PointerEventData& e) override;
  void OnPointerUp(engine::PointerEventData& e) override;

  // The camera area of the open play, or null.
  static CameraControlButton* Find();

 private:
  // A drag (or the release) by `delta` screen pixels, when the view may turn.
  bool ApplyDrag(engine::Vec2 delta);
  // Hides the player's own car from the main camera in the driver's eye.
  void ApplyViewLayers();
  bool _missingLogged = false;
  std::int32_t _sceneMask = -1;  // the main camera's layers as the scene set them
  bool _maskRead = false;
};

}  // namespace game
