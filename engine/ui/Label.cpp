/*
 * Lays a string out in the node's rectangle and emits one textured quad per glyph. Field values
 * pass through settings(), which forces them into range, then layout() reuses its stored result
 * until the key built from its inputs changes. Populate takes that layout in canvas units and
 * fetches each glyph at the pixel size the screen needs. The preferred sizes are measured afresh
 * on each call, outside that cache.
 */
#include "engine/ui/Label.h"

#include <algorithm>
#include <cmath>

#include "engine/text/GlyphAtlas.h"

namespace engine {

CURBSIDE_REGISTER_COMPONENT(Label);

void Label::Fields(FieldIO& io) {
  io("text", text);
  io("font", font);
  io("fontSize", fontSize);
  io("bold", bold);
  io("color", color);
  io("alignment", alignment);
  io("horizontalOverflow", horizontalOverflow);
  io("verticalOverflow", verticalOverflow);
  io("lineSpacing", lineSpacing);
  io("raycastTarget", raycastTarget);
}

TextSettings Label::settings() const {
  TextSettings s;
  s.fontSize = static_cast<float>(std::max<std::int32_t>(0, fontSize));
  s.lineSpacing = lineSpacing;
  // Field data can hold a number outside the enum: 9 becomes 8 and -1 becomes 0.
  s.alignment = static_cast<TextAnchor>(std::clamp(static_cast<int>(alignment), 0, 8));
  s.horizontalOverflow = horizontalOverflow == HorizontalWrapMode::Overflow ? HorizontalWrapMode::Overflow
                                                                             : HorizontalWrapMode::Wrap;
  s.verticalOverflow =
      verticalOverflow == VerticalWrapMode::Overflow ? VerticalWrapMode::Overflow : VerticalWrapMode::Truncate;
  s.font = font;
  s.bold = bold;
  return s;
}

const TextLayout& Label::layout() {
  const RectTransform* rt = rectTransform();
  const Vec2 size = rt ? rt->size() : Vec2(0);
  const TextSettings s = settings();
  // A new setting that affects the layout must also go into this key, or a change to it leaves the
  // old layout in place.
  std::string key = text;
  key += '\x1f';
  key += font + '|' + Fonts::language() + '|' + std::to_string(fontSize) + '|' + (bold ? "b" : "r") + '|' +
         std::to_string(static_cast<int>(s.alignment)) + '|' + std::to_string(static_cast<int>(s.horizontalOverflow)) +
         '|' + std::to_string(static_cast<int>(s.verticalOverflow)) + '|' + std::to_string(lineSpacing) + '|' +
         std::to_string(size.x) + '|' + std::to_string(size.y);
  if (key != layoutKey_) {
    layout_ = LayoutText(text, s, size);
    layoutKey_ = std::move(key);
  }
  return layout_;
}

float Label::preferredWidth() { return PreferredTextWidth(text, settings()); }

float Label::preferredHeight() {
  const RectTransform* rt = rectTransform();
  return PreferredTextHeight(text, settings(), rt ? rt->size().x : 0.0f);
}

void Label::Populate(UIDrawList& list, const UIPaintContext& ctx) {
  const Vec4 col = FinalColor(ctx.groupAlpha);
  RectTransform* rt = rectTransform();
  if (col.w <= 0 || !rt || text.empty()) return;
  const TextLayout& lay = layout();
  if (lay.glyphs.empty() || lay.fontSize <= 0) return;
  const Rect r = rt->rect();
  const float density = std::isfinite(ctx.pixelsPerUnit) && ctx.pixelsPerUnit > 0 ? ctx.pixelsPerUnit : 1.0f;
  // Size 14 at density 1.5 gives 21 pixels and 14 / 21 = 0.667 units per pixel. Past the atlas
  // limit px stops growing, and unitsPerPixel stretches the glyph to full size instead.
  const int px = std::clamp(static_cast<int>(std::lround(lay.fontSize * density)), 1, GlyphAtlas::kMaxPixelSize);
  const float unitsPerPixel = lay.fontSize / static_cast<float>(px);
  for (const LaidOutGlyph& g : lay.glyphs) {
    const AtlasGlyph a = GlyphAtlas::Get(g.face, g.glyph, px);
    if (!a.page) continue;
    const float x0 = r.x + g.origin.x + static_cast<float>(a.left) * unitsPerPixel;
    // y points up, so the bitmap's top edge is found first and its height is subtracted.
    const float y1 = r.y + g.origin.y + static_cast<float>(a.top) * unitsPerPixel;
    const float x1 = x0 + static_cast<float>(a.width) * unitsPerPixel;
    const float y0 = y1 - static_cast<float>(a.height) * unitsPerPixel;
    const Vec2 p[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    // Same corner order as p: (x, y) belongs to the lower-left corner, (z, w) to the upper-right.
    const Vec2 t[4] = {{a.uv.x, a.uv.y}, {a.uv.z, a.uv.y}, {a.uv.z, a.uv.w}, {a.uv.x, a.uv.w}};
    EmitQuad(list, ctx, p, t, col, a.page);
  }
}

}  // namespace engine
