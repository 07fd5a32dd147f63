/*
 * Drives the tutorial hint with endless tweens. SetTarget places the node and restarts the ring
 * and hand animations when the position or the bounce offset changes. Hide switches off the
 * canvas, or the whole node where there is none, and zeroes the stored pair that SetTarget
 * compares with. Awake has to look up the canvas before it hides, because that choice depends on
 * it.
 */
#include "game/vehicle/TutorialPointerImage.h"

#include <cmath>

#include "engine/Log.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(TutorialPointerImage);

namespace {
// The hand is drawn pointing 31 degrees left of straight up, so this turn aims its finger tip
// along the bounce.
constexpr float kHandTurn = 90 - 31;
}  // namespace

void TutorialPointerImage::Awake() {
  _canvas = node()->GetComponent<engine::Canvas>();
  if (!_canvas) Debug::Log("TutorialPointerImage Awake: no Canvas on " + node()->Path() + "; shows through the node instead");
  Hide();
}

bool TutorialPointerImage::IsShown() const {
  if (engine::Canvas* c = _canvas.get()) return c->enabled() && node()->activeInHierarchy();
  return node()->activeSelf();
}

void TutorialPointerImage::SetTarget(const engine::Vec3& centerPos, const engine::Vec3& jumpPos, bool isReverse) {
  if (centerPos == _centerPos && jumpPos == _jumpPos) return;
  // NaN never equals itself, so a bad position gets past the comparison above and is caught here,
  // before it can be stored.
  if (!engine::IsFinite(centerPos) || !engine::IsFinite(jumpPos)) {
    Debug::Log("TutorialPointerImage SetTarget: a position is not a number; hidden");
    Hide();
    return;
  }
  if (engine::Canvas* c = _canvas.get()) c->SetEnabled(true);
  else node()->SetActive(true);
  _centerPos = centerPos;
  _jumpPos = jumpPos;
  node()->SetPosition(centerPos);

  if (engine::Node* ring = node()->GetChild(0)) {
    ring->SetLocalScale(engine::Vec3(1));
    // Endless loops do not end by themselves; without the kill, each new target would add another
    // one.
    engine::TweenManager::KillTarget(ring);
    engine::Tween::Scale(ring, 2.0f, 1.0f).SetLoops(-1, engine::LoopType::Restart).SetEase(engine::Ease::OutQuad);
    if (auto* g = ring->GetComponent<engine::Graphic>()) {
      g->color = engine::Vec4(1, 1, 1, 1);
      engine::TweenManager::KillTarget(g);
      // Length and easing match the growth, so alpha reaches 0 just as the scale reaches 2.
      // SetTarget(g) is what lets KillTarget(g) find this tween next time.
      engine::Tween::ToAlpha([g] { return g->color.w; }, [g](float a) { g->color.w = a; }, 0.0f, 1.0f)
          .SetTarget(g)
          .SetLink(ring)
          .SetLoops(-1, engine::LoopType::Restart)
          .SetEase(engine::Ease::OutQuad);
    }
  }
  if (engine::Node* hand = node()->GetChild(1)) {
    const float theta = std::atan2(jumpPos.y, jumpPos.x) * 57.29578f;
    // A bounce to (0, 50) gives theta 90 and a turn of 149 degrees. Reversed, it is -149 with y
    // flipped, the same pose mirrored top to bottom.
    if (!isReverse) {
      hand->SetLocalEulerAngles(engine::Vec3(0, 0, theta + kHandTurn));
      hand->SetLocalScale(engine::Vec3(1, 1, 1));
    } else {
      hand->SetLocalEulerAngles(engine::Vec3(0, 0, -(theta + kHandTurn)));
      hand->SetLocalScale(engine::Vec3(1, -1, 1));
    }
    hand->SetLocalPosition(engine::Vec3(0));
    engine::TweenManager::KillTarget(hand);
    engine::Tween::LocalMove(hand, jumpPos, 0.5f).SetLoops(-1, engine::LoopType::Yoyo).SetEase(engine::Ease::OutQuad);
  }
}

void TutorialPointerImage::Hide() {
  if (engine::Canvas* c = _canvas.get()) c->SetEnabled(false);
  else node()->SetActive(false);
  // Zeroing the pair lets a later SetTarget with the same non-zero place get past its early return
  // and show the pointer again.
  _centerPos = engine::Vec3(0);
  _jumpPos = engine::Vec3(0);
}

}  // namespace game
