/*
 * Turns a UTF-8 string into positioned glyphs inside a rectangle. LayoutText splits the text at
 * line ends; each paragraph goes through Shape, which picks faces and measures, then BreakLines,
 * which cuts it into code point ranges. Lines are first collected with origins relative to their
 * own start, because vertical placement depends on how many are kept; a last pass shifts them into
 * the rectangle, with y growing upwards. Clusters, advances, break flags and line ranges share the
 * same paragraph-local code point indices, which is what ties the stages together.
 */
#include "engine/text/TextLayout.h"

#include <hb.h>

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

struct ShapedGlyph {
  FontFace* face;
  std::uint32_t gid;
  std::uint32_t cluster;  // index of the first code point of its cluster
  float advance, xoff, yoff;
};

struct Paragraph {
  std::u32string text;
  std::vector<ShapedGlyph> glyphs;  // logical order
  std::vector<float> cpAdvance;     // advance carried by each code point (its cluster's, on the first)
  std::vector<bool> clusterStart;
  int missing = 0;
};

bool IsSpaceCp(char32_t cp) { return cp == U' ' || cp == 0x3000 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A); }

// Characters such as digits, spaces and punctuation have no script of their own and must borrow
// one from their surroundings.
bool IsNeutralScript(hb_script_t s) {
  return s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN || s == HB_SCRIPT_INVALID;
}

bool StaysWithBase(char32_t cp) {
  const hb_unicode_general_category_t gc = hb_unicode_general_category(hb_unicode_funcs_get_default(), cp);
  return gc == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK || gc == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
         gc == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK || cp == 0x200C || cp == 0x200D ||
         (cp >= 0xFE00 && cp <= 0xFE0F);
}

