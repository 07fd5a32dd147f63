/*
 * Maps a LANGUAGE value to its message list by switch and to its document key by array index, with
 * an empty list or "" for a number outside the enum.
 */
#include "game/support/TextList.h"

namespace Consts {

namespace {
// GetLanguage returns a reference, so its fallback has to outlive the call.
const std::vector<std::string> kNone;
// Indexed by the LANGUAGE number: reordering either side makes Key name the wrong list.
constexpr std::array<const char*, 16> kKeys{"ko", "en", "ja", "zh_CN", "zh_TW", "de", "it", "es",
                                            "fr", "id", "pt", "vi", "tr",    "th",    "ru", "hi"};
}  // namespace

const std::vector<std::string>& TextData::GetLanguage(LANGUAGE language) const {
  switch (language) {
    case LANGUAGE::KO: return ko;
    case LANGUAGE::EN: return en;
    case LANGUAGE::JA: return ja;
    case LANGUAGE::ZH_CH: return zh_CN;
    case LANGUAGE::ZH_TW: return zh_TW;
    case LANGUAGE::DE: return de;
    case LANGUAGE::IT: return it;
    case LANGUAGE::ES: return es;
    case LANGUAGE::FR: return fr;
    case LANGUAGE::IN: return id;
    case LANGUAGE::PT: return pt;
    case LANGUAGE::VI: return vi;
    case LANGUAGE::TR: return tr;
    case LANGUAGE::TH: return th;
    case LANGUAGE::RU: return ru;
    case LANGUAGE::HI: return hi;
  }
  return kNone;
}

// The signed comparison turns negative numbers away before the cast to size_t.
const char* TextData::Key(LANGUAGE language) {
  const auto i = static_cast<std::int32_t>(language);
  return i >= 0 && i < static_cast<std::int32_t>(kKeys.size()) ? kKeys[static_cast<size_t>(i)] : "";
}

}  // namespace Consts
