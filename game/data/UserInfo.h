#pragma once
// The progress record: wallet, items, cars and per-stage progress. Stored whole as
// "/Json/userInfo.json", fields in declaration order, after every change.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Fields.h"

namespace Consts {

struct UserInfo {
  std::int32_t saveCount = 0;
  std::int32_t gold = 100;
  std::vector<std::int32_t> itemList{3};
  std::vector<std::int32_t> score{0, 0};
  std::int32_t everydayEventIndex = 0;
  std::int32_t rewardScore = 0;
  std::int32_t reviewCount = 0;
  // 100-nanosecond ticks since 0001-01-01 00:00 local time.
  std::int64_t lastAccessTimeReward = 0;
  std::int32_t carIndex = 0;
  std::vector<bool> carList = FreshCarList();
  // Stage n at index n - 1: bit k set once coin k of the stage was taken.
  std::vector<std::int32_t> stageGoldList;
  // Stage n at index n - 1: the best star count; the length is the player's progress.
  std::vector<std::int32_t> starList;

  void Fields(engine::FieldIO& io) {
    io("saveCount", saveCount);
    io("gold", gold);
    io("itemList", itemList);
    io("score", score);
    io("everydayEventIndex", everydayEventIndex);
    io("rewardScore", rewardScore);
    io("reviewCount", reviewCount);
    io("lastAccessTimeReward", lastAccessTimeReward);
    io("carIndex", carIndex);
    io("carList", carList);
    io("stageGoldList", stageGoldList);
    io("starList", starList);
  }

  // Car 0 is owned from the first start; the other 15 are bought in the garage.
  static std::vector<bool> FreshCarList();

  // Brings values a stored document may hold but the game cannot use back into range (negative
  // gold, a car index off the list, lists shorter than the game indexes). One text per repair;
  // none for a record that was already sound.
  std::vector<std::string> Mend();

  bool operator==(const UserInfo&) const = default;
};

// The stored document: compact JSON, keys in declaration order.
std::string ToDocument(const UserInfo& info);

}  // namespace Consts
