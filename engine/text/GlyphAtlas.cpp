/*
 * Rasterises glyphs through FreeType into coverage pages and remembers where each one landed. A
 * lookup tries the cache first, keyed by face, glyph and clamped pixel size; on a miss it renders
 * the glyph, reserves a box by shelf packing, copies the coverage in and stores the result. Blank
 * glyphs and failed renders are cached too, with a null page, so they are not rendered again until
 * the cache is dropped. Pages and cache are one shared static state, so calls must not overlap.
 */
#include "engine/text/GlyphAtlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "engine/Log.h"

namespace engine {
namespace {

struct Key {
  const FontFace* face;
  std::uint32_t glyph;
  int px;
  bool operator==(const Key& o) const { return face == o.face && glyph == o.glyph && px == o.px; }
};
struct KeyHash {
  size_t operator()(const Key& k) const {
    // The clamped pixel size is at most 256, so shifting the glyph index by 12 bits keeps the two
    // from overlapping.
    return std::hash<const void*>()(k.face) ^ (std::hash<std::uint64_t>()((std::uint64_t(k.glyph) << 12) ^
                                                                         static_cast<std::uint64_t>(k.px)) *
                                               31);
  }
};

// Shelf packing: rows of glyphs of similar height, left to right.
struct Page {
  std::shared_ptr<Texture> tex;
  // Starting at 1 leaves the gutter along the page's top and left edges.
  int shelfY = 1, shelfH = 0, cursorX = 1;
};

struct AtlasState {
  std::vector<Page> pages;
  std::unordered_map<Key, AtlasGlyph, KeyHash> glyphs;
  bool reportedFull = false;
};

AtlasState& S() {
  static AtlasState s;
  return s;
}

std::shared_ptr<Texture> NewPageTexture(int index) {
  // Zeroed coverage keeps the gutters transparent, so linear filtering at a glyph's edge does not
  // pick up its neighbour.
  std::vector<std::uint8_t> coverage(static_cast<size_t>(GlyphAtlas::kPageSize) * GlyphAtlas::kPageSize, 0);
  auto t = Texture::FromCoverage(GlyphAtlas::kPageSize, GlyphAtlas::kPageSize, std::move(coverage),
                                 "GlyphAtlas/" + std::to_string(index));
  t->linearFilter = true;
  return t;
}

// A place for a w x h box with a 1 pixel gutter: on the open (last) shelf of a page, else on a
// new shelf below it, else on a new page; false when the atlas is full.
bool Allocate(int w, int h, Page*& page, int& x, int& y) {
  auto& s = S();
  constexpr int size = GlyphAtlas::kPageSize;
  if (w + 2 > size || h + 2 > size) return false;
  auto place = [&](Page& p) {
    page = &p;
    x = p.cursorX;
    y = p.shelfY;
    p.cursorX += w + 1;
    p.shelfH = std::max(p.shelfH, h);
    return true;
  };
  for (auto& p : s.pages) {
    // An empty shelf takes any height that fits the page; a started one only takes glyphs no
    // taller than itself.
    if ((h <= p.shelfH || p.cursorX == 1) && p.cursorX + w + 1 <= size && p.shelfY + std::max(h, p.shelfH) + 1 <= size)
      return place(p);
    // Opening a shelf closes the one above for good. A shelf at y 1 with height 20 puts the next
    // at 1 + 20 + 1 = 22.
    const int below = p.shelfY + p.shelfH + 1;
    if (below + h + 1 <= size) {
      p.shelfY = below;
      p.shelfH = h;
      p.cursorX = 1;
      return place(p);
    }
  }
  if (static_cast<int>(s.pages.size()) >= GlyphAtlas::kMaxPages) return false;
  // Growing the vector may move the pages, so a Page pointer handed out earlier must not be kept
  // across allocations.
  s.pages.push_back(Page{NewPageTexture(static_cast<int>(s.pages.size()))});
  return place(s.pages.back());
}

}  // namespace

AtlasGlyph GlyphAtlas::Get(FontFace* face, std::uint32_t glyph, int pixelSize) {
  auto& s = S();
  pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
  const Key key{face, glyph, pixelSize};
  if (auto it = s.glyphs.find(key); it != s.glyphs.end()) return it->second;
  AtlasGlyph g;
  FT_Face ft = face ? face->FreeType() : nullptr;
  if (!ft) return s.glyphs.emplace(key, g).first->second;
  // The size is state of the FreeType face, shared by its glyphs, and is recorded only once the
  // call succeeds.
  if (face->lastPixelSize != pixelSize) {
    if (FT_Set_Pixel_Sizes(ft, 0, static_cast<FT_UInt>(pixelSize)) != 0) return s.glyphs.emplace(key, g).first->second;
    face->lastPixelSize = pixelSize;
  }
  if (FT_Load_Glyph(ft, glyph, FT_LOAD_TARGET_LIGHT) != 0 || FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_NORMAL) != 0)
    return s.glyphs.emplace(key, g).first->second;
  const FT_Bitmap& bm = ft->glyph->bitmap;
  const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
  g.left = ft->glyph->bitmap_left;
  g.top = ft->glyph->bitmap_top;
  g.width = w;
  g.height = h;
  if (w <= 0 || h <= 0) return s.glyphs.emplace(key, g).first->second;
  // A box over 510 pixels a side fits no page; without this test the failed allocation would empty
  // the atlas for nothing.
  if (w + 2 > kPageSize || h + 2 > kPageSize) return s.glyphs.emplace(key, AtlasGlyph{}).first->second;
  Page* page = nullptr;
  int x = 0, y = 0;
  if (!Allocate(w, h, page, x, y)) {
    // Full: start over. Callers copy what they get, so nothing keeps a dropped entry.
    if (!s.reportedFull) {
      s.reportedFull = true;
      Debug::Log("GlyphAtlas: all pages full; the glyph cache starts over");
    }
    // The rendered bitmap belongs to the face's glyph slot, not to the atlas, so it survives this
    // and can still be copied below.
    Clear();
    if (!Allocate(w, h, page, x, y)) return AtlasGlyph{};
  }
  auto& px = page->tex->pixels;
  for (int r = 0; r < h; ++r) {
    const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(r) * bm.pitch;
    for (int c = 0; c < w; ++c) {
      std::uint8_t a = 0;
      // Mono bitmaps pack eight pixels per byte, leftmost in the high bit: column 10 is byte 1,
      // mask 0x20.
      if (bm.pixel_mode == FT_PIXEL_MODE_GRAY)
        a = src[c];
      else if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
        a = (src[c >> 3] & (0x80 >> (c & 7))) ? 255 : 0;
      px[static_cast<size_t>(y + r) * kPageSize + static_cast<size_t>(x + c)] = a;
    }
  }
  page->tex->version += 1;
  g.page = page->tex;
  g.uv = page->tex->UVRect(x, y, w, h);
  return s.glyphs.emplace(key, g).first->second;
}

int GlyphAtlas::pageCount() { return static_cast<int>(S().pages.size()); }
size_t GlyphAtlas::glyphCount() { return S().glyphs.size(); }

// Copies handed out earlier share ownership of their page texture, so it outlives this call.
void GlyphAtlas::Clear() {
  S().pages.clear();
  S().glyphs.clear();
}

}  // namespace engine
