/*
 * Moves its node to the target's pose in FixedUpdate, easing position and rotation by the same
 * fraction, or copying the pose outright through SnapToTarget when told to or when close enough.
 */
#include "game/vehicle/CameraTraking.h"

#include "engine/Scene.h"
#include "engine/Time.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(CameraTraking);

engine::Node* CameraTraking::target() {
  if (!_targetObject) _targetObject = engine::Scene::Find("MainCameraTarget");
  return _targetObject.get();
}

void CameraTraking::FixedUpdate() {
  engine::Node* t = target();
  if (!t) return;
  engine::Node* self = node();
  const engine::Vec3 to = t->position();
  const engine::Vec3 from = self->position();
  if (!_isImmidiatly && glm::distance(from, to) > 0.0001f) {
    // A step of 0.02 s covers 0.1 of the remaining way; the clamp stops steps longer than 0.2 s
    // from overshooting the target.
    const float k = glm::clamp(engine::Time::fixedDeltaTime * kFollowRate, 0.0f, 1.0f);
    self->SetPosition(glm::mix(from, to, k));
    self->SetRotation(glm::slerp(self->rotation(), t->rotation(), k));
  } else {
    SnapToTarget();
  }
}

void CameraTraking::SnapToTarget() {
  engine::Node* t = target();
  if (!t) return;
  node()->SetPosition(t->position());
  node()->SetRotation(t->rotation());
}

}  // namespace game
