/*
 * Pins the values of the game's constant tables, shared enumerations, language tags and server
 * address, so that a changed number, order or name fails here before code that indexes by it goes
 * wrong. The table tests mix exact values with relations between entries, and the by-name test
 * compares the Json view with the same static members. The host tests climb from the bare validity
 * check through the fallback to the default and the environment variable up to the finished
 * address. Tests that count log lines share one log, so it has to be drained before a count, and
 * the environment test has to put its variable back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "game/data/Const.h"
#include "game/data/Consts.h"
#include "game/data/GameTypes.h"
#include "game/data/MetaInfo.h"
#include "game/data/Settings.h"
#include "game/data/UIConstants.h"

using Consts::MetaInfo;
using engine::Vec3;

namespace {

// A plain substring search within single lines: text spread over two lines is not found, and an
// empty log gives false.
bool LogContains(const std::vector<std::string>& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

}  // namespace

// ---------------------------------------------------------------- tables and their sizes

TEST(MetaInfoTables, ListSizesOtherSubsystemsIndexBy) {
  struct Case {
    const char* name;
    size_t size;
    size_t expected;
  };
  // The four playerCar lists are read with the same car number, so they have to grow together. The
  // language list likewise has one entry for each LANGUAGE value, which the enumeration test
  // checks against the enumeration itself.
  const Case cases[] = {
      {"adsFullAddPointList", MetaInfo::adsFullAddPointList.size(), 3},
      {"InAppGoldList", MetaInfo::InAppGoldList.size(), 6},
      {"ItemPriceList", MetaInfo::ItemPriceList.size(), 1},
      {"ContinueGoldList", MetaInfo::ContinueGoldList.size(), 10},
      {"ReviewStageList", MetaInfo::ReviewStageList.size(), 2},
      {"StageRewardPointList", MetaInfo::StageRewardPointList.size(), 4},
      {"playerCarPriceList", MetaInfo::playerCarPriceList.size(), 16},
      {"RewardItemList", MetaInfo::RewardItemList.size(), 9},
      {"multiFakeName", MetaInfo::multiFakeName.size(), 60},
      {"multiFakeNation", MetaInfo::multiFakeNation.size(), 4},
      {"multiRotateNation", MetaInfo::multiRotateNation.size(), 249},
      {"languageStrList", MetaInfo::languageStrList.size(), 16},
      {"objCarList", MetaInfo::objCarList.size(), 18},
      {"playerCarList", MetaInfo::playerCarList.size(), 16},
      {"playerCarAreaList", MetaInfo::playerCarAreaList.size(), 16},
      {"playerCarCameraList", MetaInfo::playerCarCameraList.size(), 16},
  };
  // Not fatal, so one wrong size doesn't hide the others.
  for (const Case& c : cases) EXPECT_EQ(c.size, c.expected) << c.name;
}

TEST(MetaInfoTables, ScalarsOtherSubsystemsRelyOn) {
  EXPECT_EQ(MetaInfo::stageCount, 600);
  // The page count below rounds up: (600 + 19) / 20 is 30 in whole numbers, while a 601st stage
  // would already make it 31.
  EXPECT_EQ(MetaInfo::scrollItemCount, 20);
  // The stage list pages through every stage with no partial last page.
  EXPECT_EQ((MetaInfo::stageCount + MetaInfo::scrollItemCount - 1) / MetaInfo::scrollItemCount, 30);
  EXPECT_EQ(MetaInfo::multiStageCount, 50);
  // Both clocks are 60.9 s, not 60; compared exactly as single-precision values.
  EXPECT_EQ(MetaInfo::challengeTime, 60.9f);
  // The f suffix matters. 60.9 has no exact binary form, so the float compared with the double
  // 60.9 would be unequal.
  EXPECT_EQ(MetaInfo::multiGameTime, 60.9f);
  EXPECT_NE(MetaInfo::challengeTime, 60.0f);
  EXPECT_EQ(MetaInfo::adsFullSceneChangeDelayTime, 0.4f);
  EXPECT_EQ(MetaInfo::multiGhostIndex, -1);
  // All debug switches have to be off; the failure doesn't say which one is on.
  EXPECT_FALSE(MetaInfo::debugFrame || MetaInfo::debugRecord || MetaInfo::debugStageOpen);
  EXPECT_EQ(Consts::UIConstants::DepthOffset, 3);
  EXPECT_EQ(Consts::UIConstants::DefaultButtonSound, "Sounds/SFX/Sn5");
  EXPECT_EQ(Consts::UIConstants::CancelButtonSound, "Sounds/SFX/Sn6");
}

TEST(MetaInfoTables, PlayerCarsPricedAsTheGarageShowsThem) {
  struct Row {
    int index;
    const char* model;
    int price;
  };
  // Model and price are matched by index, so moving a car within one list alone breaks both its
  // old and its new row.
  const Row rows[] = {
      {0, "Car_Sedan1", 0},       {1, "Car_Sedan2", 1000},    {2, "Car_Sedan3", 1000},    {3, "Car_Sedan4", 1000},
      {4, "Car_SUV1", 1000},      {5, "Car_Taxi1", 1500},     {6, "Car_Van1", 1500},      {7, "Car_Pickup1", 1500},
      {8, "Car_Pickup2", 1500},   {9, "Car_Pickup3", 1500},   {10, "Car_Hybrid1", 2000},  {11, "Car_Hybrid2", 2000},
      {12, "Car_Compact1", 3500}, {13, "Car_Compact3", 3500}, {14, "Car_Compact4", 3500}, {15, "Car_Compact6", 3500}};
  // Fatal, since the loop indexes the model list by row and would run past the end of a shorter
  // one.
  ASSERT_EQ(std::size(rows), MetaInfo::playerCarList.size());
  for (const Row& r : rows) {
    EXPECT_EQ(MetaInfo::playerCarList[r.index], r.model) << r.index;
    EXPECT_EQ(MetaInfo::playerCarPriceList[r.index], r.price) << r.index;
  }
  // Car 0 is owned from the first start; every other car costs something.
  EXPECT_EQ(MetaInfo::playerCarPriceList[0], 0);
  // Starts at the second entry to pass over the free car. Unlike the table above, this states the
  // rule itself and not single prices.
  EXPECT_TRUE(std::all_of(MetaInfo::playerCarPriceList.begin() + 1, MetaInfo::playerCarPriceList.end(),
                          [](int p) { return p > 0; }));
}

TEST(MetaInfoTables, CarModelNamesAreUniqueTemplateNames) {
  // Goes over pointers, so the lists are not copied. Names have to be unique within each list; the
  // same model may stand in both.
  for (const auto* list : {&MetaInfo::objCarList, &MetaInfo::playerCarList}) {
    std::set<std::string> unique(list->begin(), list->end());
    EXPECT_EQ(unique.size(), list->size());
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test: a name with "Car_" further in fails.
    for (const std::string& m : *list) EXPECT_EQ(m.rfind("Car_", 0), 0u) << m;
  }
}

TEST(MetaInfoTables, ContinuePriceRisesByHundredsUpToTheCap) {
  const auto& list = MetaInfo::ContinueGoldList;
  EXPECT_EQ(list.front(), 200);
  // Starts at 1 because each entry is compared with the one before it. Ten entries from 200 in
  // steps of 100 end at 200 + 9 * 100 = 1100, the value checked last.
  for (size_t n = 1; n < list.size(); ++n) EXPECT_EQ(list[n] - list[n - 1], 100) << n;
  // From the tenth continue on, the last entry is the price.
  EXPECT_EQ(list.back(), 1100);
}

TEST(MetaInfoTables, RewardBarCycle) {
  const auto& steps = MetaInfo::RewardItemList;
  // In each step x is the prize and y the length of the step, so adding up the y parts gives the
  // length of one full round.
  const float cycle =
      std::accumulate(steps.begin(), steps.end(), 0.0f, [](float s, const engine::Vec2& v) { return s + v.y; });
  EXPECT_EQ(cycle, 680.0f);
  // Prizes below 10 are shields: exactly step 4 (1 shield) and step 8 (2 shields), so the cycle
  // wraps from a shield step back to gold.
  std::vector<size_t> shieldSteps;
  // The limit is strict: the first step, with a prize of exactly 10, counts as gold.
  for (size_t i = 0; i < steps.size(); ++i)
    if (steps[i].x < 10.0f) shieldSteps.push_back(i);
  EXPECT_EQ(shieldSteps, (std::vector<size_t>{4, 8}));
  // With nine steps, index 8 is followed by index 0, so these two are the neighbours at the wrap.
  EXPECT_EQ(steps[8], engine::Vec2(2.0f, 80.0f));
  EXPECT_EQ(steps[0], engine::Vec2(10.0f, 60.0f));
  for (const auto& s : steps) EXPECT_EQ(s.x, std::floor(s.x));  // whole prizes
}

TEST(MetaInfoTables, StageAndReviewLists) {
  EXPECT_EQ(MetaInfo::StageRewardPointList, (std::vector<int32_t>{8, 16, 24, 4}));
  // Review prompts on stages 5 and 10 (star-list indexes 4 and 9).
  EXPECT_EQ(MetaInfo::ReviewStageList, (std::vector<int32_t>{4, 9}));
  EXPECT_EQ(MetaInfo::adsFullAddPointList, (std::vector<int32_t>{180, 360, 360}));
  EXPECT_EQ(MetaInfo::ItemPriceList[0], 200);
  EXPECT_EQ(MetaInfo::InAppGoldList.back(), 15000);
}

TEST(MetaInfoTables, FakeOpponentNamesKeepTheirDuplicates) {
  const auto& names = MetaInfo::multiFakeName;
  // The two names counted twice explain the whole gap between 60 entries and 58 distinct ones, so
  // no other name repeats. Removing the second copies would move the index of the names after
  // them.
  EXPECT_EQ(std::count(names.begin(), names.end(), "Aiden"), 2);
  EXPECT_EQ(std::count(names.begin(), names.end(), "Caden"), 2);
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 58u);
  EXPECT_EQ(names.front(), "Sophia");
  EXPECT_EQ(names.back(), "Gavin");
  EXPECT_EQ(MetaInfo::multiFakeNation, (std::vector<std::string>{"us", "gb", "cc", "ca"}));
}

TEST(MetaInfoTables, RotateNationsAreSortedIsoCodes) {
  const auto& codes = MetaInfo::multiRotateNation;
  // Order comes first because the next checks lean on it: adjacent_find sees a duplicate only when
  // equal codes are neighbours, and binary_search gives a reliable answer only on a sorted list.
  EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
  EXPECT_EQ(std::adjacent_find(codes.begin(), codes.end()), codes.end());
  // The casts are needed because islower is undefined for negative values, which a plain char can
  // hold for bytes beyond ASCII.
  for (const std::string& c : codes)
    EXPECT_TRUE(c.size() == 2 && std::islower(static_cast<unsigned char>(c[0])) &&
                std::islower(static_cast<unsigned char>(c[1])))
        << c;
  EXPECT_EQ(codes.front(), "ad");
  EXPECT_EQ(codes.back(), "zw");
  for (const char* c : {"ss", "sx", "cw", "bq", "gb", "us"})
    EXPECT_TRUE(std::binary_search(codes.begin(), codes.end(), c)) << c;
  // Withdrawn and user-assigned codes are not in the set.
  for (const char* c : {"an", "xk", "uk", "yu"}) EXPECT_FALSE(std::binary_search(codes.begin(), codes.end(), c)) << c;
  // The fake nations can all be shown with a flag of the rotation set.
  for (const std::string& n : MetaInfo::multiFakeNation)
    EXPECT_TRUE(std::binary_search(codes.begin(), codes.end(), n)) << n;
}

// ---------------------------------------------------------------- per-car tables

TEST(MetaInfoCarTables, AreaProbesOutlineEachCar) {
  // a and b are the distances to either side at the front and at the rear, f the distance ahead
  // and r the distance behind, all positive. The signs are added in the checks.
  struct Row {
    int car;
    float a, f, b, r;
  };
  const Row spot[] = {{0, 0.9f, 1.7f, 1.0f, 1.7f}, {3, 0.9f, 1.7f, 1.0f, 1.7f}, {4, 1.0f, 2.3f, 0.9f, 2.5f},
                      {7, 1.0f, 2.3f, 1.0f, 1.2f}, {9, 0.9f, 2.3f, 0.9f, 2.8f}, {11, 0.9f, 2.3f, 0.9f, 1.9f},
                      {15, 0.8f, 2.2f, 0.8f, 1.7f}};
  // The four probes run clockwise seen from above, starting at the front left. Car 4 gives (-1.0,
  // 0.7, 2.3), (1.0, 0.7, 2.3), (0.9, 0.7, -2.5) and (-0.9, 0.7, -2.5).
  for (const Row& s : spot) {
    const auto& p = MetaInfo::playerCarAreaList[s.car];
    EXPECT_EQ(p[0], Vec3(-s.a, 0.7f, s.f)) << "front-left of car " << s.car;
    EXPECT_EQ(p[1], Vec3(s.a, 0.7f, s.f)) << "front-right of car " << s.car;
    EXPECT_EQ(p[2], Vec3(s.b, 0.7f, -s.r)) << "rear-right of car " << s.car;
    EXPECT_EQ(p[3], Vec3(-s.b, 0.7f, -s.r)) << "rear-left of car " << s.car;
  }
  // Every row: left probes on the left, front probes ahead, all at probe height; the parking
  // test relies on this order.
  for (size_t car = 0; car < MetaInfo::playerCarAreaList.size(); ++car) {
    // This loop checks signs, the common z of each pair and the height. That left and right are
    // equally far out is checked only in the chosen rows above.
    const auto& p = MetaInfo::playerCarAreaList[car];
    EXPECT_LT(p[0].x, 0.0f) << car;
    EXPECT_GT(p[1].x, 0.0f) << car;
    EXPECT_GT(p[2].x, 0.0f) << car;
    EXPECT_LT(p[3].x, 0.0f) << car;
    EXPECT_GT(p[0].z, 0.0f) << car;
    EXPECT_EQ(p[0].z, p[1].z) << car;
    EXPECT_LT(p[2].z, 0.0f) << car;
    EXPECT_EQ(p[2].z, p[3].z) << car;
    for (const Vec3& v : p) EXPECT_EQ(v.y, 0.7f) << car;
  }
}

TEST(MetaInfoCarTables, CameraColumns) {
  // d is how far back the mirror camera sits and t its tilt; h and z are the height and the
  // forward offset of the driver's eye, and p is the tilt of that view.
  struct Row {
    int car;
    float d, t, h, z, p;
  };
  const Row rows[] = {{0, 2.0f, 15, 1.5f, -0.5f, 15},  {4, 3.1f, 20, 2.0f, -0.5f, 15},  {5, 3.2f, 20, 1.5f, -0.5f, 15},
                      {6, 3.0f, 20, 1.5f, 1.0f, 15},   {7, 3.0f, 25, 1.5f, 1.0f, 15},   {8, 3.0f, 25, 1.7f, 0.0f, 15},
                      {9, 3.8f, 25, 1.6f, 0.0f, 15},   {10, 2.7f, 25, 1.6f, -0.2f, 22}, {11, 2.7f, 25, 1.6f, -0.2f, 22},
                      {12, 2.0f, 25, 1.5f, -0.5f, 15}, {13, 2.7f, 20, 1.5f, -0.5f, 15}, {14, 2.0f, 25, 1.5f, -0.5f, 15},
                      {15, 2.7f, 20, 1.5f, -0.5f, 15}};
  // Each camera takes two entries, the position at an even index and the rotation in degrees right
  // after it. Car 6 gives (0, 1, -3) with (20, 180, 0) for the back mirror and (0, 1.5, 1) with
  // (15, 0, 0) for the eye.
  for (const Row& r : rows) {
    const auto& c = MetaInfo::playerCarCameraList[r.car];
    EXPECT_EQ(c[4], Vec3(0.0f, 1.0f, -r.d)) << "back mirror of car " << r.car;
    EXPECT_EQ(c[5], Vec3(r.t, 180.0f, 0.0f)) << r.car;
    EXPECT_EQ(c[6], Vec3(0.0f, r.h, r.z)) << "driver's eye of car " << r.car;
    EXPECT_EQ(c[7], Vec3(r.p, 0.0f, 0.0f)) << r.car;
  }
  // Side mirrors sit at the same place on every car and look backwards.
  for (size_t car = 0; car < MetaInfo::playerCarCameraList.size(); ++car) {
    const auto& c = MetaInfo::playerCarCameraList[car];
    EXPECT_EQ(c[0], Vec3(-1.0f, 1.2f, -0.5f)) << car;
    EXPECT_EQ(c[2], Vec3(1.0f, 1.2f, -0.5f)) << car;
    // The 180 about the y axis is what turns a mirror camera backwards; the 10 tilts it. The right
    // mirror has to share the left one's rotation, and the back mirror the same half turn.
    EXPECT_EQ(c[1], Vec3(10.0f, 180.0f, 0.0f)) << car;
    EXPECT_EQ(c[3], c[1]) << car;
    EXPECT_EQ(c[5].y, 180.0f) << car;
  }
  // Car 1 has no row of its own above, so it is compared whole with car 0, whose values are pinned
  // there.
  EXPECT_EQ(MetaInfo::playerCarCameraList[1], MetaInfo::playerCarCameraList[0]);
}

// ---------------------------------------------------------------- reading by name

TEST(MetaInfoByName, FieldsMatchTheMembers) {
  const engine::Json& all = MetaInfo::Fields();
  ASSERT_TRUE(all.is_object());
  // This fails if the Json type sorts its keys: upper-case letters come before lower-case ones, so
  // RewardItemList would then stand ahead of debugFrame.
  EXPECT_EQ(all.begin().key(), "debugFrame");  // declaration order
  // Stepping back from the end gives the last field; the object must not be empty for that.
  EXPECT_EQ((--all.end()).key(), "playerCarCameraList");
  // A field added to or taken from the named view has to change this number too.
  EXPECT_EQ(all.size(), 47u);

  const engine::Json* stageCount = MetaInfo::Field("stageCount");
  // Fatal, because the pointer is dereferenced on the next line.
  ASSERT_NE(stageCount, nullptr);
  EXPECT_EQ(stageCount->get<int32_t>(), MetaInfo::stageCount);
  const engine::Json* time = MetaInfo::Field("challengeTime");
  ASSERT_NE(time, nullptr);
  EXPECT_EQ(time->get<float>(), 60.9f);
  EXPECT_EQ(MetaInfo::Field("multiGhostIndex")->get<int32_t>(), -1);
  EXPECT_EQ(MetaInfo::Field("playerCarList")->at(13).get<std::string>(), "Car_Compact3");
  // A vector is kept as an array of its numbers, so this is car 7, third probe, rear right: (1.0,
  // 0.7, -1.2).
  const engine::Json& probe = MetaInfo::Field("playerCarAreaList")->at(7).at(2);
  EXPECT_EQ(Vec3(probe[0].get<float>(), probe[1].get<float>(), probe[2].get<float>()),
            MetaInfo::playerCarAreaList[7][2]);
  // The second number of a pair is its y, here the 80 of the last reward step.
  EXPECT_EQ(MetaInfo::Field("RewardItemList")->at(8).at(1).get<float>(), 80.0f);

  // An unknown name gives a null pointer and is not an error, so callers have to test the result
  // before using it.
  EXPECT_EQ(MetaInfo::Field("nosuchfield"), nullptr);
  EXPECT_EQ(MetaInfo::Field("StageCount"), nullptr);  // names are case-sensitive
  EXPECT_EQ(MetaInfo::Field(""), nullptr);
}

// ---------------------------------------------------------------- enumerations

TEST(SharedEnums, ValuesAndNamesRoundTrip) {
  // The values pinned here include the last ones of several enumerations, such as 9 of ten actions
  // and 19 of twenty achievements. An enumerator slipped in before them moves them and fails here.
  EXPECT_EQ(GM_STAGE, 0);
  EXPECT_EQ(GM_MULTI, 2);
  EXPECT_EQ(GA_GAMECLEAR, 2);
  EXPECT_EQ(GA_ENEMYDISCONNECT, 9);
  EXPECT_EQ(GP_PLAYING, 2);
  EXPECT_EQ(static_cast<int>(Consts::LANGUAGE::IN), 9);
  EXPECT_EQ(static_cast<int>(Consts::LANGUAGE::HI), 15);
  EXPECT_EQ(static_cast<int>(Consts::LEADERBOARD::CHALLENGE), 2);
  EXPECT_EQ(static_cast<int>(Consts::ACHIEVEMENT::MULTI1), 9);
  EXPECT_EQ(static_cast<int>(Consts::ACHIEVEMENT::CHAL5000), 19);

  EXPECT_EQ(EnumCount<GameAction>(), 10u);
  // Ties the enumeration to the list that is read by its value, so a language added to only one of
  // them is noticed.
  EXPECT_EQ(EnumCount<Consts::LANGUAGE>(), MetaInfo::languageStrList.size());
  EXPECT_EQ(EnumCount<Consts::ACHIEVEMENT>(), 20u);

  EXPECT_STREQ(ToString(GM_CHALLENGE), "GM_CHALLENGE");
  EXPECT_STREQ(ToString(GA_SELFDISCONNECT), "GA_SELFDISCONNECT");
  EXPECT_STREQ(ToString(GP_GAMEEND), "GP_GAMEEND");
  EXPECT_STREQ(ToString(Consts::LANGUAGE::ZH_TW), "ZH_TW");
  EXPECT_STREQ(ToString(Consts::ACHIEVEMENT::STAGE600), "STAGE600");

  // Every enumerator's name parses back to it, for each enumeration.
  auto roundTrip = [](auto tag) {
    using E = decltype(tag);
    // Counting from 0 works only while the enumerators have no gaps: the ten GameAction values
    // must be exactly 0 to 9. The argument passed in serves for its type alone.
    for (size_t i = 0; i < EnumCount<E>(); ++i) {
      const E v = static_cast<E>(i);
      EXPECT_EQ(EnumFromName<E>(EnumName(v)), v) << EnumName(v);
      EXPECT_EQ(EnumFromValue<E>(static_cast<int64_t>(i)), v);
    }
  };
  roundTrip(GameMode{});
  roundTrip(GameAction{});
  roundTrip(GamePhase{});
  roundTrip(Consts::LANGUAGE{});
  roundTrip(Consts::LEADERBOARD{});
  roundTrip(Consts::ACHIEVEMENT{});
}

TEST(SharedEnums, NumbersAndNamesFromOutside) {
  // -1 is the "all" sentinel: a valid argument, but not an enumerator with a name.
  EXPECT_EQ(static_cast<int>(Consts::LEADERBOARD_ALL), -1);
  EXPECT_EQ(static_cast<int>(Consts::ACHIEVEMENT_ALL), -1);
  // Converting an enumeration back to a number works for the sentinel, but looking up its name
  // gives empty text, not a null pointer.
  EXPECT_FALSE(IsDefined(Consts::LEADERBOARD_ALL));
  EXPECT_STREQ(ToString(Consts::ACHIEVEMENT_ALL), "");

  // One past the last GameMode, as GM_MULTI is 2. The next line tries the other side of the range.
  EXPECT_EQ(EnumFromValue<GameMode>(3), std::nullopt);
  EXPECT_EQ(EnumFromValue<GameMode>(-1), std::nullopt);
  EXPECT_EQ(EnumFromValue<Consts::LANGUAGE>(16), std::nullopt);
  // The low 32 bits of this number are all zero. Narrowing it to int before the range check would
  // turn it into 0, a valid value.
  EXPECT_EQ(EnumFromValue<Consts::LANGUAGE>(int64_t{1} << 40), std::nullopt);
  EXPECT_STREQ(ToString(static_cast<GameAction>(10)), "");
  EXPECT_STREQ(ToString(static_cast<GamePhase>(-5)), "");

  // Names must match exactly: neither letter case nor a trailing blank is forgiven.
  EXPECT_EQ(EnumFromName<GameMode>("gm_stage"), std::nullopt);
  EXPECT_EQ(EnumFromName<GameMode>("GM_STAGE "), std::nullopt);
  EXPECT_EQ(EnumFromName<GameMode>(""), std::nullopt);
  // A name is looked up within the enumeration asked for, and the scoped ones carry no prefix such
  // as GM_.
  EXPECT_EQ(EnumFromName<Consts::LEADERBOARD>("MULTI"), Consts::LEADERBOARD::MULTI);
}

TEST(LanguageTags, TagsFollowLanguageOrder) {
  using Consts::LANGUAGE;
  struct Case {
    LANGUAGE language;
    const char* tag;
  };
  // The tag cannot be worked out from the enumerator's name: IN has "id", PT has "pt-br" and ZH_CH
  // has "zh_hans".
  const Case cases[] = {
      {LANGUAGE::KO, "ko"},         {LANGUAGE::EN, "en"}, {LANGUAGE::JA, "ja"},    {LANGUAGE::ZH_CH, "zh_hans"},
      {LANGUAGE::ZH_TW, "zh_hant"}, {LANGUAGE::DE, "de"}, {LANGUAGE::IT, "it"},    {LANGUAGE::ES, "es"},
      {LANGUAGE::FR, "fr"},         {LANGUAGE::IN, "id"}, {LANGUAGE::PT, "pt-br"}, {LANGUAGE::VI, "vi"},
      {LANGUAGE::TR, "tr"},         {LANGUAGE::TH, "th"}, {LANGUAGE::RU, "ru"},    {LANGUAGE::HI, "hi"}};
  // A language added without a row here stops the test, so none goes unchecked.
  ASSERT_EQ(std::size(cases), EnumCount<LANGUAGE>());
  for (const Case& c : cases) {
    EXPECT_EQ(Consts::LanguageTag(c.language), c.tag);
    EXPECT_EQ(Consts::LanguageFromTag(c.tag), c.language) << c.tag;
  }
  // Reading a tag ignores letter case, though the tags written out are all lower case.
  EXPECT_EQ(Consts::LanguageFromTag("PT-BR"), LANGUAGE::PT);
  EXPECT_EQ(Consts::LanguageFromTag("Zh_Hant"), LANGUAGE::ZH_TW);
  // Only whole tags count. "pt" is just the start of "pt-br", "in" is an enumerator's name and not
  // its tag, and the blank after "ko" is not trimmed.
  for (const char* bad : {"", "pt", "in", "zh", "english", "ko "})
    EXPECT_EQ(Consts::LanguageFromTag(bad), std::nullopt) << bad;
  // One past HI, which is 15, and one below the first: both give an empty tag instead of reading
  // outside the table.
  EXPECT_EQ(Consts::LanguageTag(static_cast<LANGUAGE>(16)), "");
  EXPECT_EQ(Consts::LanguageTag(static_cast<LANGUAGE>(-1)), "");
}

// ---------------------------------------------------------------- advertising constants

TEST(ConstSwitchHost, AcceptsOnlyPlainHostNames) {
  struct Case {
    const char* host;
    bool valid;
  };
  // A host is dot-separated labels of ASCII letters, digits and inner hyphens, with an optional
  // port from 1 to 65535. Empty labels are refused, also the one after a trailing dot. A scheme,
  // path, query, user part or fragment is refused because the text is put between a fixed scheme
  // and a fixed path, where such parts would change what the address means.
  const Case cases[] = {
      {"switch.example.com", true},
      {"localhost", true},
      {"localhost:8443", true},
      {"10.0.0.2:443", true},
      {"a-b.c-d.org", true},
      {"Switch.Example.COM", true},
      {"host:65535", true},
      {"", false},
      {"host:", false},
      {":443", false},
      {"host:0", false},
      {"host:65536", false},
      {"host:123456", false},
      {"host:44a", false},
      {"host:1:2", false},
      {"-host.com", false},
      {"host-.com", false},
      {"host..com", false},
      {".host.com", false},
      {"host.com.", false},
      {"https://host.com", false},
      {"host.com/evil", false},
      {"host.com?x=1", false},
      {"user@host.com", false},
      {"host.com#frag", false},
      {"ho st.com", false},
      {"host.com\n", false},
      {"h\xc3\xa9te.com", false},
      {"[::1]:443", false},
  };
  // The host is printed in quotes so that an empty one, or one with a blank or line break, can be
  // made out in a failure.
  for (const Case& c : cases) EXPECT_EQ(Const::IsValidSwitchHost(c.host), c.valid) << '"' << c.host << '"';
  // 63 characters is the longest label DNS allows; the next line tries one more.
  EXPECT_TRUE(Const::IsValidSwitchHost(std::string(63, 'a') + ".com"));
  EXPECT_FALSE(Const::IsValidSwitchHost(std::string(64, 'a') + ".com"));
  // Every label here is three characters long, so only the total length can be the reason for
  // refusing it.
  std::string longName;
  for (int i = 0; i < 64; ++i) longName += "abc.";
  longName += "com";  // 259 characters of valid labels
  EXPECT_FALSE(Const::IsValidSwitchHost(longName));
  // The shipped default must pass its own check.
  EXPECT_TRUE(Const::IsValidSwitchHost(Settings::DefaultSwitchHost));
}

TEST(ConstSwitchHost, OverrideFallsBackToTheDefaultWithALogLine) {
  const std::string def(Settings::DefaultSwitchHost);
  engine::Log::Drain();
  // A null pointer stands for a variable that is not set, the normal case, and so stays quiet. The
  // empty string at the end of this test is a variable set to nothing, which is reported.
  EXPECT_EQ(Const::ResolveSwitchHost(nullptr), def);
  EXPECT_EQ(Const::ResolveSwitchHost("switch.test.org:8443"), "switch.test.org:8443");
  EXPECT_TRUE(engine::Log::Drain().empty());  // nothing to report for unset or valid

  // With this as the host, the fixed path would end up inside the query and another page would be
  // asked for.
  EXPECT_EQ(Const::ResolveSwitchHost("evil.com/steal?x="), def);
  auto lines = engine::Log::Drain();
  ASSERT_EQ(lines.size(), 1u);
  // The one line has to name both the variable to correct and the host used in its place.
  EXPECT_TRUE(LogContains(lines, Settings::SwitchHostVariable));
  EXPECT_TRUE(LogContains(lines, def));

  // Control characters are escaped, not written raw into the log.
  EXPECT_EQ(Const::ResolveSwitchHost("bad\nhost"), def);
  lines = engine::Log::Drain();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].find('\n'), std::string::npos);
  // A line break is byte 0x0a and appears as the four characters \x0a, so a bad value cannot split
  // one log entry in two.
  EXPECT_TRUE(LogContains(lines, "bad\\x0ahost"));

  EXPECT_EQ(Const::ResolveSwitchHost(""), def);
  EXPECT_EQ(engine::Log::Drain().size(), 1u);
}

TEST(ConstSwitchHost, EnvironmentAndAddress) {
  const char* saved = std::getenv(Settings::SwitchHostVariable);
  // Copied at once, because the setenv calls below may invalidate the text that getenv points to.
  // The pointer itself is only tested for null afterwards.
  const std::string savedValue = saved ? saved : "";

  ::setenv(Settings::SwitchHostVariable, "switch.test.org", 1);
  // The variable is read at each call: the three calls in this test give different answers as it
  // changes.
  EXPECT_EQ(Const::SwitchHostFromEnvironment(), "switch.test.org");
  ::setenv(Settings::SwitchHostVariable, "http://x", 1);
  EXPECT_EQ(Const::SwitchHostFromEnvironment(), std::string(Settings::DefaultSwitchHost));
  ::unsetenv(Settings::SwitchHostVariable);
  EXPECT_EQ(Const::SwitchHostFromEnvironment(), std::string(Settings::DefaultSwitchHost));
  // If it was not set before, the unsetenv above has already brought back the old state. Without
  // this, later tests in the process would see a changed environment.
  if (saved) ::setenv(Settings::SwitchHostVariable, savedValue.c_str(), 1);
  // Takes out the line logged for the refused value.
  engine::Log::Drain();

  EXPECT_EQ(Const::BuildServerUrl("switch.test.org:8443"), "https://switch.test.org:8443/s/SwitchingState.aspx");
  // Whatever host was configured for this process, the address is https + a valid host + path.
  const std::string& url = Const::SERVER_URL();
  const std::string scheme = "https://";
  ASSERT_EQ(url.rfind(scheme, 0), 0u);
  // Makes sure at least one character is left for the host, and keeps the unsigned subtractions
  // below from wrapping round.
  ASSERT_GT(url.size(), scheme.size() + Const::SERVER_PATH.size());
  EXPECT_EQ(url.substr(url.size() - Const::SERVER_PATH.size()), Const::SERVER_PATH);
  // What remains after cutting the eight characters of the scheme and the path from the end is the
  // host, which has to pass the same check as any override.
  EXPECT_TRUE(Const::IsValidSwitchHost(
      std::string_view(url).substr(scheme.size(), url.size() - scheme.size() - Const::SERVER_PATH.size())));
  // Comparing addresses shows that both calls return the same stored string, so a later change of
  // the variable does not reach it.
  EXPECT_EQ(&Const::SERVER_URL(), &url);  // resolved once
}

TEST(ConstCommands, CodesAndIdentifiers) {
  // The host answers with these codes; a shift of one would run callbacks on the wrong event.
  EXPECT_EQ(Const::NATIVE_CMD_INIT_AD, 2);
  EXPECT_EQ(Const::CMD_SHOW_VIEDO, 6);
  EXPECT_EQ(Const::CMD_SHOW_INTERSTITIAL, 7);
  EXPECT_EQ(Const::CMD_CLOSE_VIEDO, 8);
  EXPECT_EQ(Const::CMD_CLOSE_INTERSTITIAL, 9);
  EXPECT_EQ(Const::CMD_HIDE_BANNER, 11);
  // The flag values are text, not numbers, so they have to be compared as strings.
  EXPECT_EQ(Const::FLAG, "flag");
  EXPECT_EQ(Const::FLAG_TRUE, "1");
  EXPECT_EQ(Const::FLAG_FALSE, "0");
  EXPECT_EQ(Const::GAME_ID, 1047);
  EXPECT_EQ(Const::PLAT_ID, 1117);
  EXPECT_EQ(Const::VERSION_CODE, 1100);
}