Paragraph Shape(std::u32string text, const FontChain& chain, float fontSize) {
  Paragraph p;
  const size_t n = text.size();
  for (auto& cp : text)
    if (cp < 0x20 || cp == 0x7F) cp = U' ';  // tabs and stray controls draw as spaces
  p.text = std::move(text);
  p.cpAdvance.assign(n, 0.0f);
  // One entry more than the text, so the end of the paragraph counts as a cluster boundary too.
  p.clusterStart.assign(n + 1, false);
  p.clusterStart[n] = true;
  if (n == 0) return p;

  hb_unicode_funcs_t* uf = hb_unicode_funcs_get_default();
  std::vector<hb_script_t> script(n);
  std::vector<bool> neutral(n);
  hb_script_t last = HB_SCRIPT_INVALID;
  // Neutral characters take the script before them, which keeps runs from splitting at each space
  // or comma. Leading ones stay invalid for now.
  for (size_t i = 0; i < n; ++i) {
    hb_script_t s = hb_unicode_script(uf, p.text[i]);
    neutral[i] = IsNeutralScript(s);
    if (neutral[i]) s = last;
    else last = s;
    script[i] = s;
  }
  hb_script_t next = HB_SCRIPT_LATIN;
  // The backward pass gives leading neutrals the script that follows: in "(Я" the bracket becomes
  // Cyrillic. A text with only neutrals, such as "123", ends up Latin.
  for (size_t i = n; i-- > 0;) {
    if (script[i] == HB_SCRIPT_INVALID) script[i] = next;
    else next = script[i];
  }

  std::vector<FontFace*> face(n);
  for (size_t i = 0; i < n; ++i) {
    const char32_t cp = p.text[i];
    FontFace* prev = i > 0 ? face[i - 1] : nullptr;
    // Marks and joiners shape with their base; spaces and punctuation keep the running face, so
    // CJK text keeps its own punctuation widths and runs stay long.
    if (prev && (StaysWithBase(cp) || (neutral[i] && prev->HasGlyph(cp))))
      face[i] = prev;
    else
      face[i] = chain.FaceFor(cp);
  }

  hb_language_t lang = Fonts::language().empty() ? HB_LANGUAGE_INVALID
                                                 : hb_language_from_string(Fonts::language().c_str(), -1);
  hb_buffer_t* buf = hb_buffer_create();
  for (size_t start = 0; start < n;) {
    size_t end = start + 1;
    while (end < n && face[end] == face[start] && script[end] == script[start]) ++end;
    FontFace* f = face[start];
    hb_buffer_clear_contents(buf);
    // HarfBuzz gets the whole paragraph with the run marked inside it, so shaping can see the
    // context around the run, and cluster values come back as paragraph indices rather than run
    // indices.
    hb_buffer_add_codepoints(buf, reinterpret_cast<const std::uint32_t*>(p.text.data()), static_cast<int>(n),
                             static_cast<unsigned>(start), static_cast<int>(end - start));
    hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
    hb_buffer_set_script(buf, script[start]);
    if (lang != HB_LANGUAGE_INVALID) hb_buffer_set_language(buf, lang);
    unsigned flags = HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES;
    // Only the runs touching the paragraph's ends are flagged as beginning or end of text.
    if (start == 0) flags |= HB_BUFFER_FLAG_BOT;
    if (end == n) flags |= HB_BUFFER_FLAG_EOT;
    hb_buffer_set_flags(buf, static_cast<hb_buffer_flags_t>(flags));
    // This level keeps a base and its marks in one cluster and cluster values in order, which
    // LayoutText needs when it hands out glyphs to lines in a single forward walk.
    hb_buffer_set_cluster_level(buf, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_GRAPHEMES);
    hb_shape(f->hb, buf, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, nullptr);
    // Positions arrive in font units: at size 20 with 1000 units per em, an advance of 600 becomes
    // 12.
    const float s = fontSize / f->unitsPerEm;
    for (unsigned k = 0; k < count; ++k) {
      const std::uint32_t cl = std::min<std::uint32_t>(info[k].cluster, static_cast<std::uint32_t>(n - 1));
      ShapedGlyph g{f, info[k].codepoint, cl, static_cast<float>(pos[k].x_advance) * s,
                    static_cast<float>(pos[k].x_offset) * s, static_cast<float>(pos[k].y_offset) * s};
      if (g.gid == 0) ++p.missing;
      // Several glyphs of one cluster add up on its first code point, and the cluster's other code
      // points stay at 0. For an "fi" ligature the "f" carries the full advance and the "i" none.
      p.cpAdvance[cl] += g.advance;
      p.clusterStart[cl] = true;
      p.glyphs.push_back(g);
    }
    start = end;
  }
  hb_buffer_destroy(buf);
  return p;
}

// Exact only when both ends are cluster boundaries, since a cluster's advance sits entirely on its
// first code point.
float Width(const Paragraph& p, size_t a, size_t b) {
  float w = 0;
  for (size_t i = a; i < b; ++i) w += p.cpAdvance[i];
  return w;
}

size_t TrimEnd(const Paragraph& p, size_t a, size_t b) {
  while (b > a && IsSpaceCp(p.text[b - 1])) --b;
  return b;
}

