#pragma once
// The on-screen steering wheel ("btnHand"). A finger on the rim turns it by the angle it sweeps
// around the centre, up to 540 degrees either way; the hub does not steer. Let go, it turns back
// to 0 at a speed the car sets from its own speed, so a wheel left turned at rest stays turned.
// Desktop play turns it with the left and right arrow keys, or follows a gamepad's left stick.
#include "engine/Node.h"
#include "engine/ui/EventSystem.h"

namespace game {

class HandleButton : public engine::Component,
                     public engine::IPointerDownHandler,
                     public engine::IInitializePotentialDragHandler,
                     public engine::IDragHandler,
                     public engine::IPointerUpHandler {
  CURBSIDE_COMPONENT(HandleButton)
 public:
  static constexpr float kMaxAngle = 540;
  // A touch closer than this to the centre (UI units) is on the hub.
  static constexpr float kHubRadius = 50;

  engine::Vec2 _point{0};
  float _RotZ = 0;
  bool _isHandling = false;
  float _toZeroVelocity = 100;
  // Degrees per second while an arrow key is held.
  float keyTurnSpeed = 720;
  // Degrees per second at which the wheel follows the gamepad stick.
  float padTurnSpeed = 1080;

  void Fields(engine::FieldIO& io) override {
    io("_toZeroVelocity", _toZeroVelocity);
    io("keyTurnSpeed", keyTurnSpeed);
    io("padTurnSpeed", padTurnSpeed);
  }

  float GetAngle() const { return _RotZ; }
  void SetToZeroVelocity(float velocity);
  // Back toward 0 by `angle` degrees, never past it; nothing while a finger holds the wheel.
  void SetRotateToZero(float angle);

  // Sets the angle as a finger holding the rim would (the console's `wheel`); Release lets go.
  void Hold(float angle);
  void Release();

  void OnPointerDown(engine::PointerEventData& e) override;
  void OnInitializePotentialDrag(engine::PointerEventData& e) override;
  void OnDrag(engine::PointerEventData& e) override;
  void OnPointerUp(engine::PointerEventData& e) override;
  void Update() override;

  // Pointer position (canvas units) relative to the wheel's centre, in UI units.
  engine::Vec2 RelativePosition(engine::Vec2 position) const;

 private:
  void ApplyRotation();
  bool SteerFromKeys();
  float _appliedRotZ = 0;
};

}  // namespace game
