/*
 * Mirrors one camera's picture by hooking into its draw: the projection is flipped before culling,
 * and inverted face culling is switched on just for that camera's rendering.
 */
#include "game/vehicle/MirrorFlipCamera.h"

#include "engine/Log.h"
#include "engine/render/Renderer.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(MirrorFlipCamera);

void MirrorFlipCamera::Awake() {
  camera = node()->GetComponent<engine::Camera>();
  if (!camera) Debug::Log("MirrorFlipCamera Awake: no Camera on " + node()->Path() + "; nothing to flip");
}

void MirrorFlipCamera::OnPreCull(engine::Camera& cam) {
  // Both matrices are reset first; otherwise the flip would multiply onto last frame's and the
  // picture would alternate.
  cam.ResetWorldToCameraMatrix();
  cam.ResetProjectionMatrix();
  const float s = flipHorizontal ? -1.0f : 1.0f;
  cam.SetProjectionMatrix(cam.projectionMatrix() * glm::scale(engine::Mat4(1), engine::Vec3(s, 1, 1)));
}

void MirrorFlipCamera::OnPreRender(engine::Camera& cam) {
  (void)cam;
  if (flipHorizontal) engine::Renderer::SetInvertCulling(true);
}

void MirrorFlipCamera::OnPostRender(engine::Camera& cam) {
  (void)cam;
  if (flipHorizontal) engine::Renderer::SetInvertCulling(false);
}

}  // namespace game
