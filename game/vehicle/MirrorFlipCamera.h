#pragma once
// On a mirror camera of the car: each frame the camera draws, its projection is taken fresh and,
// with flipHorizontal, multiplied by scale(-1, 1, 1), so the picture comes out left-right
// mirrored as in a real mirror. Mirroring turns every triangle's winding round, so the renderer
// culls the other faces while this camera draws.
#include "engine/Node.h"
#include "engine/render/Camera.h"

namespace game {

class MirrorFlipCamera : public engine::Component, public engine::CameraRenderHooks {
  CURBSIDE_COMPONENT(MirrorFlipCamera)
 public:
  engine::Ref<engine::Camera> camera;
  bool flipHorizontal = false;

  void Fields(engine::FieldIO& io) override { io("flipHorizontal", flipHorizontal); }
  void Awake() override;
  void OnPreCull(engine::Camera& cam) override;
  void OnPreRender(engine::Camera& cam) override;
  void OnPostRender(engine::Camera& cam) override;
};

}  // namespace game
