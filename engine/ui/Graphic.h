#pragma once
// What the UI draws: the Graphic base (colour, raycast target) and sprites.
#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Resources.h"
#include "engine/render/Texture.h"
#include "engine/render/DrawList.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// A picture or part of one, with the borders that nine-slicing keeps unstretched.
struct Sprite : Resource {
  std::shared_ptr<Texture> texture;
  Vec4 rect{0};    // pixels: x, y from the top-left corner, width, height; zero size = whole texture
  Vec4 border{0};  // pixels kept unstretched: left, bottom, right, top
  Vec2 pivot{0.5f};

  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, Vec4 rect = Vec4(0), Vec4 border = Vec4(0),
                                        Vec2 pivot = Vec2(0.5f));
  // The whole picture at a resource path ("Sprites/00_main/stage_lock"); null and one log line when
  // there is no such picture. Kept while anyone holds it.
  static std::shared_ptr<Sprite> Load(const std::string& path);
  // Makes a sprite built at run time findable by Load while it lives (so a copied Image keeps
  // it); one without a path gets a made-up one.
  static void Remember(const std::shared_ptr<Sprite>& sprite);
  Vec2 pixelSize() const;
  Vec4 uv() const;  // u0, v0, u1, v1 (v up)
};

// Per-graphic facts the draw pass hands down: where the node's frame goes in the draw list, the
// inherited alpha, the clip rectangle and the screen's pixel density.
struct UIPaintContext {
  Mat4 toList{1};            // node frame to draw-list units
  float groupAlpha = 1;      // CanvasGroup alphas
  Vec4 clip{0, 0, -1, -1};   // draw-list units; width < 0: none
  float pixelsPerUnit = 1;   // screen pixels per canvas unit (crisp text)
};

class Graphic : public Component {
 public:
  Vec4 color{1, 1, 1, 1};
  bool raycastTarget = true;

  void Awake() override;
  RectTransform* rectTransform() const;

  // Runtime colour multipliers, not saved: the tint a button or toggle applies to its target
  // graphic, and the toggle's check-mark fade.
  void SetTint(const Vec4& tint) { tint_ = tint; }
  const Vec4& tint() const { return tint_; }
  void SetFadeAlpha(float a) { fadeAlpha_ = a; }
  float fadeAlpha() const { return fadeAlpha_; }
  // color x tint x fade x `groupAlpha`, straight alpha.
  Vec4 FinalColor(float groupAlpha) const;

  // Appends this graphic's triangles.
  virtual void Populate(UIDrawList& list, const UIPaintContext& ctx) = 0;
  // `local` in the node's frame: true when the pointer counts as over this graphic.
  virtual bool HitTest(Vec2 local) const;
  // Sizes the rectangle to the picture's pixels, where the graphic has one.
  virtual void SetNativeSize() {}

 protected:
  static void EmitQuad(UIDrawList& list, const UIPaintContext& ctx, const Vec2 local[4], const Vec2 uv[4],
                       const Vec4& color, const std::shared_ptr<Texture>& texture);

 private:
  Vec4 tint_{1, 1, 1, 1};
  float fadeAlpha_ = 1;
};

}  // namespace engine
