#pragma once
// Laying out a text in a rectangle: per-code-point font fallback, HarfBuzz shaping per run, line
// breaking (spaces; between CJK characters with the usual no-start/no-end punctuation; Thai by
// words through libthai when the system has it, else between Thai syllable clusters), alignment
// and vertical truncation. Works headless: no GPU, only the font files.
//
// Units: the font size and every position are in canvas units. Layout is linear in the font size
// (unhinted advances), so a label measures the same whatever the window's pixel density.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"
#include "engine/text/Fonts.h"

namespace engine {

enum class TextAnchor : std::int32_t {
  UpperLeft = 0,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};
enum class HorizontalWrapMode : std::int32_t { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode : std::int32_t { Truncate = 0, Overflow = 1 };

struct TextSettings {
  float fontSize = 14;
  float lineSpacing = 1;  // multiplies the font's line height
  TextAnchor alignment = TextAnchor::UpperLeft;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  std::string font;  // family; empty: the UI sans-serif
  bool bold = false;
};

struct LaidOutGlyph {
  FontFace* face = nullptr;
  std::uint32_t glyph = 0;
  Vec2 origin{0};  // pen position on the baseline, rectangle-local (origin at its bottom-left corner)
};

struct TextLine {
  size_t firstGlyph = 0, glyphCount = 0;
  float width = 0;     // without trailing spaces
  float baseline = 0;  // rectangle-local y
};

struct TextLayout {
  std::vector<LaidOutGlyph> glyphs;
  std::vector<TextLine> lines;  // the lines kept (after vertical truncation)
  int totalLines = 0;           // before truncation
  float lineHeight = 0;         // one line's advance (font line height x line spacing)
  float fontSize = 0;
  Vec2 extent{0};               // widest line, and totalLines x lineHeight
  int missingGlyphs = 0;        // code points no font could draw
};

// The layout of `utf8` in a rectangle of `rectSize`.
TextLayout LayoutText(std::string_view utf8, const TextSettings& settings, Vec2 rectSize);
// Size the text wants: width without wrapping; height when wrapped at `wrapWidth` (ignored when
// the settings do not wrap).
float PreferredTextWidth(std::string_view utf8, const TextSettings& settings);
float PreferredTextHeight(std::string_view utf8, const TextSettings& settings, float wrapWidth);

// Break opportunities: entry i is true when a line may break before code point i.
std::vector<bool> FindLineBreaks(const std::u32string& text);

}  // namespace engine