// Greedy line filling; each pair is a code point range of one line.
std::vector<std::pair<size_t, size_t>> BreakLines(const Paragraph& p, bool wrap, float maxWidth) {
  const size_t n = p.text.size();
  std::vector<std::pair<size_t, size_t>> lines;
  // An empty paragraph still yields one empty line, so blank lines take up height.
  if (!wrap || n == 0) {
    lines.emplace_back(0, n);
    return lines;
  }
  // Absorbs float rounding, so text measured at some width still fits when laid out at that same
  // width.
  constexpr float kSlack = 0.01f;
  const std::vector<bool> brk = FindLineBreaks(p.text);
  auto nextCluster = [&](size_t q, size_t limit) {
    size_t r = q + 1;
    while (r < limit && !p.clusterStart[r]) ++r;
    return std::min(r, limit);
  };
  // The open line starts at ls, has accepted text up to cur, and x is its width including trailing
  // spaces.
  size_t ls = 0, cur = 0;
  float x = 0;
  for (size_t b = 1; b <= n; ++b) {
    // Breaks inside a cluster are skipped because its glyphs cannot be divided; the end of the
    // text is taken as a final break.
    if (b < n && !(brk[b] && p.clusterStart[b])) continue;
    // The fit test ignores trailing spaces but the pen keeps them. With a limit of 100, words of
    // 45 and a space of 10, the second word ends at 55 + 45 = 100 and fits, and a space after it
    // may hang over the edge.
    const float wTrim = Width(p, cur, TrimEnd(p, cur, b));
    const float wFull = Width(p, cur, b);
    if (x + wTrim <= maxWidth + kSlack) {
      x += wFull;
      cur = b;
      continue;
    }
    // The chunk does not fit behind the accepted text, so that line is closed and the chunk is
    // tried alone on a new one. If it is still too wide, it falls through to be split.
    if (cur > ls) {
      lines.emplace_back(ls, cur);
      ls = cur;
      x = 0;
      if (wTrim <= maxWidth + kSlack) {
        x = wFull;
        cur = b;
        continue;
      }
    }
    // A word longer than the line: break it between clusters, at least one cluster per line.
    size_t piece = cur;
    // With a limit of 100 and five clusters of 40, this emits two lines of two clusters and leaves
    // the fifth open.
    while (piece < b) {
      size_t q = piece;
      float w = 0;
      while (q < b) {
        const size_t nq = nextCluster(q, b);
        const float cw = Width(p, q, nq);
        // The first cluster is accepted whatever its width; otherwise a very narrow rectangle
        // would make no progress and loop forever.
        if (q > piece && w + cw > maxWidth + kSlack) break;
        w += cw;
        q = nq;
      }
      // The tail is not emitted but becomes the open line, so following words can join it.
      if (q >= b) {
        ls = piece;
        x = Width(p, piece, b);
        break;
      }
      lines.emplace_back(piece, q);
      piece = q;
    }
    cur = b;
  }
  lines.emplace_back(ls, n);
  return lines;
}

}  // namespace

