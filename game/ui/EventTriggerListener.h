#pragma once
// Makes a button draggable around the screen: while dragged it follows the finger, and letting go
// does not count as a click. On release it is kept inside the screen, and one let go past
// X = 1800 is put back at X = 1080 (deliberately 1080, not 1800).
//
// "Screen" here is the canvas the button lives in: positions and sizes are in its root canvas's
// units (origin bottom-left), which are what the button's world position is measured in.
#include "engine/Component.h"
#include "engine/ui/EventSystem.h"

namespace game {

class EventTriggerListener : public engine::Component,
                             public engine::IBeginDragHandler,
                             public engine::IDragHandler,
                             public engine::IEndDragHandler {
  CURBSIDE_COMPONENT(EventTriggerListener)
 public:
  static constexpr float kFarRightX = 1800;
  static constexpr float kReturnX = 1080;

  void OnBeginDrag(engine::PointerEventData& e) override;
  void OnDrag(engine::PointerEventData& e) override;
  void OnEndDrag(engine::PointerEventData& e) override;
  // A drag cut short by switching the button off must not leave it dead.
  void OnDisable() override;

 private:
  void SetButtonEnabled(bool on);
  bool _buttonHeld = false;
};

}  // namespace game
