#pragma once
// Keys of the game's messages, and the text table document that holds them in every language.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Fields.h"
#include "game/data/Consts.h"
#include "game/data/GameTypes.h"

namespace game {

// The value is the message's index in each language list of the text table.
enum class TextList : std::int32_t {
  ITEM_INFO = 0,
  ITEM_INFO2 = 1,
  ITEM_COUNT = 2,
  APP_EXIT = 3,
  GAME_RESTART = 4,
  GAME_END = 5,
  REVIEW = 6,
  REWARD_SUCCESS = 7,
  REWARD_FAIL = 8,
  REWARD_FAIL2 = 9,
  SOUND_LIC = 10,
  MULTI_REMATCH = 11,
  MULTI_LEFTROOM = 12,
  MULTI_WAITINGOPP = 13,
  MULTI_CONNECTLOST = 14,
  NEEDLOGIN = 15,
  NOT_ENOUGH_GOLD = 16,
  STAGE_BROKEN = 17,
};

}  // namespace game

template <>
struct EnumNames<game::TextList> {
  static constexpr std::array<const char*, 18> names{
      "ITEM_INFO", "ITEM_INFO2",  "ITEM_COUNT",    "APP_EXIT",      "GAME_RESTART",   "GAME_END",
      "REVIEW",    "REWARD_SUCCESS", "REWARD_FAIL", "REWARD_FAIL2", "SOUND_LIC",      "MULTI_REMATCH",
      "MULTI_LEFTROOM", "MULTI_WAITINGOPP", "MULTI_CONNECTLOST", "NEEDLOGIN",
      "NOT_ENOUGH_GOLD", "STAGE_BROKEN"};
};

namespace Consts {

// The document of "Json/textData": one list of messages per language, in TextList order, under
// keys in LANGUAGE order.
struct TextData {
  std::vector<std::string> ko, en, ja, zh_CN, zh_TW, de, it, es, fr, id, pt, vi, tr, th, ru, hi;

  void Fields(engine::FieldIO& io) {
    io("ko", ko);
    io("en", en);
    io("ja", ja);
    io("zh_CN", zh_CN);
    io("zh_TW", zh_TW);
    io("de", de);
    io("it", it);
    io("es", es);
    io("fr", fr);
    io("id", id);
    io("pt", pt);
    io("vi", vi);
    io("tr", tr);
    io("th", th);
    io("ru", ru);
    io("hi", hi);
  }

  // The list of `language`; empty for a number outside LANGUAGE.
  const std::vector<std::string>& GetLanguage(LANGUAGE language) const;
  // The document key of `language` ("zh_CN" for ZH_CH); "" outside LANGUAGE.
  static const char* Key(LANGUAGE language);
};

}  // namespace Consts
