/*
 * Turns image components into textured quads for the UI draw list. Populate first resolves the
 * path to a sprite or texture, stops if that failed or the final alpha is zero, then emits
 * geometry: one quad, a nine-slice grid, a cropped bar or a radial fan. Path strings are the saved
 * state, and resolvedPath_ records which one the cached object belongs to, so setters must update
 * both together. The shape helpers work on plain rectangles or on a square from -1 to 1 that is
 * mapped to the real rectangle last.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "engine/Log.h"
#include "engine/Node.h"

namespace engine {

CURBSIDE_REGISTER_COMPONENT(Image);
CURBSIDE_REGISTER_COMPONENT(RawImage);

namespace {

// The emitter comes in as a pointer because Graphic::EmitQuad is protected and a free function
// cannot name it. Empty rectangles are dropped here, so callers may pass slices of zero width.
void EmitRect(UIDrawList& list, const UIPaintContext& ctx, const Rect& r, const Vec4& uv, const Vec4& color,
              const std::shared_ptr<Texture>& tex, void (*emit)(UIDrawList&, const UIPaintContext&, const Vec2*,
                                                                 const Vec2*, const Vec4&,
                                                                 const std::shared_ptr<Texture>&)) {
  if (r.width <= 0 || r.height <= 0) return;
  const Vec2 p[4] = {r.min(), Vec2(r.x + r.width, r.y), r.max(), Vec2(r.x, r.y + r.height)};
  const Vec2 t[4] = {Vec2(uv.x, uv.y), Vec2(uv.z, uv.y), Vec2(uv.z, uv.w), Vec2(uv.x, uv.w)};
  emit(list, ctx, p, t, color, tex);
}

// Shrinks one side to the picture's ratio and shares the slack by pivot: a 200x100 sprite in a
// 100x100 rectangle becomes 100x50, raised by 25 with pivot 0.5.
Rect PreserveAspect(Rect r, Vec2 spritePx, Vec2 pivot) {
  if (spritePx.x <= 0 || spritePx.y <= 0 || r.width <= 0 || r.height <= 0) return r;
  const float spriteRatio = spritePx.x / spritePx.y, rectRatio = r.width / r.height;
  if (spriteRatio > rectRatio) {
    const float old = r.height;
    r.height = r.width / spriteRatio;
    r.y += (old - r.height) * pivot.y;
  } else {
    const float old = r.width;
    r.width = r.height * spriteRatio;
    r.x += (old - r.width) * pivot.x;
  }
  return r;
}

// Where a ray from `c` (in the rectangle taken as the square [-1, 1]^2) leaves it.
Vec2 RayExit(Vec2 c, float degrees) {
  const float a = glm::radians(degrees);
  const Vec2 d(std::cos(a), std::sin(a));
  float t = 1e9f;
  for (int i = 0; i < 2; ++i) {
    // The nearest side ahead wins. The 1e-6 limit skips an axis the ray runs along: at 90 degrees
    // the cosine rounds to about -4e-8, and from a left corner that would end the ray where it
    // starts.
    if (d[i] > 1e-6f) t = std::min(t, (1 - c[i]) / d[i]);
    if (d[i] < -1e-6f) t = std::min(t, (-1 - c[i]) / d[i]);
  }
  return t >= 1e9f ? c : c + d * t;
}

float Wrap360(float a) {
  a = std::fmod(a, 360.0f);
  // fmod keeps the sign, so -90 comes out as 270.
  return a < 0 ? a + 360.0f : a;
}

// Looks only at the part after the last slash and ignores case, so "UI/GrayScale" matches.
bool IsGrayMaterial(const std::string& m) {
  const size_t slash = m.find_last_of('/');
  std::string last = slash == std::string::npos ? m : m.substr(slash + 1);
  for (auto& ch : last) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return last == "grayscale";
}

}  // namespace

void Image::Fields(FieldIO& io) {
  io("sprite", sprite);
  io("color", color);
  io("raycastTarget", raycastTarget);
  io("type", type);
  io("preserveAspect", preserveAspect);
  io("fillCenter", fillCenter);
  io("fillMethod", fillMethod);
  io("fillAmount", fillAmount);
  io("fillClockwise", fillClockwise);
  io("fillOrigin", fillOrigin);
  io("border", border);
  io("pixelsPerUnitMultiplier", pixelsPerUnitMultiplier);
  io("material", material);
}

std::shared_ptr<Sprite> Image::GetSprite() {
  // Work happens only when the path differs from the last one tried. A failed path is therefore
  // loaded and logged once, and is not tried again until the string changes.
  if (sprite != resolvedPath_) {
    resolvedPath_ = sprite;
    sprite_ = sprite.empty() ? nullptr : Sprite::Load(sprite);
    missing_ = !sprite.empty() && !sprite_;
    if (missing_ && node()) Debug::Log("Image " + node()->Path() + ": no sprite " + sprite + ", nothing drawn");
  }
  return sprite_;
}

void Image::SetSprite(std::shared_ptr<Sprite> s) {
  // Must come before the move: it may give the sprite a path, which the saved string below then
  // takes.
  Sprite::Remember(s);
  sprite_ = std::move(s);
  sprite = sprite_ ? sprite_->path : std::string();
  // Marking the path as resolved makes GetSprite return this very object instead of loading by
  // path.
  resolvedPath_ = sprite;
  missing_ = false;
}

void Image::SetSprite(const std::string& path) {
  sprite = path;
  GetSprite();
}

void Image::SetFillAmount(float v) { fillAmount = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

std::shared_ptr<Texture> Image::DrawTexture(const std::shared_ptr<Sprite>& s) {
  if (!s || !s->texture) return nullptr;
  // The conversion steps through four bytes per pixel, so other channel counts keep their colours.
  if (material.empty() || !IsGrayMaterial(material) || s->texture->channels != 4) return s->texture;
  // The gray copy is reused while the source is the same texture at the same version. The source
  // is held weakly, so this cache does not keep it alive.
  if (gray_ && graySource_.lock() == s->texture && grayVersion_ == s->texture->version) return gray_;
  if (!s->texture->EnsurePixels()) return s->texture;
  const auto& src = s->texture->pixels;
  std::vector<std::uint8_t> px(src.size());
  for (size_t i = 0; i + 3 < src.size(); i += 4) {
    // Weighted brightness: pure red (255, 0, 0) becomes 76 in all three channels, and alpha is
    // copied unchanged.
    const auto y = static_cast<std::uint8_t>(
        std::lround(0.299f * static_cast<float>(src[i]) + 0.587f * static_cast<float>(src[i + 1]) +
                    0.114f * static_cast<float>(src[i + 2])));
    px[i] = px[i + 1] = px[i + 2] = y;
    px[i + 3] = src[i + 3];
  }
  gray_ = Texture::FromPixels(s->texture->width, s->texture->height, std::move(px), s->texture->path + "#gray");
  gray_->linearFilter = s->texture->linearFilter;
  graySource_ = s->texture;
  grayVersion_ = s->texture->version;
  return gray_;
}

void Image::Populate(UIDrawList& list, const UIPaintContext& ctx) {
  std::shared_ptr<Sprite> s = GetSprite();
  // A path that failed to load draws nothing, while an empty path goes on and emits its quads with
  // a null texture.
  if (missing_) return;
  const Vec4 col = FinalColor(ctx.groupAlpha);
  RectTransform* rt = rectTransform();
  if (col.w <= 0 || !rt) return;
  const std::shared_ptr<Texture> tex = DrawTexture(s);
  Rect r = rt->rect();
  const Vec4 uv = s ? s->uv() : Vec4(0, 0, 1, 1);
  auto emit = &Graphic::EmitQuad;

  if (type == Type::Sliced && s) {
    // Any non-zero border on the component replaces the sprite's own as a whole, not side by side.
    const Vec4 bpx = border != Vec4(0) ? glm::max(border, Vec4(0)) : s->border;
    if (bpx != Vec4(0)) {
      const float mult = pixelsPerUnitMultiplier > 0 && std::isfinite(pixelsPerUnitMultiplier) ? pixelsPerUnitMultiplier : 1.0f;
      Vec4 b = bpx / mult;  // left, bottom, right, top in canvas units
      // Borders too wide for the rectangle shrink in proportion: 30 + 30 in a width of 40 become
      // 20 + 20, leaving a middle column of no width that EmitRect drops.
      if (b.x + b.z > r.width && b.x + b.z > 0) {
        const float k = r.width / (b.x + b.z);
        b.x *= k;
        b.z *= k;
      }
      if (b.y + b.w > r.height && b.y + b.w > 0) {
        const float k = r.height / (b.y + b.w);
        b.y *= k;
        b.w *= k;
      }
      const Vec2 px = s->pixelSize();
      const float du = px.x > 0 ? (uv.z - uv.x) / px.x : 0, dv = px.y > 0 ? (uv.w - uv.y) / px.y : 0;
      const float xs[4] = {r.x, r.x + b.x, r.x + r.width - b.z, r.x + r.width};
      const float ys[4] = {r.y, r.y + b.y, r.y + r.height - b.w, r.y + r.height};
      // Texture cuts use the border in pixels, before the multiplier and the shrinking, so a
      // squeezed corner still shows its whole picture.
      const float us[4] = {uv.x, uv.x + bpx.x * du, uv.z - bpx.z * du, uv.z};
      const float vs[4] = {uv.y, uv.y + bpx.y * dv, uv.w - bpx.w * dv, uv.w};
      for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
          if (!fillCenter && i == 1 && j == 1) continue;
          EmitRect(list, ctx, Rect{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]},
                   Vec4(us[i], vs[j], us[i + 1], vs[j + 1]), col, tex, emit);
        }
      return;
    }
  }

  // A sliced image arrives here only when it has no border or no sprite; it then fills the
  // rectangle, ignoring preserveAspect.
  if (preserveAspect && s && type != Type::Sliced) r = PreserveAspect(r, s->pixelSize(), rt->pivot());
  if (type != Type::Filled) {
    EmitRect(list, ctx, r, uv, col, tex, emit);
    return;
  }

  const float fill = std::isfinite(fillAmount) ? std::clamp(fillAmount, 0.0f, 1.0f) : 0.0f;
  if (fill <= 0) return;
  if (fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical) {
    const int axis = fillMethod == FillMethod::Horizontal ? 0 : 1;
    Rect f = r;
    Vec4 fuv = uv;
    // Origin 1 fills from the right or the top. At fill 0.25 a 200-wide bar is 50 wide and starts
    // 150 in; the texture range is cut by the same share, so the picture is uncovered, not
    // squashed.
    const bool fromEnd = fillOrigin == 1;
    if (axis == 0) {
      f.width = r.width * fill;
      if (fromEnd) f.x = r.x + r.width - f.width;
      const float du = (uv.z - uv.x) * fill;
      if (fromEnd) fuv.x = uv.z - du;
      else fuv.z = uv.x + du;
    } else {
      f.height = r.height * fill;
      if (fromEnd) f.y = r.y + r.height - f.height;
      const float dv = (uv.w - uv.y) * fill;
      if (fromEnd) fuv.y = uv.w - dv;
      else fuv.w = uv.y + dv;
    }
    EmitRect(list, ctx, f, fuv, col, tex, emit);
    return;
  }

  // Radial: a fan from the centre point over the part of the square the sweep covers.
  const int origin = std::clamp(static_cast<int>(fillOrigin), 0, 3);
  // The fan's centre in the unit square, with the lowest angle and the span of its range. Each
  // table below pairs a centre with the angles that face into the square: the top-left corner (-1,
  // 1) gets -90 to 0.
  Vec2 c(0);
  float lo = 0, range = 360;
  if (fillMethod == FillMethod::Radial90) {
    static const Vec2 corners[4] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    static const float los[4] = {0, -90, 180, 90};
    c = corners[origin];
    lo = los[origin];
    range = 90;
  } else if (fillMethod == FillMethod::Radial180) {
    static const Vec2 edges[4] = {{0, -1}, {-1, 0}, {0, 1}, {1, 0}};
    static const float los[4] = {0, -90, 180, 90};
    c = edges[origin];
    lo = los[origin];
    range = 180;
  } else {
    static const float starts[4] = {-90, 0, 90, 180};  // bottom, right, top, left
    lo = starts[origin];
  }
  // A complete circle is just the rectangle. The 90 and 180 degree kinds still go through the fan
  // at full fill.
  if (fill >= 1 && range >= 360) {
    EmitRect(list, ctx, r, uv, col, tex, emit);
    return;
  }
  const float sweep = range * fill;
  // Clockwise is towards smaller angles; radial 90/180 start from the far end of their range.
  const float start = range >= 360 ? lo : (fillClockwise ? lo + range : lo);
  const float dir = fillClockwise ? -1.0f : 1.0f;
  // Pairs of degrees swept and outline point. Square corners inside the sweep are added so that
  // the outline between neighbours is straight. For a full-circle image from the bottom, clockwise
  // at 0.25, the points are (0, -1) at 0, (-1, -1) at 45 and (-1, 0) at 90: two triangles.
  std::vector<std::pair<float, Vec2>> pts;
  pts.emplace_back(0.0f, RayExit(c, start));
  static const Vec2 sq[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (const Vec2& k : sq) {
    // A corner that is itself the centre has no direction from it.
    if (k == c) continue;
    const float ang = glm::degrees(std::atan2(k.y - c.y, k.x - c.x));
    const float progress = Wrap360(dir * (ang - start));
    // The margin leaves out corners that coincide with either end of the sweep, which would only
    // add slivers.
    if (progress > 1e-4f && progress < sweep - 1e-4f) pts.emplace_back(progress, k);
  }
  pts.emplace_back(sweep, RayExit(c, start + dir * sweep));
  std::sort(pts.begin(), pts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // Angles are measured in the square and stretched with it, so from the middle a 45 degree ray
  // meets the rectangle's corner whatever its proportions.
  auto toLocal = [&](Vec2 n) { return r.min() + (n + Vec2(1)) * 0.5f * r.size(); };
  auto toUv = [&](Vec2 n) {
    const Vec2 t = (n + Vec2(1)) * 0.5f;
    return Vec2(uv.x + (uv.z - uv.x) * t.x, uv.y + (uv.w - uv.y) * t.y);
  };
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    const Vec2 a = pts[i].second, b = pts[i + 1].second;
    // Counter-clockwise winding whatever the sweep direction.
    const bool ccw = (a.x - c.x) * (b.y - c.y) - (a.y - c.y) * (b.x - c.x) >= 0;
    const Vec2 p1 = ccw ? a : b, p2 = ccw ? b : a;
    // The draw list takes quads, so the last point is doubled to make a triangle.
    const Vec2 p[4] = {toLocal(c), toLocal(p1), toLocal(p2), toLocal(p2)};
    const Vec2 t[4] = {toUv(c), toUv(p1), toUv(p2), toUv(p2)};
    emit(list, ctx, p, t, col, tex);
  }
}

void Image::SetNativeSize() {
  auto s = GetSprite();
  RectTransform* rt = rectTransform();
  if (!s || !rt) return;
  // Both anchors are brought to one point so that the size delta is the whole size, not an
  // addition to a stretched span.
  rt->SetAnchors(rt->anchorMin(), rt->anchorMin());
  rt->SetSizeDelta(s->pixelSize());
}

void RawImage::Fields(FieldIO& io) {
  io("texture", texturePath);
  io("uvRect", uvRect);
  io("color", color);
  io("raycastTarget", raycastTarget);
}

std::shared_ptr<Texture> RawImage::texture() {
  // Same rule as Image::GetSprite: one attempt and at most one log line per change of path.
  if (texturePath != resolvedPath_) {
    resolvedPath_ = texturePath;
    texture_ = texturePath.empty() ? nullptr : Resources::Load<Texture>(texturePath);
    missing_ = !texturePath.empty() && !texture_;
    if (missing_ && node())
      Debug::Log("RawImage " + node()->Path() + ": no texture " + texturePath + ", nothing drawn");
  }
  return texture_;
}

void RawImage::SetTexture(std::shared_ptr<Texture> t) {
  texture_ = std::move(t);
  // A render target leaves the saved path empty. As resolvedPath_ becomes empty too, texture()
  // still returns the object set here.
  texturePath = texture_ && !texture_->isRenderTarget ? texture_->path : std::string();
  resolvedPath_ = texturePath;
  missing_ = false;
}

void RawImage::Populate(UIDrawList& list, const UIPaintContext& ctx) {
  auto tex = texture();
  if (missing_) return;
  const Vec4 col = FinalColor(ctx.groupAlpha);
  RectTransform* rt = rectTransform();
  if (col.w <= 0 || !rt) return;
  // uvRect holds origin and size, the quad needs edges: (0.5, 0, 0.5, 1) becomes u from 0.5 to 1.
  const Vec4 uv(uvRect.x, uvRect.y, uvRect.x + uvRect.z, uvRect.y + uvRect.w);
  EmitRect(list, ctx, rt->rect(), uv, col, tex, &Graphic::EmitQuad);
}

void RawImage::SetNativeSize() {
  auto tex = texture();
  RectTransform* rt = rectTransform();
  if (!tex || !rt) return;
  rt->SetAnchors(rt->anchorMin(), rt->anchorMin());
  // Only the shown part counts: a 256-wide texture with a uvRect width of 0.5 gives 128.
  rt->SetSizeDelta(Vec2(static_cast<float>(tex->width) * uvRect.z, static_cast<float>(tex->height) * uvRect.w));
}

}  // namespace engine
