// Line break opportunities for the UI languages. Not a full UAX #14: spaces separate words (Latin,
// Cyrillic, Vietnamese, Korean, Devanagari), CJK ideographs and kana break between characters
// except before closing punctuation and small kana or after opening punctuation, and Thai, which
// has no spaces between words, breaks at word boundaries from libthai's dictionary when the system
// provides the library (it is looked up at run time, so a system without it still works), else
// between syllable clusters.
#include <dlfcn.h>
#include <hb.h>

#include <cwchar>
#include <string_view>

#include "engine/text/TextLayout.h"

namespace engine {
namespace {

bool InSet(char32_t cp, std::u32string_view set) { return set.find(cp) != std::u32string_view::npos; }

constexpr std::u32string_view kNoStart =
    U")]}〕〉》」』】〙〗〟｠»’”、。，．：；？！）］｝・ーヽヾゝゞ々〻ァィゥェォッャュョヮヵヶぁぃぅぇぉっゃゅょゎゕゖ゠〜"
    U"!?,.:;%";
constexpr std::u32string_view kNoEnd = U"([{〔〈《「『【〘〖〝｟«‘“（［｛";

bool IsCjk(char32_t cp) {
  return (cp >= 0x2E80 && cp <= 0x2FDF) || (cp >= 0x3000 && cp <= 0x30FF) || (cp >= 0x3100 && cp <= 0x31FF) ||
         (cp >= 0x3400 && cp <= 0x4DBF) || (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
         (cp >= 0xFF00 && cp <= 0xFF60) || (cp >= 0x20000 && cp <= 0x3FFFF);
}

bool IsThai(char32_t cp) { return cp >= 0x0E01 && cp <= 0x0E5B; }
bool IsSpace(char32_t cp) { return cp == U' ' || cp == U'\t' || cp == 0x3000 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A); }

bool IsMark(char32_t cp) {
  const hb_unicode_general_category_t gc = hb_unicode_general_category(hb_unicode_funcs_get_default(), cp);
  return gc == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK || gc == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
         gc == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK || cp == 0x200D || (cp >= 0xFE00 && cp <= 0xFE0F);
}

bool IsLetter(char32_t cp) {
  const hb_unicode_general_category_t gc = hb_unicode_general_category(hb_unicode_funcs_get_default(), cp);
  return gc <= HB_UNICODE_GENERAL_CATEGORY_UPPERCASE_LETTER && gc >= HB_UNICODE_GENERAL_CATEGORY_LOWERCASE_LETTER;
}

// Thai syllable starts: consonants, leading vowels, digits and signs that stand alone.
bool ThaiCanStart(char32_t cp) {
  return (cp >= 0x0E01 && cp <= 0x0E2E) || (cp >= 0x0E40 && cp <= 0x0E44) || (cp >= 0x0E50 && cp <= 0x0E59) ||
         cp == 0x0E3F || cp == 0x0E4F || cp == 0x0E5A || cp == 0x0E5B;
}
bool ThaiLeadingVowel(char32_t cp) { return cp >= 0x0E40 && cp <= 0x0E44; }

struct ThaiBreaker {
  using NewFn = void* (*)(const char*);
  using FindFn = int (*)(void*, const wchar_t*, int*, size_t);
  void* brk = nullptr;
  FindFn find = nullptr;
  ThaiBreaker() {
    void* lib = dlopen("libthai.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return;
    auto make = reinterpret_cast<NewFn>(dlsym(lib, "th_brk_new"));
    find = reinterpret_cast<FindFn>(dlsym(lib, "th_brk_wc_find_breaks"));
    if (make && find) brk = make(nullptr);
  }
  bool available() const { return brk && find; }
};

const ThaiBreaker& Thai() {
  static ThaiBreaker t;
  return t;
}

void ThaiBreaks(const std::u32string& text, size_t begin, size_t end, std::vector<bool>& out) {
  const size_t n = end - begin;
  if (n < 2) return;
  const ThaiBreaker& tb = Thai();
  if (tb.available() && sizeof(wchar_t) == 4) {
    std::wstring w(n, L'\0');
    for (size_t i = 0; i < n; ++i) w[i] = static_cast<wchar_t>(text[begin + i]);
    std::vector<int> pos(n + 1);
    const int count = tb.find(tb.brk, w.c_str(), pos.data(), pos.size());
    for (int k = 0; k < count; ++k)
      if (pos[static_cast<size_t>(k)] > 0 && static_cast<size_t>(pos[static_cast<size_t>(k)]) < n)
        out[begin + static_cast<size_t>(pos[static_cast<size_t>(k)])] = true;
    return;
  }
  for (size_t i = begin + 1; i < end; ++i)
    if (ThaiCanStart(text[i]) && !ThaiLeadingVowel(text[i - 1])) out[i] = true;
}

}  // namespace

std::vector<bool> FindLineBreaks(const std::u32string& t) {
  std::vector<bool> br(t.size(), false);
  for (size_t i = 1; i < t.size(); ++i) {
    const char32_t prev = t[i - 1], cur = t[i];
    if (IsMark(cur) || IsSpace(cur)) continue;
    if (IsSpace(prev) || prev == 0x200B) {
      br[i] = true;
      continue;
    }
    if ((IsCjk(prev) || IsCjk(cur)) && !InSet(cur, kNoStart) && !InSet(prev, kNoEnd)) {
      br[i] = true;
      continue;
    }
    if ((prev == U'-' || prev == 0x2010) && i >= 2 && IsLetter(t[i - 2]) && IsLetter(cur)) br[i] = true;
  }
  for (size_t i = 0; i < t.size();) {
    if (!IsThai(t[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < t.size() && IsThai(t[j])) ++j;
    ThaiBreaks(t, i, j, br);
    i = j;
  }
  return br;
}

}  // namespace engine
