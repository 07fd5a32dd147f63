// Every message in all 16 languages and every label draws: each character has a glyph, and the
// rendered sheets show ink in every text's box. Set CURBSIDE_TEXT_SHEETS to a folder to keep the
// sheets as PNG pictures (text_sheet_1.png ... text_sheet_17.png).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/Resources.h"
#include "engine/platform/Screen.h"
#include "engine/render/Renderer.h"
#include "engine/text/TextLayout.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "game/data/Consts.h"
#include "game/data/FileManager.h"
#include "game/data/MetaInfo.h"
#include "game/support/TextList.h"
#include "game/support/TextManager.h"

using namespace engine;

namespace {

// Puts the game's messages and labels on 17 sheets and checks them in two ways. BuildSheets
// collects the texts into columns. The first test lays out each text without drawing and counts
// characters that have no glyph. The second builds a canvas with a label for each text, captures
// the picture and counts dark pixels in each label's box; it is skipped where there is no GL
// context. The engine's state is shared, so that test resets it before each sheet and at the end.
struct Entry {
  std::string caption;  // what the text is, in ASCII
  std::string text;
};

// A sheet has one column for the 16-language page, two for messages and four for labels. The
// drawing test tells label sheets by having more than two columns, so a new kind of sheet has to
// respect that. Message sheets keep the default font size.
struct Sheet {
  std::vector<std::vector<Entry>> columns;
  float fontSize = 15;
};

std::vector<std::string> Messages(Consts::LANGUAGE l) { return game::FileManager::Instance()->ReadText(l); }

// Parse supplies the texts and a second pass over the file supplies the order. A key that stands
// on two lines is listed twice, both times with its last text. A missing resource gives an empty
// list, which BuildSheets reports as a failure.
std::vector<std::pair<std::string, std::string>> Labels(const char* resource) {
  const auto asset = Resources::LoadText(std::string("texts/") + resource);
  std::vector<std::pair<std::string, std::string>> out;
  if (!asset) return out;
  // In file order, so the sheet reads like the resource.
  const auto db = lang::Lang::Parse(asset->text);
  size_t pos = 0;
  const std::string& t = asset->text;
  while (pos < t.size()) {
    size_t end = t.find('\n', pos);
    // The last line may have no line end; pos then becomes size + 1 and the loop stops.
    if (end == std::string::npos) end = t.size();
    const std::string line = t.substr(pos, end - pos);
    pos = end + 1;
    const size_t tab = line.find('\t');
    if (tab != std::string::npos && db.count(line.substr(0, tab))) out.emplace_back(line.substr(0, tab), db.at(line.substr(0, tab)));
  }
  return out;
}

// One sheet with the same message in each of the 16 languages, a line each; eight sheets of two
// languages (16 messages each); then eight sheets of the labels, two languages each.
std::vector<Sheet> BuildSheets() {
  std::vector<Sheet> sheets;
  Sheet oneLine;
  oneLine.fontSize = 24;
  oneLine.columns.emplace_back();
  for (std::int32_t l = 0; l < 16; ++l) {
    const auto language = static_cast<Consts::LANGUAGE>(l);
    const auto texts = Messages(language);
    const std::string tag(Consts::LanguageTag(language));
    // An empty message list must not be indexed; the line then shows the tag alone.
    oneLine.columns[0].push_back({tag + " ITEM_INFO", tag + "   " + (texts.empty() ? std::string() : texts[0])});
  }
  sheets.push_back(oneLine);
  for (std::int32_t l = 0; l < 16; l += 2) {
    Sheet s;
    for (std::int32_t k = l; k < l + 2; ++k) {
      const auto language = static_cast<Consts::LANGUAGE>(k);
      std::vector<Entry> col;
      const auto texts = Messages(language);
      for (size_t i = 0; i < texts.size(); ++i)
        col.push_back({std::string(Consts::LanguageTag(language)) + " " + EnumName(static_cast<game::TextList>(i)), texts[i]});
      s.columns.push_back(col);
    }
    sheets.push_back(s);
  }
  for (std::int32_t l = 0; l < 16; l += 2) {
    Sheet labels;
    labels.fontSize = 13;
    for (std::int32_t k = l; k < l + 2; ++k) {
      const std::string resource = lang::Lang::ResourceCode(static_cast<Consts::LANGUAGE>(k));
      const auto all = Labels(resource.c_str());
      EXPECT_FALSE(all.empty()) << resource;
      // Rounded up, so an odd count puts the extra label in the first column: 5 labels give a half
      // of 3, and the columns take 0 to 2 and 3 to 4. min stops the second one at the end of the
      // list.
      const size_t half = (all.size() + 1) / 2;
      for (size_t part = 0; part < 2; ++part) {
        std::vector<Entry> col;
        for (size_t i = part * half; i < std::min(all.size(), (part + 1) * half); ++i)
          col.push_back({resource + " " + all[i].first, all[i].second});
        labels.columns.push_back(col);
      }
    }
    sheets.push_back(labels);
  }
  return sheets;
}

// Lines wrap at the width, but the height cuts nothing off. The drawing test measures with these
// settings, so they have to agree with those of its labels.
TextSettings SheetText(float size) {
  TextSettings st;
  st.fontSize = size;
  st.horizontalOverflow = HorizontalWrapMode::Wrap;
  st.verticalOverflow = VerticalWrapMode::Overflow;
  return st;
}

}  // namespace

