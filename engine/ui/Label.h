#pragma once
// A text in its rectangle: system fonts with fallback per character (engine/text), alignment,
// wrapping, overflow and line spacing. Measures headless; draws from the shared glyph atlas at the
// screen's pixel density. Plain text only (no markup).
#include <string>

#include "engine/text/TextLayout.h"
#include "engine/ui/Graphic.h"

namespace engine {

class Label : public Graphic {
  CURBSIDE_COMPONENT(Label)
 public:
  std::string text;
  std::string font;  // family; empty: the UI sans-serif
  std::int32_t fontSize = 14;
  bool bold = false;
  TextAnchor alignment = TextAnchor::UpperLeft;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  float lineSpacing = 1;

  void Fields(FieldIO& io) override;
  void Populate(UIDrawList& list, const UIPaintContext& ctx) override;

  void SetText(std::string t) { text = std::move(t); }
  TextSettings settings() const;
  // Width of the text on one line; height of the text wrapped at the rectangle's width.
  float preferredWidth();
  float preferredHeight();
  // The layout in the current rectangle (kept until text, settings or size change).
  const TextLayout& layout();

 private:
  TextLayout layout_;
  std::string layoutKey_;
};

}  // namespace engine
