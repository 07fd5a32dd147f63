#pragma once
// Rasterised glyphs packed into shared atlas textures (one coverage channel, drawn as white with
// it as alpha), so a screen of labels draws with a handful of textures. Glyphs are rasterised on
// first use at the pixel size the canvas is shown at; when every page is full the atlas starts
// over (labels look their glyphs up every frame and copy what they get, so nothing holds a
// dropped entry).
#include <cstdint>
#include <memory>

#include "engine/Math.h"
#include "engine/render/Texture.h"
#include "engine/text/Fonts.h"

namespace engine {

struct AtlasGlyph {
  std::shared_ptr<Texture> page;  // null: nothing to draw (a space, or a glyph that failed)
  Vec4 uv{0};                     // u0, v0, u1, v1
  // Bitmap box in pixels relative to the pen position: left and top edge (y up), size.
  int left = 0, top = 0, width = 0, height = 0;
};

class GlyphAtlas {
 public:
  // A screen of Latin text at its few sizes fills a quarter of one page; the pages of a script
  // with thousands of glyphs add up to the same 8 MB as ever.
  static constexpr int kPageSize = 512;
  static constexpr int kMaxPages = 32;
  static constexpr int kMaxPixelSize = 256;

  static AtlasGlyph Get(FontFace* face, std::uint32_t glyph, int pixelSize);
  static int pageCount();
  static size_t glyphCount();
  // Drops every page (tests; also done by the atlas itself when full).
  static void Clear();
};

}  // namespace engine
