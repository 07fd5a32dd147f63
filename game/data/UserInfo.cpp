/*
 * Supplies the starting car list, repairs a loaded progress record and writes the record as JSON.
 * Mend walks the fields in a fixed order, because later checks index lists that earlier ones have
 * padded. It changes the record in place and returns one text per repair, so an empty result means
 * nothing was altered.
 */
#include "game/data/UserInfo.h"

#include "engine/Json.h"
#include "game/data/MetaInfo.h"

namespace Consts {

std::vector<bool> UserInfo::FreshCarList() {
  std::vector<bool> cars(16, false);
  cars[0] = true;
  return cars;
}

std::vector<std::string> UserInfo::Mend() {
  std::vector<std::string> fixes;
  // The condition and the text are evaluated at the call, before the repair, so the text shows the
  // old value. They are evaluated for sound fields too, so any index used in them must already be
  // valid.
  const auto fix = [&](bool bad, const std::string& what, auto&& repair) {
    if (!bad) return;
    fixes.push_back(what);
    repair();
  };
  const size_t carCount = MetaInfo::playerCarList.size();
  const size_t itemKinds = MetaInfo::ItemPriceList.size();
  const size_t stageCount = static_cast<size_t>(MetaInfo::stageCount);

  fix(saveCount < 0, "saveCount " + std::to_string(saveCount) + " set to 0", [&] { saveCount = 0; });
  fix(gold < 0, "negative gold " + std::to_string(gold) + " set to 0", [&] { gold = 0; });
  // Lists are only padded here; entries beyond the known kinds are kept.
  fix(itemList.size() < itemKinds, "itemList had " + std::to_string(itemList.size()) + " entries, padded with 0",
      [&] { itemList.resize(itemKinds, 0); });
  for (size_t i = 0; i < itemList.size(); ++i)
    fix(itemList[i] < 0, "item " + std::to_string(i) + " count " + std::to_string(itemList[i]) + " set to 0",
        [&] { itemList[i] = 0; });
  fix(score.size() < 2, "score had " + std::to_string(score.size()) + " entries, padded with 0",
      [&] { score.resize(2, 0); });
  fix(rewardScore < 0, "rewardScore " + std::to_string(rewardScore) + " set to 0", [&] { rewardScore = 0; });
  // The bar is always stored below one full cycle; a larger value would pay steps twice.
  std::int32_t cycle = 0;
  for (const auto& step : MetaInfo::RewardItemList) cycle += static_cast<std::int32_t>(step.y);
  // The cycle test prevents a modulo by zero when there are no steps. With steps adding up to 60,
  // a stored 130 becomes 10. Negative values were already set to 0, as the remainder would keep
  // their sign.
  fix(cycle > 0 && rewardScore >= cycle, "rewardScore " + std::to_string(rewardScore) + " reduced below one cycle",
      [&] { rewardScore %= cycle; });
  fix(reviewCount < 0, "reviewCount " + std::to_string(reviewCount) + " set to 0", [&] { reviewCount = 0; });
  fix(lastAccessTimeReward < 0, "lastAccessTimeReward " + std::to_string(lastAccessTimeReward) + " set to 0",
      [&] { lastAccessTimeReward = 0; });
  fix(carList.size() < carCount, "carList had " + std::to_string(carList.size()) + " entries, padded with false",
      [&] { carList.resize(carCount, false); });
  // Done before the index checks, which fall back to car 0 and rely on it being owned.
  fix(!carList.empty() && !carList[0], "car 0 marked as not owned, set owned", [&] { carList[0] = true; });
  fix(carIndex < 0 || static_cast<size_t>(carIndex) >= carCount,
      "carIndex " + std::to_string(carIndex) + " is not a car, set to 0", [&] { carIndex = 0; });
  // Indexing is valid only because carList was padded to carCount and carIndex brought into range
  // above.
  fix(!carList[static_cast<size_t>(carIndex)], "carIndex " + std::to_string(carIndex) + " is not owned, set to 0",
      [&] { carIndex = 0; });
  // Cut but never padded: the length is the player's progress, so extra entries would count as
  // stages reached.
  fix(starList.size() > stageCount, "starList had " + std::to_string(starList.size()) + " entries, cut to the stages",
      [&] { starList.resize(stageCount); });
  for (size_t i = 0; i < starList.size(); ++i)
    fix(starList[i] < 0 || starList[i] > 3,
        "stage " + std::to_string(i + 1) + " star count " + std::to_string(starList[i]) + " clamped to 0..3",
        [&] { starList[i] = starList[i] < 0 ? 0 : 3; });
  fix(stageGoldList.size() > stageCount,
      "stageGoldList had " + std::to_string(stageGoldList.size()) + " entries, cut to the stages",
      [&] { stageGoldList.resize(stageCount); });
  return fixes;
}

std::string ToDocument(const UserInfo& info) { return engine::DumpJson(engine::WriteRecord(info)); }

}  // namespace Consts
