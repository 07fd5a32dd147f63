#include "host/desktop/HostLocale.h"

#include <cstdlib>

namespace curbside::desktop {
namespace {

// By the game's numbers: ko en ja zh_CN zh_TW de it es fr id pt vi tr th ru hi.
constexpr const char* kTags[kLanguageCount] = {"ko", "en", "ja", "zh_CN", "zh_TW", "de", "it", "es",
                                               "fr", "id", "pt", "vi", "tr",    "th",    "ru", "hi"};
constexpr std::int32_t kChineseSimplified = 3, kChineseTraditional = 4, kIndonesian = 9;

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool AllLetters(std::string_view s) {
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  return !s.empty();
}

}  // namespace

std::string_view PickLocale(std::string_view lcAll, std::string_view lcMessages, std::string_view lang,
                            std::string* source) {
  const std::pair<const char*, std::string_view> order[] = {{"LC_ALL", lcAll}, {"LC_MESSAGES", lcMessages}, {"LANG", lang}};
  for (const auto& [name, value] : order)
    if (!value.empty()) {
      if (source) *source = name;
      return value;
    }
  if (source) source->clear();
  return {};
}

HostLocale ParseLocale(std::string_view locale) {
  HostLocale out;
  // language[_territory][.codeset][@modifier]; a BCP 47 style "pt-BR" is read the same way.
  const std::string_view body = locale.substr(0, locale.find_first_of(".@"));
  const size_t sep = body.find_first_of("_-");
  const std::string language = Lower(body.substr(0, sep));
  std::string territory = sep == std::string_view::npos ? std::string() : Lower(body.substr(sep + 1));
  if (territory.size() == 2 && AllLetters(territory)) out.nation = territory;
  if (language == "zh") {
    // Taiwan, Hong Kong and Macao write traditional characters.
    out.language = (territory == "tw" || territory == "hk" || territory == "mo" || territory == "hant")
                       ? kChineseTraditional
                       : kChineseSimplified;
    return out;
  }
  if (language == "in") {  // the former code of Indonesian
    out.language = kIndonesian;
    return out;
  }
  for (std::int32_t i = 0; i < kLanguageCount; ++i)
    if (i != kChineseSimplified && i != kChineseTraditional && language == kTags[i]) {
      out.language = i;
      return out;
    }
  out.language = kLanguageEnglish;
  return out;
}

HostLocale LocaleFromEnvironment() {
  const auto env = [](const char* name) -> std::string_view {
    const char* v = std::getenv(name);
    return v ? std::string_view(v) : std::string_view();
  };
  std::string source;
  const std::string_view locale = PickLocale(env("LC_ALL"), env("LC_MESSAGES"), env("LANG"), &source);
  HostLocale out = ParseLocale(locale);
  out.source = source;
  return out;
}

const char* LanguageTag(std::int32_t language) {
  return language >= 0 && language < kLanguageCount ? kTags[language] : "";
}

std::optional<std::int32_t> LanguageFromTag(std::string_view tag) {
  for (std::int32_t i = 0; i < kLanguageCount; ++i)
    if (tag == kTags[i]) return i;
  return std::nullopt;
}

}  // namespace curbside::desktop