TextLayout LayoutText(std::string_view utf8, const TextSettings& st, Vec2 rectSize) {
  TextLayout out;
  // A NaN, infinite or negative size becomes 0 and gives an empty layout.
  const float fontSize = std::isfinite(st.fontSize) ? std::max(0.0f, st.fontSize) : 0.0f;
  out.fontSize = fontSize;
  if (fontSize <= 0 || utf8.empty()) return out;
  const FontChain* chain = Fonts::Chain(st.font, st.bold);
  if (!chain) return out;
  FontFace* primary = chain->primary();
  const float em = fontSize / primary->unitsPerEm;
  // The descender is negative, so subtracting it adds its depth: 800, -200 and no gap at size 20
  // make a line of 20.
  const float fontLine = (primary->ascender - primary->descender + primary->lineGap) * em;
  const float spacing = std::isfinite(st.lineSpacing) ? st.lineSpacing : 1.0f;
  out.lineHeight = fontLine * spacing;
  const float width = std::isfinite(rectSize.x) ? rectSize.x : 0.0f;
  const float height = std::isfinite(rectSize.y) ? rectSize.y : 0.0f;
  const bool wrap = st.horizontalOverflow == HorizontalWrapMode::Wrap;

  struct PendingLine {
    std::vector<LaidOutGlyph> glyphs;
    float width;
  };
  std::vector<PendingLine> lines;
  std::u32string all = DecodeUtf8(utf8);
  size_t start = 0;
  // The comparison includes the end so that text finishing in a line break gets a last empty line:
  // "a\n" makes two lines.
  while (start <= all.size()) {
    size_t end = start;
    while (end < all.size() && all[end] != U'\n' && all[end] != U'\r') ++end;
    Paragraph para = Shape(all.substr(start, end - start), *chain, fontSize);
    out.missingGlyphs += para.missing;
    // Left-to-right clusters only grow, so each line's glyphs follow the previous line's.
    size_t gi = 0;
    for (auto [a, b] : BreakLines(para, wrap, width)) {
      PendingLine line;
      // Trailing spaces are left out of the width, so they do not shift centred or right-aligned
      // lines.
      line.width = Width(para, a, TrimEnd(para, a, b));
      float pen = 0;
      while (gi < para.glyphs.size() && para.glyphs[gi].cluster < a) ++gi;
      for (; gi < para.glyphs.size() && para.glyphs[gi].cluster < b; ++gi) {
        const ShapedGlyph& g = para.glyphs[gi];
        line.glyphs.push_back(LaidOutGlyph{g.face, g.gid, Vec2(pen + g.xoff, g.yoff)});
        pen += g.advance;
      }
      lines.push_back(std::move(line));
    }
    if (end >= all.size()) break;
    // "\r\n" is one line end.
    start = end + ((all[end] == U'\r' && end + 1 < all.size() && all[end + 1] == U'\n') ? 2 : 1);
    if (start > all.size()) break;
  }

  out.totalLines = static_cast<int>(lines.size());
  // The extent covers lines that truncation drops later, which lets the preferred-size functions
  // read it whatever the rectangle.
  for (auto& l : lines) out.extent.x = std::max(out.extent.x, l.width);
  out.extent.y = static_cast<float>(lines.size()) * out.lineHeight;

  size_t keep = lines.size();
  // Only whole lines are kept: a height of 50 with lines of 20 keeps 2, and a height below one
  // line keeps none.
  if (st.verticalOverflow == VerticalWrapMode::Truncate && out.lineHeight > 0)
    keep = std::min(keep, static_cast<size_t>(std::max(0.0f, std::floor((height + 0.01f) / out.lineHeight))));
  const float block = static_cast<float>(keep) * out.lineHeight;
  const int a = static_cast<int>(st.alignment);
  // The anchors form a 3 by 3 grid in row order: LowerCenter is 7, giving column 1 and row 2.
  const int col = std::clamp(a, 0, 8) % 3, row = std::clamp(a, 0, 8) / 3;
  // The upper edge of the block. For height 100 and a block of 40, the middle row gives 70, so the
  // text spans 70 down to 30.
  const float top = row == 0 ? height : row == 1 ? (height + block) * 0.5f : block;
  // Extra line height is split evenly above and below the glyphs. Lines of 30 around 20 of ascent
  // plus descent leave 5 above, so with an ascent of 16 the first baseline is 21 below the top.
  const float halfLeading = (out.lineHeight - (primary->ascender - primary->descender) * em) * 0.5f;
  for (size_t k = 0; k < keep; ++k) {
    PendingLine& l = lines[k];
    TextLine tl;
    tl.firstGlyph = out.glyphs.size();
    tl.glyphCount = l.glyphs.size();
    tl.width = l.width;
    tl.baseline = top - static_cast<float>(k) * out.lineHeight - halfLeading - primary->ascender * em;
    // Negative when an unwrapped line is wider than the rectangle: centred text then spills over
    // both sides equally, right-aligned text over the left.
    const float dx = col == 0 ? 0.0f : col == 1 ? (width - l.width) * 0.5f : width - l.width;
    for (auto& g : l.glyphs) {
      g.origin += Vec2(dx, tl.baseline);
      out.glyphs.push_back(g);
    }
    out.lines.push_back(tl);
  }
  return out;
}

float PreferredTextWidth(std::string_view utf8, const TextSettings& settings) {
  TextSettings s = settings;
  s.horizontalOverflow = HorizontalWrapMode::Overflow;
  s.verticalOverflow = VerticalWrapMode::Overflow;
  // The zero rectangle is harmless because nothing wraps or truncates against it, and alignment
  // does not affect the extent.
  return LayoutText(utf8, s, Vec2(0)).extent.x;
}

float PreferredTextHeight(std::string_view utf8, const TextSettings& settings, float wrapWidth) {
  TextSettings s = settings;
  s.verticalOverflow = VerticalWrapMode::Overflow;
  return LayoutText(utf8, s, Vec2(wrapWidth, 0)).extent.y;
}

}  // namespace engine
