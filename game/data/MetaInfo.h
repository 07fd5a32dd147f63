#pragma once
// The balance tables: every rule, reward, price, timer, name list and per-car table of the game.
// Read in place by name, never copied, never written.
//
// Known limit: the scalars are compile-time constants, but the lists are ordinary statics built
// when the program starts. Do not read a list from another file's static initialiser; from
// main() on (or inside any function called after it) every table is ready.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Json.h"
#include "engine/Math.h"
#include "game/data/Consts.h"

namespace Consts {

class MetaInfo {
 public:
  MetaInfo() = delete;

  // --- scalars, in declaration order ---
  static constexpr bool debugFrame = false;
  // Stages started from the list run as multi plays against a ghost and record a new track.
  static constexpr bool debugRecord = false;
  static constexpr bool debugStageOpen = false;
  static constexpr std::int32_t stageCount = 600;
  static constexpr std::int32_t scrollItemCount = 20;
  // Steering wheel return rate per unit of car speed.
  static constexpr float toZeroHandleValue = 200.0f;
  static constexpr std::int32_t stageCrashCountMax = 2;
  static constexpr std::int32_t stageCoin = 10;
  static constexpr std::int32_t itemTimer = 15;
  static constexpr std::int32_t itemBlickTimer = 5;
  // Set after a counted crash; each physics step takes the car's speed off it, and crashes
  // count again once it is at or below 0.
  static constexpr float crashImmunDistance = 100.0f;
  static constexpr float patrolCarDelay = 3.0f;
  static constexpr std::int32_t startGear = 0;
  static constexpr std::int32_t tutorialStage = 4;
  static constexpr std::int32_t challengeCrashCountMax = 1;
  static constexpr float challengeTime = 60.9f;
  static constexpr std::int32_t challengeCarCount = 20;
  static constexpr std::int32_t challengeReward = 2;
  static constexpr std::int32_t multiStageCount = 50;
  static constexpr float multiWaitTime = 15.0f;
  static constexpr float multiStartTime = 2.0f;
  static constexpr std::int32_t multiCrashCountMax = 1;
  static constexpr float multiGameTime = 60.9f;
  static constexpr std::int32_t multiReward = 30;
  // Only honoured with debugRecord; -1 lets the play pick one of the three shipped tracks.
  static constexpr std::int32_t multiGhostIndex = -1;
  static constexpr std::int32_t adsFullShowPoint = 360;
  static constexpr float adsFullSceneChangeDelayTime = 0.4f;
  static constexpr std::int32_t adsVideoGold = 300;
  static constexpr std::int32_t TimeRewardGold = 20;
  static constexpr std::int32_t timeRewarDealyTime = 600;
  static constexpr std::int32_t multiFakeNumber = 999;

  // --- integer lists ---
  // Interstitial points per play: stages 1-20, stage 21 and up, challenge run.
  static const std::vector<std::int32_t> adsFullAddPointList;
  static const std::vector<std::int32_t> InAppGoldList;
  // One entry per item kind; item 0 is the shield.
  static const std::vector<std::int32_t> ItemPriceList;
  // Price of the n-th continue; past the end the last entry applies.
  static const std::vector<std::int32_t> ContinueGoldList;
  // Star-list indexes whose first clear asks for a store review.
  static const std::vector<std::int32_t> ReviewStageList;
  // Points for the first, second and third star, then the points of every clear.
  static const std::vector<std::int32_t> StageRewardPointList;
  static const std::vector<std::int32_t> playerCarPriceList;

  // Reward bar steps, used in a cycle: x is the prize (below 10 shields, from 10 up gold),
  // y the points that fill the step.
  static const std::vector<engine::Vec2> RewardItemList;

  // --- string lists ---
  // Two names appear twice; draws are over entries, not over distinct names.
  static const std::vector<std::string> multiFakeName;
  static const std::vector<std::string> multiFakeNation;
  // ISO 3166-1 alpha-2, lower case, alphabetical.
  static const std::vector<std::string> multiRotateNation;
  // Tags in LANGUAGE order.
  static const std::vector<std::string> languageStrList;
  static const std::vector<std::string> objCarList;
  // Model (and template) name of each player car, by car index.
  static const std::vector<std::string> playerCarList;

  // --- per-car tables, row = player car index, in the car's own space (x right, y up, z forward) ---
  // Corner probes: front-left, front-right, rear-right, rear-left.
  static const std::vector<std::array<engine::Vec3, 4>> playerCarAreaList;
  // Pairs of (local position, local Euler degrees): left mirror, right mirror, back mirror,
  // driver's eye.
  static const std::vector<std::array<engine::Vec3, 8>> playerCarCameraList;

  // Every field above as JSON, by its name (the console and tools read balance values this way);
  // nullptr for an unknown name. Vectors are arrays of their components.
  static const engine::Json* Field(std::string_view name);
  // All fields, keys in declaration order.
  static const engine::Json& Fields();
};

// The tag of a language from languageStrList; "" for a number outside LANGUAGE.
std::string_view LanguageTag(LANGUAGE language);
// Reverse lookup, ignoring ASCII case ("PT-BR" finds PT).
std::optional<LANGUAGE> LanguageFromTag(std::string_view tag);

}  // namespace Consts
