// Text: per-character font fallback over the 16 UI languages, shaping, line breaking and
// wrapping, alignment, preferred height, truncation, and labels drawing from the glyph atlas.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

#include "engine/text/Fonts.h"
#include "engine/text/GlyphAtlas.h"
#include "engine/text/TextLayout.h"
#include "engine/ui/Label.h"
#include "tests/engine/test_ui_fixture.h"

using namespace engine;

namespace {

TextSettings Sized(float size, HorizontalWrapMode wrap = HorizontalWrapMode::Wrap) {
  TextSettings s;
  s.fontSize = size;
  s.horizontalOverflow = wrap;
  s.verticalOverflow = VerticalWrapMode::Overflow;
  return s;
}

TEST(TextEngine, EveryUiLanguageFindsAllItsGlyphs) {
  struct Sample {
    const char* lang;
    const char* text;
  };
  const Sample samples[] = {
      {"ko", "주차 게임을 시작합니다. 골드 획득!"},
      {"en", "Park the car in the marked bay."},
      {"ja", "駐車場に車を止めてください。ゲーム開始、ステージ１"},
      {"zh-Hans", "请把车停在指定的车位里。获得金币！"},
      {"zh-Hant", "請把車停在指定的車位裡。獲得金幣！"},
      {"de", "Straße, Größe, Übung – Fahrzeug einparken"},
      {"it", "Parcheggia l'auto nello stallo: perché sì"},
      {"es", "¡Estaciona el coche! ¿Año, señal?"},
      {"fr", "Garez la voiture — élève, ça, œuvre, Noël"},
      {"id", "Parkir mobil di tempat yang ditandai"},
      {"pt-BR", "Estacione o carro — ação, não, você"},
      {"vi", "Đỗ xe vào đúng chỗ được đánh dấu. Tiếng Việt: ư ơ ạ ả ẫ ỷ"},
      {"tr", "Arabayı işaretli alana park edin: ğüşıöç İĞŞ"},
      {"th", "จอดรถในช่องที่กำหนด ภาษาไทย น้ำ"},
      {"ru", "Припаркуйте машину на отмеченное место. Ёё"},
      {"hi", "गाड़ी को चिह्नित जगह पर पार्क करें। क्षत्रिय"},
  };
  for (const auto& s : samples) {
    SCOPED_TRACE(s.lang);
    Fonts::SetLanguage(s.lang);
    EXPECT_EQ(Fonts::CountMissingGlyphs(s.text), 0);
    const TextLayout lay = LayoutText(s.text, Sized(24, HorizontalWrapMode::Overflow), Vec2(2000, 100));
    EXPECT_EQ(lay.missingGlyphs, 0);
    EXPECT_FALSE(lay.glyphs.empty());
  }
  Fonts::SetLanguage("");
  // Something no installed font has is counted, not hidden.
  EXPECT_EQ(Fonts::CountMissingGlyphs("A\xF3\xB0\x80\x80" "B"), 1);  // a private-use plane character
}

TEST(TextEngine, ShapingFormsConjunctsAndStacksMarks) {
  // Devanagari ka + virama + ssa is one conjunct glyph, not three.
  const TextLayout ksha = LayoutText("क्ष", Sized(32, HorizontalWrapMode::Overflow), Vec2(0));
  EXPECT_LT(ksha.glyphs.size(), 3u);
  // A Thai vowel mark above its consonant takes no room of its own.
  const float base = PreferredTextWidth("ก", Sized(32));
  EXPECT_GT(base, 0);
  EXPECT_NEAR(PreferredTextWidth("กิ", Sized(32)), base, 1e-3f);
  // Marks shape with their base's font: Vietnamese stacked marks stay in one face.
  const TextLayout vi = LayoutText("ẫ", Sized(32), Vec2(100));
  ASSERT_FALSE(vi.glyphs.empty());
  for (auto& g : vi.glyphs) EXPECT_EQ(g.face, vi.glyphs.front().face);
}

TEST(TextEngine, LineBreaksFollowEachScript) {
  auto breaks = [](const char* utf8) { return FindLineBreaks(DecodeUtf8(utf8)); };
  const auto latin = breaks("ab cd-ef");
  EXPECT_FALSE(latin[1]);  // inside a word
  EXPECT_TRUE(latin[3]);   // after the space
  EXPECT_TRUE(latin[6]);   // after a hyphen between letters
  const auto cjk = breaks("车位里。好");
  EXPECT_TRUE(cjk[1]);
  EXPECT_TRUE(cjk[2]);
  EXPECT_FALSE(cjk[3]);  // never before a closing full stop
  EXPECT_TRUE(cjk[4]);
  const auto ja = breaks("「ゲーム」です");
  EXPECT_FALSE(ja[1]);  // not after an opening bracket
  EXPECT_FALSE(ja[2]);  // not before the long-vowel mark
  EXPECT_TRUE(ja[3]);
  EXPECT_FALSE(ja[4]);  // not before a closing bracket
  EXPECT_TRUE(ja[5]);
  // Thai: a break between the two words of "ภาษาไทย", none before a vowel or tone mark.
  const std::u32string thai = DecodeUtf8("ภาษาไทยน้ำ");
  const auto th = FindLineBreaks(thai);
  EXPECT_TRUE(th[4]);
  for (size_t i = 1; i < thai.size(); ++i) {
    if ((thai[i] >= 0x0E30 && thai[i] <= 0x0E3A) || (thai[i] >= 0x0E45 && thai[i] <= 0x0E4E)) {
      EXPECT_FALSE(th[i]) << "break before mark at " << i;
    }
  }
}

TEST(TextEngine, WrapsAtWordsAndBreaksWordsLongerThanTheLine) {
  const TextSettings st = Sized(20);
  const float two = PreferredTextWidth("aaa bbb", st);
  TextLayout lay = LayoutText("aaa bbb ccc", st, Vec2(two + 1, 0));
  ASSERT_EQ(lay.lines.size(), 2u);
  EXPECT_NEAR(lay.lines[0].width, two, 1e-3f);
  EXPECT_NEAR(lay.lines[1].width, PreferredTextWidth("ccc", st), 1e-3f);

  const float ten = PreferredTextWidth("abcdefghij", st);
  lay = LayoutText("abcdefghijklmnopqrstuvwxyz", st, Vec2(ten + 0.5f, 0));
  EXPECT_EQ(lay.lines.size(), 3u);
  for (auto& l : lay.lines) EXPECT_LE(l.width, ten + 0.5f);

  // CJK breaks between characters; new lines from the text itself always break.
  const float fourHan = PreferredTextWidth("请把车停", st);
  lay = LayoutText("请把车停在指定的车位里", st, Vec2(fourHan + 0.5f, 0));
  EXPECT_EQ(lay.lines.size(), 3u);
  lay = LayoutText("one\ntwo\r\nthree\n", st, Vec2(1000, 0));
  EXPECT_EQ(lay.lines.size(), 4u);
}

TEST(TextEngine, PreferredHeightCountsLinesAndAlignmentPlacesThem) {
  TextSettings st = Sized(20);
  const float one = PreferredTextHeight("Hi", st, 400);
  EXPECT_GT(one, 20);
  EXPECT_LT(one, 40);
  const float w = PreferredTextWidth("word word", st);
  EXPECT_NEAR(PreferredTextHeight("word word word word", st, w + 1), 2 * one, 1e-3f);
  st.lineSpacing = 1.5f;
  EXPECT_NEAR(PreferredTextHeight("Hi", st, 400), 1.5f * one, 1e-3f);
  st.lineSpacing = 1;

  const float hi = PreferredTextWidth("Hi", st);
  struct Case {
    TextAnchor a;
    float x;      // first glyph's pen position
    float lineTop;
  };
  const Case cases[] = {{TextAnchor::UpperLeft, 0, 100},
                        {TextAnchor::MiddleCenter, (400 - hi) / 2, 50 + one / 2},
                        {TextAnchor::LowerRight, 400 - hi, one}};
  const TextLayout ref = LayoutText("Hi", st, Vec2(400, 100));
  const float baselineBelowTop = 100 - ref.lines[0].baseline;
  for (const auto& c : cases) {
    st.alignment = c.a;
    const TextLayout lay = LayoutText("Hi", st, Vec2(400, 100));
    ASSERT_EQ(lay.lines.size(), 1u);
    EXPECT_NEAR(lay.glyphs.front().origin.x, c.x, 1e-3f);
    EXPECT_NEAR(lay.lines[0].baseline, c.lineTop - baselineBelowTop, 1e-3f);
  }

  // Truncation keeps the lines that fit; overflow keeps them all.
  st.alignment = TextAnchor::UpperLeft;
  st.verticalOverflow = VerticalWrapMode::Truncate;
  EXPECT_EQ(LayoutText("a\nb\nc", st, Vec2(400, one * 1.5f)).lines.size(), 1u);
  st.verticalOverflow = VerticalWrapMode::Overflow;
  EXPECT_EQ(LayoutText("a\nb\nc", st, Vec2(400, one * 1.5f)).lines.size(), 3u);
}

class LabelTest : public uitest::UITest {};

TEST_F(LabelTest, LabelsMeasureTheirRectangleAndDrawFromTheAtlas) {
  RectTransform* rt = MakeRect("lblText", nullptr, uitest::Box{{.5f, .5f}, {.5f, .5f}, {0, 0}, {300, 100}});
  auto* label = rt->node()->AddComponent<Label>();
  label->fontSize = 24;
  label->text = "The quick brown fox jumps over the lazy dog";
  const float h = label->preferredHeight();
  const float line = PreferredTextHeight("x", label->settings(), 300);
  const int lines = label->layout().totalLines;
  EXPECT_GE(lines, 2);
  EXPECT_NEAR(h, static_cast<float>(lines) * line, 1e-3f);
  // The text box of the scroller sizes its slots this way; then every line shows.
  rt->SetSizeDelta(Vec2(300, h));
  EXPECT_EQ(label->layout().lines.size(), static_cast<size_t>(lines));

  label->color = Vec4(1, 0, 0, 1);
  const UIDrawList& dl = UI::BuildDrawList();
  ASSERT_FALSE(dl.commands.empty());
  ASSERT_TRUE(dl.commands.front().texture);
  const auto page = dl.commands.front().texture;
  EXPECT_EQ(page->width, GlyphAtlas::kPageSize);
  // Every glyph quad lies in the label's box (give or take the font's overhangs) and samples
  // inked atlas pixels.
  int inked = 0;
  for (size_t q = 0; q + 3 < dl.vertices.size(); q += 4) {
    const UIVertex& bl = dl.vertices[q];
    const UIVertex& tr = dl.vertices[q + 2];
    EXPECT_GE(bl.position.x, 490 - 3);
    EXPECT_LE(tr.position.x, 790 + 3);
    EXPECT_EQ(bl.color, Vec4(1, 0, 0, 1));
    const int cx = static_cast<int>((bl.uv.x + tr.uv.x) * 0.5f * static_cast<float>(page->width));
    const int cy = static_cast<int>((1 - (bl.uv.y + tr.uv.y) * 0.5f) * static_cast<float>(page->height));
    int maxAlpha = 0;
    for (int dy = -3; dy <= 3; ++dy)
      for (int dx = -3; dx <= 3; ++dx) maxAlpha = std::max<int>(maxAlpha, page->PixelAt(cx + dx, cy + dy).w);
    if (maxAlpha > 128) ++inked;
  }
  EXPECT_GE(inked, 30);  // 35 letters, a few with thin centres

  // On a 1080p screen glyphs come from a 1.5x raster but keep their size on the canvas.
  const float w720 = dl.vertices[2].position.x - dl.vertices[0].position.x;
  Screen::SetSize(1920, 1080);
  const UIDrawList& big = UI::BuildDrawList();
  EXPECT_NEAR(big.vertices[2].position.x - big.vertices[0].position.x, w720, 1.5f);
}

TEST_F(LabelTest, EmptyAndOddTextIsHarmless) {
  RectTransform* rt = MakeRect("lbl", nullptr, uitest::Box{});
  auto* label = rt->node()->AddComponent<Label>();
  EXPECT_EQ(label->preferredHeight(), 0);
  label->text = std::string("bad \xC3\x28 bytes \xFF and a tab\tand a bell\a");
  label->fontSize = -5;
  EXPECT_EQ(label->preferredHeight(), 0);
  label->fontSize = 18;
  label->lineSpacing = std::numeric_limits<float>::quiet_NaN();
  EXPECT_GT(label->preferredHeight(), 0);
  UI::BuildDrawList();
}

}  // namespace
