/*
 * Finds installed fonts through fontconfig, opens them with HarfBuzz for glyph lookup and metrics,
 * and with FreeType on demand. A chain is an ordered list of faces for one family, weight and
 * language; FaceFor walks it for a code point and asks fontconfig for another font when no face
 * has the glyph. Faces, chains and fallback answers live in one shared state and stay there until
 * it is destroyed, so the raw pointers handed out stay good till then. Failures are cached as
 * well, which keeps a missing font from being searched for or logged on each call.
 */
#include "engine/text/Fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <unordered_map>

#include "engine/Log.h"

namespace engine {
namespace {

struct FontState {
  // The order matters: chains and fallbacks point into faces, and each face closes its FreeType
  // handle in its destructor, which must happen before the library that owns those handles is shut
  // down.
  ~FontState() {
    chains.clear();
    dynamicFallback.clear();
    faces.clear();
    if (ft) FT_Done_FreeType(ft);
    if (fcReady) FcFini();
  }
  bool fcReady = false;
  bool fcFailed = false;
  FT_Library ft = nullptr;
  std::string language;
  std::map<std::pair<std::string, int>, std::unique_ptr<FontFace>> faces;  // by file and index
  std::map<std::string, std::unique_ptr<FontChain>> chains;               // by family|weight|cjk
  std::unordered_map<char32_t, FontFace*> dynamicFallback;                // fontconfig's answer per code point
  bool reportedNoFont = false;
};

FontState& S() {
  static FontState s;
  return s;
}

bool EnsureFontconfig() {
  auto& s = S();
  if (s.fcReady) return true;
  if (s.fcFailed) return false;
  if (!FcInit()) {
    s.fcFailed = true;
    Debug::Log("Fonts: fontconfig could not be initialised; no system fonts");
    return false;
  }
  // Losing FreeType is not fatal: fcReady is still set, since matching and measuring need only
  // fontconfig and HarfBuzz.
  if (FT_Init_FreeType(&s.ft) != 0) {
    s.ft = nullptr;
    Debug::Log("Fonts: FreeType could not be initialised; text is measured but not drawn");
  }
  s.fcReady = true;
  return true;
}

std::string Lower(std::string v) {
  for (auto& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return v;
}

// Opens a face once per file and index. A null entry records a failure, so a later call returns
// null without touching the file again.
FontFace* LoadFace(const std::string& file, int index) {
  auto& s = S();
  auto key = std::make_pair(file, index);
  if (auto it = s.faces.find(key); it != s.faces.end()) return it->second.get();
  hb_blob_t* blob = hb_blob_create_from_file_or_fail(file.c_str());
  if (!blob) {
    Debug::Log("Fonts: cannot read font file " + file);
    s.faces[key] = nullptr;
    return nullptr;
  }
  hb_face_t* face = hb_face_create(blob, static_cast<unsigned>(index));
  // The face holds its own reference to the blob, as the font below does to the face, so the local
  // ones are dropped at once.
  hb_blob_destroy(blob);
  // HarfBuzz hands back an empty face, not null, for data it cannot use; a glyph count of zero is
  // how that shows.
  if (hb_face_get_glyph_count(face) == 0) {
    Debug::Log("Fonts: not a usable font file " + file);
    hb_face_destroy(face);
    s.faces[key] = nullptr;
    return nullptr;
  }
  auto f = std::make_unique<FontFace>();
  f->file = file;
  f->index = index;
  f->unitsPerEm = static_cast<float>(std::max(16u, hb_face_get_upem(face)));
  f->hb = hb_font_create(face);
  hb_face_destroy(face);
  const int upem = static_cast<int>(f->unitsPerEm);
  // With the scale equal to the units per em, HarfBuzz answers in font units, the same units as
  // unitsPerEm and the fallback metrics below.
  hb_font_set_scale(f->hb, upem, upem);
  hb_font_extents_t ext{};
  if (hb_font_get_h_extents(f->hb, &ext) && ext.ascender > 0) {
    f->ascender = static_cast<float>(ext.ascender);
    f->descender = static_cast<float>(ext.descender);
    f->lineGap = static_cast<float>(ext.line_gap);
  } else {
    // With 1000 units per em this gives 800 above the baseline and -200 below; the descender is
    // negative, as HarfBuzz reports it.
    f->ascender = 0.8f * f->unitsPerEm;
    f->descender = -0.2f * f->unitsPerEm;
  }
  FontFace* raw = f.get();
  s.faces[key] = std::move(f);
  return raw;
}

std::string PatternString(FcPattern* p, const char* object, int n = 0) {
  FcChar8* v = nullptr;
  if (FcPatternGetString(p, object, n, &v) != FcResultMatch || !v) return {};
  return reinterpret_cast<const char*>(v);
}

// The face fontconfig matches for `pat`; with `family` given, only when it is really that family
// (fontconfig always answers something, usually its default sans).
FontFace* MatchPattern(FcPattern* pat, const std::string& family, char32_t mustHave) {
  // Both substitutions have to run before FcFontMatch. They change `pat` in place, but the caller
  // still owns and destroys it.
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  FcPattern* m = FcFontMatch(nullptr, pat, &result);
  if (!m) return nullptr;
  FontFace* face = nullptr;
  bool familyOk = family.empty();
  std::string matchedFamily = PatternString(m, FC_FAMILY);
  // A font can carry several family names, so each is compared, ignoring case, until the list runs
  // out.
  for (int i = 0; !familyOk; ++i) {
    std::string fam = PatternString(m, FC_FAMILY, i);
    if (fam.empty()) break;
    if (Lower(fam) == Lower(family)) {
      familyOk = true;
      matchedFamily = fam;
    }
  }
  // The match is only the closest font and may lack the character, so its coverage is checked.
  // Zero means no character is required.
  if (mustHave) {
    FcCharSet* cs = nullptr;
    if (FcPatternGetCharSet(m, FC_CHARSET, 0, &cs) != FcResultMatch || !cs || !FcCharSetHasChar(cs, mustHave))
      familyOk = false;
  }
  const std::string file = PatternString(m, FC_FILE);
  int index = 0;
  FcPatternGetInteger(m, FC_INDEX, 0, &index);
  if (familyOk && !file.empty()) {
    face = LoadFace(file, index);
    // Faces are shared by file and index, so one reached again under another name keeps the first
    // name it got.
    if (face && face->family.empty()) face->family = matchedFamily;
  }
  FcPatternDestroy(m);
  return face;
}

FontFace* MatchFamily(const std::string& family, bool bold) {
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_SLANT, FC_SLANT_ROMAN);
  FontFace* f = MatchPattern(pat, family, 0);
  FcPatternDestroy(pat);
  return f;
}

const char* CjkFamily(const std::string& lang) {
  const std::string l = Lower(lang);
  if (l.rfind("ja", 0) == 0) return "Noto Sans CJK JP";
  if (l.rfind("ko", 0) == 0) return "Noto Sans CJK KR";
  // "zh-TW" and "zh-Hant" get the TC family; plain "zh", and languages without a rule here, end at
  // SC.
  if (l.rfind("zh", 0) == 0 &&
      (l.find("hant") != std::string::npos || l.find("tw") != std::string::npos || l.find("hk") != std::string::npos))
    return "Noto Sans CJK TC";
  return "Noto Sans CJK SC";
}

// Controls, zero-width marks, direction marks and variation selectors: no fallback font is
// searched for them, and they do not count as missing.
bool IsIgnorable(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0xAD || (cp >= 0x200B && cp <= 0x200F) ||
         (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x206F) || (cp >= 0xFE00 && cp <= 0xFE0F) ||
         cp == 0xFEFF;
}

}  // namespace

FontFace::~FontFace() {
  if (hb) hb_font_destroy(hb);
  if (ft_) FT_Done_Face(ft_);
}

FT_FaceRec_* FontFace::FreeType() {
  // One attempt per face: a failed open leaves null, which later calls return without logging
  // again.
  if (ftTried_) return ft_;
  ftTried_ = true;
  auto& s = S();
  if (s.ft && FT_New_Face(s.ft, file.c_str(), index, &ft_) != 0) {
    ft_ = nullptr;
    Debug::Log("Fonts: FreeType cannot open " + file + "; its glyphs are measured but not drawn");
  }
  return ft_;
}

bool FontFace::HasGlyph(char32_t cp) const { return GlyphIndex(cp) != 0; }

std::uint32_t FontFace::GlyphIndex(char32_t cp) const {
  hb_codepoint_t g = 0;
  // Glyph 0 is the font's "missing" glyph, so 0 serves as "not found" and HasGlyph can test for
  // it.
  if (!hb || !hb_font_get_nominal_glyph(hb, static_cast<hb_codepoint_t>(cp), &g)) return 0;
  return g;
}

FontFace* FontChain::FaceFor(char32_t cp) const {
  for (FontFace* f : faces)
    if (f->HasGlyph(cp)) return f;
  auto& s = S();
  // The cache is shared by all chains, so a miss is stored as null, not as a face: each chain then
  // falls back to its own primary.
  if (auto it = s.dynamicFallback.find(cp); it != s.dynamicFallback.end()) return it->second ? it->second : primary();
  FontFace* found = nullptr;
  if (EnsureFontconfig() && !IsIgnorable(cp)) {
    FcPattern* pat = FcPatternCreate();
    FcCharSet* cs = FcCharSetCreate();
    FcCharSetAddChar(cs, cp);
    FcPatternAddCharSet(pat, FC_CHARSET, cs);
    FcCharSetDestroy(cs);
    found = MatchPattern(pat, "", cp);
    FcPatternDestroy(pat);
    // Fontconfig's coverage data is not taken as final; the face itself must map the code point.
    if (found && !found->HasGlyph(cp)) found = nullptr;
  }
  s.dynamicFallback[cp] = found;
  return found ? found : primary();
}

void Fonts::SetLanguage(std::string tag) { S().language = std::move(tag); }
const std::string& Fonts::language() { return S().language; }

const FontChain* Fonts::Chain(const std::string& family, bool bold) {
  auto& s = S();
  const char* cjk = CjkFamily(s.language);
  // The CJK family is part of the key, so a language change that alters it builds a new chain,
  // while chains handed out earlier remain.
  const std::string key = family + "|" + (bold ? "b" : "r") + "|" + cjk;
  if (auto it = s.chains.find(key); it != s.chains.end()) return it->second->faces.empty() ? nullptr : it->second.get();
  auto chain = std::make_unique<FontChain>();
  if (EnsureFontconfig()) {
    std::vector<std::string> families;
    if (!family.empty()) families.push_back(family);
    // Order is preference, as FaceFor takes the first face with the glyph: the requested family
    // leads, and the language's CJK font covers Han characters the earlier ones lack.
    for (const char* f : {"Noto Sans", "DejaVu Sans", cjk, "Noto Sans Thai", "Noto Sans Devanagari",
                          "Noto Sans Symbols", "Noto Sans Symbols2"})
      families.emplace_back(f);
    for (const auto& fam : families) {
      FontFace* f = MatchFamily(fam, bold);
      if (!f && bold) f = MatchFamily(fam, false);
      if (!f) {
        if (!family.empty() && fam == family) Debug::Log("Fonts: font family \"" + family + "\" is not installed");
        continue;
      }
      // Different names can lead to the same face: asking for "Noto Sans" tries it twice, but
      // LoadFace returns the same pointer and it is added once.
      if (std::find(chain->faces.begin(), chain->faces.end(), f) == chain->faces.end()) chain->faces.push_back(f);
    }
  }
  if (chain->faces.empty() && !s.reportedNoFont) {
    s.reportedNoFont = true;
    Debug::Log("Fonts: no usable font found; labels measure empty and draw nothing");
  }
  const FontChain* out = chain->faces.empty() ? nullptr : chain.get();
  // An empty chain is stored too; the lookup above then answers null without searching again.
  s.chains[key] = std::move(chain);
  return out;
}

int Fonts::CountMissingGlyphs(std::string_view utf8, const std::string& family, bool bold) {
  const FontChain* chain = Chain(family, bold);
  int missing = 0;
  for (char32_t cp : DecodeUtf8(utf8)) {
    if (IsIgnorable(cp)) continue;
    if (!chain) {
      ++missing;
      continue;
    }
    FontFace* f = chain->FaceFor(cp);
    // FaceFor may return the primary face as a last resort, so the glyph has to be checked again
    // here.
    if (!f || !f->HasGlyph(cp)) ++missing;
  }
  return missing;
}

std::vector<std::string> Fonts::LoadedFiles() {
  std::vector<std::string> out;
  for (auto& [k, f] : S().faces)
    if (f) {
      std::string name = f->file;
      // Index 2 of a collection is listed as "name#2"; index 0 gets no suffix.
      if (f->index) name.append("#").append(std::to_string(f->index));
      out.push_back(std::move(name));
    }
  return out;
}

// The lead byte gives the length and top bits, and each following byte adds six: C3 A9 starts as 3
// and becomes (3 << 6) | 0x29 = U+00E9.
std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    int len = 0;
    char32_t cp = 0;
    if (c < 0x80) {
      cp = c;
      len = 1;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      len = 2;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      len = 3;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      len = 4;
    }
    // A stray continuation byte leaves len at 0. Testing the end first keeps the loop from reading
    // past a cut-off sequence.
    bool ok = len > 0 && i + static_cast<size_t>(len) <= s.size();
    for (int k = 1; ok && k < len; ++k) {
      const unsigned char cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((cc & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are malformed too.
    if (ok && ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
               (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF))
      ok = false;
    // Only one byte is skipped, so decoding resumes at the next possible lead byte: a cut-off E2
    // 82 yields two U+FFFD.
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<size_t>(len);
  }
  return out;
}

}  // namespace engine