TEST(TextSheets, EveryCharacterOfEveryMessageAndLabelHasAGlyph) {
  for (const Sheet& sheet : BuildSheets())
    for (const auto& col : sheet.columns)
      for (const Entry& e : col) {
        const TextLayout layout = LayoutText(e.text, SheetText(18), Vec2(600, 200));
        EXPECT_EQ(layout.missingGlyphs, 0) << e.caption << ": " << e.text;
        // An empty text has no missing glyphs either, so the layout must also hold at least one
        // glyph.
        EXPECT_FALSE(layout.glyphs.empty()) << e.caption;
      }
}

TEST(TextSheets, SheetsShowInkInEveryTextBox) {
  Engine::ResetForTests();
  // The column width and the bottom limit below are worked out for this size.
  Screen::SetSize(1280, 720);
  if (!Renderer::EnsureContext()) GTEST_SKIP() << "no GL context here";
  const char* keep = std::getenv("CURBSIDE_TEXT_SHEETS");
  int sheetNumber = 0;
  for (const Sheet& sheet : BuildSheets()) {
    ++sheetNumber;
    // Removes the nodes of the sheet before, so each picture holds one sheet.
    Engine::ResetForTests();
    Node* root = Node::Create("Sheet");
    root->AddComponent<Canvas>();
    Node* bg = Node::Create("imgBg", root);
    auto* bgRect = bg->AddComponent<RectTransform>();
    bgRect->SetAnchors(Vec2(0), Vec2(1));
    bgRect->SetSizeDelta(Vec2(0));
    // White behind black text: the ink count takes a pixel below 128 as text, so the background
    // must stay bright.
    bg->AddComponent<engine::Image>()->color = Vec4(1, 1, 1, 1);

    struct Box {
      float x, top, w, h;
      std::string caption;
    };
    std::vector<Box> boxes;
    const float colWidth = 1280.0f / static_cast<float>(sheet.columns.size());
    const bool labels = sheet.columns.size() > 2;
    const float size = sheet.fontSize;
    for (size_t c = 0; c < sheet.columns.size(); ++c) {
      float top = 4;
      for (const Entry& e : sheet.columns[c]) {
        // Label sheets show the key as well, without the first three characters of the caption:
        // "de CLEAR" starts the line as "CLEAR = ".
        const std::string line = labels ? e.caption.substr(3) + " = " + e.text : e.text;
        const float w = colWidth - 12;
        // Measured at the width the label gets, so wrapped lines are inside the box that is
        // searched for ink.
        const float h = PreferredTextHeight(line, SheetText(size), w);
        Node* n = Node::Create("lbl" + std::to_string(boxes.size()), root);
        auto* rt = n->AddComponent<RectTransform>();
        rt->SetAnchors(Vec2(0, 1), Vec2(0, 1));
        rt->SetPivot(Vec2(0, 1));
        rt->SetSizeDelta(Vec2(w, h));
        // Anchor and pivot are the top left corner and y points up, so going down the sheet is
        // negative. The first text of the second of two columns is at x 640 + 6 = 646 and y -4.
        rt->SetAnchoredPosition(Vec2(static_cast<float>(c) * colWidth + 6, -top));
        auto* label = n->AddComponent<Label>();
        label->fontSize = static_cast<std::int32_t>(size);
        label->color = Vec4(0, 0, 0, 1);
        label->verticalOverflow = VerticalWrapMode::Overflow;
        label->text = line;
        boxes.push_back({static_cast<float>(c) * colWidth + 6, top, w, h, e.caption});
        top += h + (labels ? 2.0f : 6.0f);
      }
      // top already includes the gap after the last text. With the gap of 2 on label sheets the
      // last text may end at 720, the bottom edge; with the gap of 6 it has to end by 716.
      EXPECT_LE(top, 722.0f) << "sheet " << sheetNumber << " column " << c << " runs off the sheet";
    }
    auto shot = Renderer::Capture();
    ASSERT_TRUE(shot);
    for (const Box& b : boxes) {
      int ink = 0;
      // The box is cut at the picture's edges, so a column that runs off the sheet fails the
      // checks without reading pixels outside the picture.
      for (int y = static_cast<int>(b.top); y < static_cast<int>(b.top + b.h) && y < shot->height; ++y)
        for (int x = static_cast<int>(b.x); x < static_cast<int>(b.x + b.w) && x < shot->width; ++x)
          if (shot->PixelAt(x, y).x < 128) ++ink;
      // Asks for more than 20 dark pixels, so a few stray ones do not pass for a drawn text.
      EXPECT_GT(ink, 20) << "sheet " << sheetNumber << ": " << b.caption;
    }
    // An unset variable and an empty one both mean that no pictures are kept.
    if (keep && *keep) {
      std::filesystem::create_directories(keep);
      EXPECT_TRUE(Renderer::Screenshot(std::string(keep) + "/text_sheet_" + std::to_string(sheetNumber) + ".png"));
    }
  }
  Engine::ResetForTests();
}
