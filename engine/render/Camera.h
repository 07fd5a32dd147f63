#pragma once
// A view of the scene. The camera looks along its node's +z with +y up. Cameras draw in order of
// `depth` (lower first); those with a target texture draw before the screen cameras, so the
// screen cameras and the UI can show their pictures in the same frame.
//
// Clear flags: 0 solid colour (background colour and depth), 1 depth only (keeps the picture of
// the cameras drawn before), 2 nothing. The culling mask holds one bit per layer.
//
// The matrices follow the usual engine model: worldToCameraMatrix maps into a right-handed
// camera space that looks down -z, projectionMatrix maps that to clip space. Both can be
// replaced (SetProjectionMatrix / SetWorldToCameraMatrix) and reset to their automatic values.
// A mirror camera multiplies its projection by scale(-1, 1, 1) and sets
// Renderer::SetInvertCulling(true) in OnPreRender (see CameraRenderHooks), restoring it in
// OnPostRender.
#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/render/Registry.h"
#include "engine/render/Texture.h"

namespace engine {

class Camera;

// Implemented by a component on a camera's node to take part in that camera's drawing.
class CameraRenderHooks {
 public:
  virtual ~CameraRenderHooks() = default;
  // Before the camera's matrices are read for culling.
  virtual void OnPreCull(Camera&) {}
  // After culling, just before the camera draws.
  virtual void OnPreRender(Camera&) {}
  virtual void OnPostRender(Camera&) {}
};

struct Ray {
  Vec3 origin{0};
  Vec3 direction{0, 0, 1};
};

class Camera : public Component {
  CURBSIDE_COMPONENT(Camera)
 public:
  enum ClearFlags : std::int32_t { kSolidColor = 0, kDepthOnly = 1, kNothing = 2 };
  ~Camera() override;

  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  std::int32_t clearFlags = kSolidColor;
  Vec4 backgroundColor{0.56f, 0.72f, 0.88f, 1.0f};  // sRGB
  std::int32_t cullingMask = -1;                     // every layer
  float depth = 0;
  Vec4 rect{0, 0, 1, 1};  // viewport x, y, width, height as fractions of the target
  bool orthographic = false;
  float orthographicSize = 5.0f;  // half the view height
  // Name of a shared render target (RenderTargets::Get); empty draws to the screen.
  std::string targetTexture;
  Vec2 targetTextureSize{512, 512};

  void Fields(FieldIO& io) override {
    io("fieldOfView", fieldOfView);
    io("nearClipPlane", nearClipPlane);
    io("farClipPlane", farClipPlane);
    io("clearFlags", clearFlags);
    io("backgroundColor", backgroundColor);
    io("cullingMask", cullingMask);
    io("depth", depth);
    io("rect", rect);
    io("orthographic", orthographic);
    io("orthographicSize", orthographicSize);
    io("targetTexture", targetTexture);
    io("targetTextureSize", targetTextureSize);
  }
  void OnEnable() override;
  void OnDisable() override;

  // The texture this camera draws into, or null for the screen.
  std::shared_ptr<Texture> GetTargetTexture();
  // Draws into `t` (a render target) from now on; null: the screen.
  void SetTargetTexture(std::shared_ptr<Texture> t);

  // Size in pixels of what the camera draws into (target texture or screen), and its viewport.
  Vec2 targetSize();
  Vec4 pixelRect();
  float aspect();

  Mat4 worldToCameraMatrix() const;
  void SetWorldToCameraMatrix(const Mat4& m);
  void ResetWorldToCameraMatrix();
  Mat4 projectionMatrix();
  void SetProjectionMatrix(const Mat4& m);
  void ResetProjectionMatrix();
  bool hasCustomProjection() const { return customProjection_; }
  // The automatic projection for the current settings and aspect.
  Mat4 AutomaticProjection();

  // Viewport point: (0, 0) bottom-left, (1, 1) top-right of the camera's rect; z = distance along
  // the view direction in world units.
  Vec3 WorldToViewportPoint(const Vec3& world);
  // Screen point in pixels of the target, origin bottom-left.
  Vec3 WorldToScreenPoint(const Vec3& world);
  Ray ViewportPointToRay(const Vec2& viewport);
  Ray ScreenPointToRay(const Vec2& pixel);

  // The camera on the node named "MainCamera" if enabled, else the first enabled screen camera
  // of lowest depth; null when none.
  static Camera* main();
  static const std::vector<Camera*>& All() { return live_.items(); }

 private:
  std::shared_ptr<Texture> target_;
  std::string targetName_;
  bool customProjection_ = false;
  Mat4 projection_{1};
  bool customView_ = false;
  Mat4 view_{1};
  static inline LiveList<Camera> live_;
};

// Named render targets shared by cameras and UI raw images ("LeftMirror" names the same texture
// for the mirror camera that draws it and the image that shows it).
class RenderTargets {
 public:
  // The target of that name, made at `size` pixels the first time; later calls with another size
  // resize it.
  static std::shared_ptr<Texture> Get(const std::string& name, Vec2 size = Vec2(512, 512));
  // Null when no target of that name exists.
  static std::shared_ptr<Texture> Find(const std::string& name);
  static void Clear();
};

}  // namespace engine
