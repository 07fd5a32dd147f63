#pragma once
// The desktop's language and country from the POSIX locale, as a phone's host reads them from the
// phone's settings: the first set of LC_ALL, LC_MESSAGES and LANG decides ("de_DE.UTF-8" is
// German from Germany); a locale of none of the game's 16 languages, "C" and "POSIX" give English.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace curbside::desktop {

// The game's language numbers, as the bridge's language message carries them.
inline constexpr std::int32_t kLanguageEnglish = 1;
inline constexpr std::int32_t kLanguageCount = 16;

struct HostLocale {
  std::int32_t language = kLanguageEnglish;
  std::string nation;  // lower-case two-letter country, "" when the locale names none
  std::string source;  // the variable that decided, "" when none was set
};

// The locale text that decides: the first non-empty of the three, in that order.
std::string_view PickLocale(std::string_view lcAll, std::string_view lcMessages, std::string_view lang,
                            std::string* source = nullptr);
// "de_DE.UTF-8", "pt_BR", "zh_TW.Big5", "sr_RS@latin", "C": language and country.
HostLocale ParseLocale(std::string_view locale);
// From this process's environment.
HostLocale LocaleFromEnvironment();

// The short tag the host's settings file keeps for a language ("de", "zh_TW"), and back.
const char* LanguageTag(std::int32_t language);
std::optional<std::int32_t> LanguageFromTag(std::string_view tag);

}  // namespace curbside::desktop
