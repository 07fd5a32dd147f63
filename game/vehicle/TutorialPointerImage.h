#pragma once
// The pulsing tutorial pointer on the HUD ("pnlTutorial/imgTutoPointer"): a ring (first child)
// that grows and fades, and a hand (second child) that bounces toward the control to use next.
// The play's refresh moves it with SetTarget and hides it with Hide; a refresh with the same
// place keeps the running animation.
#include "engine/Math.h"
#include "engine/Node.h"

namespace engine {
class Canvas;
}

namespace game {

class TutorialPointerImage : public engine::Component {
  CURBSIDE_COMPONENT(TutorialPointerImage)
 public:
  // World position of the pointer and the hand's bounce offset; both zero while hidden.
  engine::Vec3 _centerPos{0};
  engine::Vec3 _jumpPos{0};

  void Awake() override;
  // Shows the pointer at `centerPos` (world) with the hand bouncing toward `jumpPos`;
  // `isReverse` mirrors the hand.
  void SetTarget(const engine::Vec3& centerPos, const engine::Vec3& jumpPos, bool isReverse);
  void Hide();
  bool IsShown() const;

 private:
  engine::Ref<engine::Canvas> _canvas;
};

}  // namespace game
