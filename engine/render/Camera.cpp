/*
 * Computes a camera's view and projection matrices, converts points between world, viewport and
 * pixels, and keeps a registry of render targets shared by name. The automatic projection takes
 * its aspect from the pixel rectangle, which depends on the target's size, so merely asking for a
 * matrix can create or resize a target texture. Matrices set by the caller replace the computed
 * ones until they are reset. Enabled cameras are kept in a live list.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/Node.h"
#include "engine/platform/Screen.h"

namespace engine {

CURBSIDE_REGISTER_COMPONENT(Camera);

namespace {
std::map<std::string, std::shared_ptr<Texture>>& Targets() {
  static std::map<std::string, std::shared_ptr<Texture>> t;
  return t;
}
// Rounds to the nearest pixel and keeps the side in 1..4096: 0 becomes 1 and 5000 becomes 4096.
int ClampSide(float v) { return std::clamp(static_cast<int>(std::lround(v)), 1, 4096); }
}  // namespace

// One name gives one texture. A different size changes that texture in place, so existing holders
// see it too and the last size asked for wins.
std::shared_ptr<Texture> RenderTargets::Get(const std::string& name, Vec2 size) {
  auto& t = Targets()[name];
  const int w = ClampSide(size.x), h = ClampSide(size.y);
  if (!t) {
    t = Texture::CreateRenderTarget(w, h, name);
  } else if (t->width != w || t->height != h) {
    t->width = w;
    t->height = h;
    ++t->version;  // the renderer reallocates the storage
  }
  return t;
}

std::shared_ptr<Texture> RenderTargets::Find(const std::string& name) {
  auto it = Targets().find(name);
  return it == Targets().end() ? nullptr : it->second;
}

// Drops only the registry's references: holders keep their textures, and the next Get of a name
// creates a new one.
void RenderTargets::Clear() { Targets().clear(); }

// Also removed here, so that the list keeps no pointer to a destroyed camera.
Camera::~Camera() { live_.Remove(this); }
void Camera::OnEnable() { live_.Add(this); }
void Camera::OnDisable() { live_.Remove(this); }

std::shared_ptr<Texture> Camera::GetTargetTexture() {
  // targetName_ is the name last resolved; the registry is looked up again only when the public
  // targetTexture differs from it.
  if (targetTexture != targetName_) {
    targetName_ = targetTexture;
    target_ = targetTexture.empty() ? nullptr : RenderTargets::Get(targetTexture, targetTextureSize);
  }
  if (target_ && !targetTexture.empty() &&
      (target_->width != ClampSide(targetTextureSize.x) || target_->height != ClampSide(targetTextureSize.y)))
    RenderTargets::Get(targetTexture, targetTextureSize);
  return target_;
}

void Camera::SetTargetTexture(std::shared_ptr<Texture> t) {
  target_ = std::move(t);
  // Both names are set together so that GetTargetTexture sees no change and keeps the given
  // texture.
  targetTexture = targetName_ = target_ ? target_->path : "";
  if (target_) targetTextureSize = Vec2(static_cast<float>(target_->width), static_cast<float>(target_->height));
}

Vec2 Camera::targetSize() {
  if (auto t = GetTargetTexture()) return Vec2(static_cast<float>(t->width), static_cast<float>(t->height));
  return Vec2(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
}

Vec4 Camera::pixelRect() {
  const Vec2 s = targetSize();
  // The edges are clamped, not the width: x -0.25 with width 0.5 leaves 0 to 0.25, or 200 pixels
  // of 800.
  const float x0 = std::clamp(rect.x, 0.0f, 1.0f), y0 = std::clamp(rect.y, 0.0f, 1.0f);
  const float x1 = std::clamp(rect.x + rect.z, 0.0f, 1.0f), y1 = std::clamp(rect.y + rect.w, 0.0f, 1.0f);
  return Vec4(x0 * s.x, y0 * s.y, std::max(0.0f, x1 - x0) * s.x, std::max(0.0f, y1 - y0) * s.y);
}

float Camera::aspect() {
  const Vec4 r = pixelRect();
  return r.w > 0 ? r.z / r.w : 1.0f;
}

Mat4 Camera::worldToCameraMatrix() const {
  if (customView_) return view_;
  if (!node()) return Mat4(1);
  // Rigid part of the node only: a scaled camera still sees the world at its size.
  const Mat4 rigid = glm::translate(Mat4(1), node()->position()) * glm::mat4_cast(node()->rotation());
  // The node looks along +z but GL view space looks along -z, hence the flip: a point 5 units
  // ahead gets view z -5.
  return glm::scale(Mat4(1), Vec3(1, 1, -1)) * glm::inverse(rigid);
}

void Camera::SetWorldToCameraMatrix(const Mat4& m) {
  view_ = m;
  customView_ = true;
}
void Camera::ResetWorldToCameraMatrix() { customView_ = false; }

Mat4 Camera::AutomaticProjection() {
  const float a = aspect();
  // Near stays above zero and far beyond near, so the projection never divides by zero depth.
  const float n = std::max(nearClipPlane, 1e-4f);
  const float f = std::max(farClipPlane, n + 1e-3f);
  if (orthographic) {
    // orthographicSize is half the height: 5 at aspect 2 shows 20 by 10 units.
    const float h = std::max(orthographicSize, 1e-4f);
    return glm::ortho(-h * a, h * a, -h, h, n, f);
  }
  const float fov = std::clamp(fieldOfView, 0.1f, 179.0f);
  return glm::perspective(glm::radians(fov), a, n, f);
}

Mat4 Camera::projectionMatrix() { return customProjection_ ? projection_ : AutomaticProjection(); }

void Camera::SetProjectionMatrix(const Mat4& m) {
  projection_ = m;
  customProjection_ = true;
}
void Camera::ResetProjectionMatrix() { customProjection_ = false; }

Vec3 Camera::WorldToViewportPoint(const Vec3& world) {
  const Vec4 view = worldToCameraMatrix() * Vec4(world, 1);
  const Vec4 clip = projectionMatrix() * view;
  // A w close to zero, as for a point in the camera's own plane, is replaced to avoid dividing by
  // zero. The returned z is the depth in front of the camera, negative behind it.
  const float w = std::abs(clip.w) > 1e-12f ? clip.w : 1e-12f;
  return Vec3(clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, -view.z);
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) {
  const Vec3 v = WorldToViewportPoint(world);
  const Vec4 r = pixelRect();
  return Vec3(r.x + v.x * r.z, r.y + v.y * r.w, v.z);
}

Ray Camera::ViewportPointToRay(const Vec2& viewport) {
  const Mat4 inv = glm::inverse(projectionMatrix() * worldToCameraMatrix());
  const Vec2 ndc = viewport * 2.0f - 1.0f;
  // Unprojects the same point on the near (-1) and far (1) planes; the ray starts on the near one.
  // Both need their own divide by w before they can be subtracted.
  Vec4 a = inv * Vec4(ndc, -1, 1), b = inv * Vec4(ndc, 1, 1);
  a /= a.w;
  b /= b.w;
  Ray r;
  r.origin = Vec3(a);
  const Vec3 d = Vec3(b) - Vec3(a);
  r.direction = glm::length(d) > 0 ? glm::normalize(d) : Vec3(0, 0, 1);
  return r;
}

Ray Camera::ScreenPointToRay(const Vec2& pixel) {
  const Vec4 r = pixelRect();
  // An empty pixel rectangle gives viewport 0 instead of a division by zero.
  return ViewportPointToRay(Vec2(r.z > 0 ? (pixel.x - r.x) / r.z : 0, r.w > 0 ? (pixel.y - r.y) / r.w : 0));
}

Camera* Camera::main() {
  Camera* best = nullptr;
  for (Camera* c : All()) {
    if (!c->isActiveAndEnabled()) continue;
    // An active camera with this name wins at once, even if it draws into a texture. Otherwise the
    // lowest depth among cameras without a target is taken, and the earlier one on a tie.
    if (c->node()->name() == "MainCamera") return c;
    if (c->GetTargetTexture()) continue;
    if (!best || c->depth < best->depth) best = c;
  }
  return best;
}

}  // namespace engine
