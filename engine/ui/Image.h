#pragma once
// Image: a sprite (or a plain colour when it has none) drawn simple, nine-sliced or partly filled.
// RawImage: a texture and a uv rectangle, for pictures made at run time (a camera's render target).
#include <memory>
#include <string>

#include "engine/ui/Graphic.h"

namespace engine {

class Image : public Graphic {
  CURBSIDE_COMPONENT(Image)
 public:
  enum class Type : std::int32_t { Simple = 0, Sliced = 1, Filled = 3 };
  enum class FillMethod : std::int32_t { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };
  // fillOrigin, by method: Horizontal 0 left, 1 right; Vertical 0 bottom, 1 top; Radial90 the corner
  // 0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right; Radial180 the edge 0 bottom, 1 left,
  // 2 top, 3 right; Radial360 the edge 0 bottom, 1 right, 2 top, 3 left. Radial fills sweep at an
  // even rate across the rectangle taken as a square (45 degrees reaches a corner).

  std::string sprite;  // resource path of the picture; empty: none (a plain colour rectangle)
  Type type = Type::Simple;
  bool preserveAspect = false;
  bool fillCenter = true;
  FillMethod fillMethod = FillMethod::Radial360;
  float fillAmount = 1;
  bool fillClockwise = true;
  std::int32_t fillOrigin = 0;
  // Nine-slice borders in pixels (left, bottom, right, top); zero: the sprite's own.
  Vec4 border{0};
  float pixelsPerUnitMultiplier = 1;  // border pixels per canvas unit
  // Material hook: "Materials/GrayScale" draws the picture desaturated; other paths are ignored.
  std::string material;

  void Fields(FieldIO& io) override;
  void Populate(UIDrawList& list, const UIPaintContext& ctx) override;
  void SetNativeSize() override;

  // The sprite in use (loaded from `sprite` when that path changed).
  std::shared_ptr<Sprite> GetSprite();
  void SetSprite(std::shared_ptr<Sprite> s);
  // Loads by resource path; a missing picture leaves a log line and draws nothing.
  void SetSprite(const std::string& path);
  void SetFillAmount(float v);

 private:
  std::shared_ptr<Texture> DrawTexture(const std::shared_ptr<Sprite>& s);
  std::shared_ptr<Sprite> sprite_;
  std::string resolvedPath_;
  bool missing_ = false;
  std::weak_ptr<Texture> graySource_;
  std::shared_ptr<Texture> gray_;
  std::uint64_t grayVersion_ = 0;
};

class RawImage : public Graphic {
  CURBSIDE_COMPONENT(RawImage)
 public:
  std::string texturePath;       // resource path; code may instead hand a texture with SetTexture
  Vec4 uvRect{0, 0, 1, 1};       // x, y, width, height in texture coordinates (v up)

  void Fields(FieldIO& io) override;
  void Populate(UIDrawList& list, const UIPaintContext& ctx) override;
  void SetNativeSize() override;
  std::shared_ptr<Texture> texture();
  void SetTexture(std::shared_ptr<Texture> t);

 private:
  std::shared_ptr<Texture> texture_;
  std::string resolvedPath_;
  bool missing_ = false;
};

}  // namespace engine
