#pragma once
// Enumerations of the player-data side: UI language, leaderboards and achievements. Scoped, so
// short names such as `IN` or `MULTI` stay out of the namespace.
#include <array>
#include <cstdint>

#include "game/data/GameTypes.h"

namespace Consts {

// The order is also the column order of the text table and of MetaInfo::languageStrList.
enum class LANGUAGE : std::int32_t {
  KO = 0,
  EN = 1,
  JA = 2,
  ZH_CH = 3,
  ZH_TW = 4,
  DE = 5,
  IT = 6,
  ES = 7,
  FR = 8,
  IN = 9,  // Indonesian (tag "id")
  PT = 10,
  VI = 11,
  TR = 12,
  TH = 13,
  RU = 14,
  HI = 15,
};

enum class LEADERBOARD : std::int32_t {
  STAR = 0,       // total stars
  MULTI = 1,      // multi wins
  CHALLENGE = 2,  // challenge targets parked
};

// Milestones: stages cleared, multi wins, challenge targets parked.
enum class ACHIEVEMENT : std::int32_t {
  STAGE1 = 0,
  STAGE10 = 1,
  STAGE50 = 2,
  STAGE100 = 3,
  STAGE200 = 4,
  STAGE300 = 5,
  STAGE400 = 6,
  STAGE500 = 7,
  STAGE600 = 8,
  MULTI1 = 9,
  MULTI5 = 10,
  MULTI10 = 11,
  MULTI50 = 12,
  MULTI100 = 13,
  CHAL1 = 14,
  CHAL25 = 15,
  CHAL50 = 16,
  CHAL500 = 17,
  CHAL1000 = 18,
  CHAL5000 = 19,
};

// -1 where a board or an achievement is expected means "every one of them".
inline constexpr LEADERBOARD LEADERBOARD_ALL{-1};
inline constexpr ACHIEVEMENT ACHIEVEMENT_ALL{-1};

}  // namespace Consts

template <>
struct EnumNames<Consts::LANGUAGE> {
  static constexpr std::array<const char*, 16> names{"KO", "EN", "JA", "ZH_CH", "ZH_TW", "DE", "IT", "ES",
                                                     "FR", "IN", "PT", "VI",    "TR",    "TH", "RU", "HI"};
};

template <>
struct EnumNames<Consts::LEADERBOARD> {
  static constexpr std::array<const char*, 3> names{"STAR", "MULTI", "CHALLENGE"};
};

template <>
struct EnumNames<Consts::ACHIEVEMENT> {
  static constexpr std::array<const char*, 20> names{"STAGE1",   "STAGE10",  "STAGE50",  "STAGE100", "STAGE200",
                                                     "STAGE300", "STAGE400", "STAGE500", "STAGE600", "MULTI1",
                                                     "MULTI5",   "MULTI10",  "MULTI50",  "MULTI100", "CHAL1",
                                                     "CHAL25",   "CHAL50",   "CHAL500",  "CHAL1000", "CHAL5000"};
};

namespace Consts {

constexpr const char* ToString(LANGUAGE v) { return EnumName(v); }
constexpr const char* ToString(LEADERBOARD v) { return EnumName(v); }
constexpr const char* ToString(ACHIEVEMENT v) { return EnumName(v); }

}  // namespace Consts
