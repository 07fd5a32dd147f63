#pragma once
// System fonts for UI text: found through fontconfig, shaped with HarfBuzz and rasterised with
// FreeType. A font chain is a primary face plus fallbacks tried per code point, so one label can
// mix Latin, Cyrillic, Vietnamese, CJK, Thai and Devanagari. The CJK face (JP, KR, SC, TC) follows
// the UI language, since the same Han code point is drawn differently in each.
//
// Known limit: right-to-left scripts are laid out left to right (none of the game's languages
// needs bidi). Colour (emoji) glyphs are drawn as their outline only.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct hb_font_t;
struct FT_FaceRec_;

namespace engine {

// One loaded face (a file and its index in a collection).
struct FontFace {
  FontFace() = default;
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;
  ~FontFace();

  std::string file;
  int index = 0;
  std::string family;
  float unitsPerEm = 1000;
  // Font units; descender is negative.
  float ascender = 800, descender = -200, lineGap = 0;
  hb_font_t* hb = nullptr;       // scaled to unitsPerEm: positions come out in font units
  int lastPixelSize = 0;         // FreeType size last set, to skip redundant calls

  // The FreeType face for rasterising (see GlyphAtlas), opened on the first glyph drawn: a chain
  // holds a dozen fallback faces, most of which only ever measure; null when it cannot open.
  FT_FaceRec_* FreeType();
  bool HasGlyph(char32_t cp) const;
  std::uint32_t GlyphIndex(char32_t cp) const;  // 0 when missing

 private:
  FT_FaceRec_* ft_ = nullptr;
  bool ftTried_ = false;
};

// A family plus its per-code-point fallbacks, in the order tried.
class FontChain {
 public:
  std::vector<FontFace*> faces;
  // The face of `cp`: the first face of the chain that has it, else a face fontconfig finds for it,
  // else the primary face (which will draw its missing-glyph box).
  FontFace* FaceFor(char32_t cp) const;
  FontFace* primary() const { return faces.empty() ? nullptr : faces.front(); }
};

class Fonts {
 public:
  // UI language as a BCP 47-like tag ("ja", "ko", "zh-Hans", "zh-Hant", "th", "en", ...). Picks the
  // CJK face and is handed to the shaper. Empty: Simplified Chinese forms for Han.
  static void SetLanguage(std::string tag);
  static const std::string& language();
  // The chain for a family ("" = the UI sans-serif) and weight, for the current language.
  // Null when no font at all could be loaded (a log line says so, once).
  static const FontChain* Chain(const std::string& family, bool bold);
  // Code points of `utf8` that no face can draw (controls and default-ignorables excluded).
  static int CountMissingGlyphs(std::string_view utf8, const std::string& family = "", bool bold = false);
  // Faces loaded so far (tests, diagnostics).
  static std::vector<std::string> LoadedFiles();
};

// UTF-8 to code points; malformed bytes become U+FFFD.
std::u32string DecodeUtf8(std::string_view utf8);

}  // namespace engine
