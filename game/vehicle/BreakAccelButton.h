#pragma once
// The pedal pair ("btnBreakAccel"): brake on one side, accelerator on the other. The pedal under
// the finger is pressed; sliding onto the other pedal switches, sliding off both releases.
// Desktop play: X is the accelerator and Z the brake, and a gamepad's right and left triggers.
#include <cstdint>
#include <string>

#include "engine/Node.h"
#include "engine/ui/EventSystem.h"
#include "game/vehicle/PlayReportUser.h"

namespace engine {
class Image;
}

namespace game {

class BreakAccelButton : public engine::Component,
                         public PlayReportUser,
                         public engine::IPointerDownHandler,
                         public engine::IInitializePotentialDragHandler,
                         public engine::IDragHandler,
                         public engine::IPointerUpHandler {
  CURBSIDE_COMPONENT(BreakAccelButton)
 public:
  enum Pedal : std::int32_t { kNone = 0, kAccel = 1, kBrake = 2 };
  // Alpha of the look that is not shown: never fully transparent.
  static constexpr float kHiddenAlpha = 0.01f;

  engine::Ref<engine::Image> _imgBreak;
  engine::Ref<engine::Image> _imgAccel;
  engine::Ref<engine::Image> _imgBreaking;
  engine::Ref<engine::Image> _imgAcceling;
  std::int32_t _cursorIndex = kNone;
  bool _isClick = false;
  // Template: the four images by path from this node.
  std::string imgBreakPath = "imgBreak";
  std::string imgAccelPath = "imgAccel";
  std::string imgBreakingPath = "imgBreak/imgBreaking";
  std::string imgAccelingPath = "imgAccel/imgAcceling";
  // A gamepad trigger pressed further than this counts as the pedal down.
  float triggerThreshold = 0.5f;

  void Fields(engine::FieldIO& io) override {
    io("_imgBreak", imgBreakPath);
    io("_imgAccel", imgAccelPath);
    io("_imgBreaking", imgBreakingPath);
    io("_imgAcceling", imgAccelingPath);
    io("triggerThreshold", triggerThreshold);
  }

  void Awake() override;
  void Update() override;
  std::int32_t GetCursor() const { return _cursorIndex; }
  // Re-evaluates the pedal under the pointer; with pointerUp 1 (or no event) both are released.
  void DragEvent(const engine::PointerEventData* eventData, std::int32_t pointerUp);
  // Pointer-up with no event: what the pause action does to release the pedals.
  void ReleasePointer();
  // Presses a pedal (or none) as a finger resting on it would (the console's `pedal`).
  void Press(std::int32_t pedal);

  void OnPointerDown(engine::PointerEventData& e) override;
  void OnInitializePotentialDrag(engine::PointerEventData& e) override;
  void OnDrag(engine::PointerEventData& e) override;
  void OnPointerUp(engine::PointerEventData& e) override;

 private:
  void Evaluate(const engine::Node* under, bool pointerUp);
  void SetState(std::int32_t state);
  void ShowImages();
  void RefreshView();
  bool _padAccel = false;
  bool _padBrake = false;
};

}  // namespace game
