/*
 * Defines the tables that MetaInfo declares and offers them in two forms: typed lists read in
 * place, and one JSON object looked up by field name. Small helpers expand short per-car numbers
 * into probe points and camera poses while the program starts. The JSON object is built from the
 * finished tables on first use and then kept, so a first lookup must come after static
 * initialisation. The language functions translate between LANGUAGE values and tags purely by
 * position in languageStrList.
 */
#include "game/data/MetaInfo.h"

#include <cstddef>

#include "engine/Fields.h"

namespace Consts {

namespace {

using engine::Vec3;

// Four probes at height 0.7 outlining a car: half-width a and reach f at the front, half-width b
// and reach r at the rear.
std::array<Vec3, 4> Area(float a, float f, float b, float r) {
  // The rear reach r is given as a positive length and negated here, because z points forward.
  // Area(1.0f, 2.3f, 0.9f, 2.5f) gives front corners at x -1.0 and 1.0 with z 2.3, then rear
  // corners at x 0.9 and -0.9 with z -2.5. The order walks round the outline, so neighbouring
  // entries share an edge.
  return {Vec3(-a, 0.7f, f), Vec3(a, 0.7f, f), Vec3(b, 0.7f, -r), Vec3(-b, 0.7f, -r)};
}

// The side mirrors are the same on every car; the back mirror sits d behind the car pitched t
// down, the driver's eye at height h and depth z pitched p down.
std::array<Vec3, 8> Cameras(float d, float t, float h, float z, float p) {
  // Positions and angles alternate, so view k has its position in cell 2k and its angles in cell
  // 2k + 1. A yaw of 180 turns the three mirror views to face backwards. The distance d is
  // positive and negated here, while z is used with its own sign: -0.5 puts the eye behind the
  // car's origin, 1.0 ahead of it.
  return {Vec3(-1.0f, 1.2f, -0.5f), Vec3(10.0f, 180.0f, 0.0f),  // left mirror
          Vec3(1.0f, 1.2f, -0.5f),  Vec3(10.0f, 180.0f, 0.0f),  // right mirror
          Vec3(0.0f, 1.0f, -d),     Vec3(t, 180.0f, 0.0f),      // back mirror
          Vec3(0.0f, h, z),         Vec3(p, 0.0f, 0.0f)};       // driver's eye
}

// The row width N is a template parameter so that the 4-cell probe table and the 8-cell camera
// table share this code. The result nests as rows, then cells, then vector components.
template <std::size_t N>
engine::Json TableJson(const std::vector<std::array<Vec3, N>>& rows) {
  engine::Json table = engine::Json::array();
  for (const auto& row : rows) {
    engine::Json cells = engine::Json::array();
    for (const Vec3& v : row) cells.push_back(engine::ToJsonValue(v));
    table.push_back(std::move(cells));
  }
  return table;
}

// The keys are written by hand and must match the field names letter for letter, odd spellings
// included, since Field compares them exactly. A field added to MetaInfo without a line here stays
// readable from C++, but a lookup by name answers nullptr.
engine::Json BuildFields() {
  using engine::ToJsonValue;
  using M = MetaInfo;
  engine::Json j = engine::Json::object();
  j["debugFrame"] = ToJsonValue(M::debugFrame);
  j["debugRecord"] = ToJsonValue(M::debugRecord);
  j["debugStageOpen"] = ToJsonValue(M::debugStageOpen);
  j["stageCount"] = ToJsonValue(M::stageCount);
  j["scrollItemCount"] = ToJsonValue(M::scrollItemCount);
  j["toZeroHandleValue"] = ToJsonValue(M::toZeroHandleValue);
  j["stageCrashCountMax"] = ToJsonValue(M::stageCrashCountMax);
  j["stageCoin"] = ToJsonValue(M::stageCoin);
  j["itemTimer"] = ToJsonValue(M::itemTimer);
  j["itemBlickTimer"] = ToJsonValue(M::itemBlickTimer);
  j["crashImmunDistance"] = ToJsonValue(M::crashImmunDistance);
  j["patrolCarDelay"] = ToJsonValue(M::patrolCarDelay);
  j["startGear"] = ToJsonValue(M::startGear);
  j["tutorialStage"] = ToJsonValue(M::tutorialStage);
  j["challengeCrashCountMax"] = ToJsonValue(M::challengeCrashCountMax);
  j["challengeTime"] = ToJsonValue(M::challengeTime);
  j["challengeCarCount"] = ToJsonValue(M::challengeCarCount);
  j["challengeReward"] = ToJsonValue(M::challengeReward);
  j["multiStageCount"] = ToJsonValue(M::multiStageCount);
  j["multiWaitTime"] = ToJsonValue(M::multiWaitTime);
  j["multiStartTime"] = ToJsonValue(M::multiStartTime);
  j["multiCrashCountMax"] = ToJsonValue(M::multiCrashCountMax);
  j["multiGameTime"] = ToJsonValue(M::multiGameTime);
  j["multiReward"] = ToJsonValue(M::multiReward);
  j["multiGhostIndex"] = ToJsonValue(M::multiGhostIndex);
  j["adsFullShowPoint"] = ToJsonValue(M::adsFullShowPoint);
  j["adsFullSceneChangeDelayTime"] = ToJsonValue(M::adsFullSceneChangeDelayTime);
  j["adsVideoGold"] = ToJsonValue(M::adsVideoGold);
  j["TimeRewardGold"] = ToJsonValue(M::TimeRewardGold);
  j["timeRewarDealyTime"] = ToJsonValue(M::timeRewarDealyTime);
  j["multiFakeNumber"] = ToJsonValue(M::multiFakeNumber);
  j["adsFullAddPointList"] = ToJsonValue(M::adsFullAddPointList);
  j["InAppGoldList"] = ToJsonValue(M::InAppGoldList);
  j["ItemPriceList"] = ToJsonValue(M::ItemPriceList);
  j["ContinueGoldList"] = ToJsonValue(M::ContinueGoldList);
  j["ReviewStageList"] = ToJsonValue(M::ReviewStageList);
  j["StageRewardPointList"] = ToJsonValue(M::StageRewardPointList);
  j["playerCarPriceList"] = ToJsonValue(M::playerCarPriceList);
  j["RewardItemList"] = ToJsonValue(M::RewardItemList);
  j["multiFakeName"] = ToJsonValue(M::multiFakeName);
  j["multiFakeNation"] = ToJsonValue(M::multiFakeNation);
  j["multiRotateNation"] = ToJsonValue(M::multiRotateNation);
  j["languageStrList"] = ToJsonValue(M::languageStrList);
  j["objCarList"] = ToJsonValue(M::objCarList);
  j["playerCarList"] = ToJsonValue(M::playerCarList);
  // The two per-car tables have fixed-size arrays as rows and go through TableJson instead of a
  // direct ToJsonValue call.
  j["playerCarAreaList"] = TableJson(M::playerCarAreaList);
  j["playerCarCameraList"] = TableJson(M::playerCarCameraList);
  return j;
}

// Only the bytes A to Z change, whatever the locale; digits, '-', '_' and non-ASCII bytes pass
// through as they are.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  // The length test keeps b[i] in range in the loop below and stops a prefix from matching: "pt"
  // is not equal to "pt-br".
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

}  // namespace

const std::vector<std::int32_t> MetaInfo::adsFullAddPointList{180, 360, 360};
// Six entries, as many as the default InAppPriceList in MainManager holds.
const std::vector<std::int32_t> MetaInfo::InAppGoldList{300, 500, 1100, 3600, 6500, 15000};
const std::vector<std::int32_t> MetaInfo::ItemPriceList{200};
// Entry n is 200 + 100 * n, from 200 at index 0 to 1100 at index 9.
const std::vector<std::int32_t> MetaInfo::ContinueGoldList{200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100};
const std::vector<std::int32_t> MetaInfo::ReviewStageList{4, 9};
const std::vector<std::int32_t> MetaInfo::StageRewardPointList{8, 16, 24, 4};
// Sixteen prices by car index, parallel to playerCarList, playerCarAreaList and
// playerCarCameraList. A new car needs an entry at the same position in all four. Index 10, for
// example, is Car_Hybrid1 at 2000, and the car at index 0 costs nothing.
const std::vector<std::int32_t> MetaInfo::playerCarPriceList{0,    1000, 1000, 1000, 1000, 1500, 1500, 1500,
                                                             1500, 1500, 2000, 2000, 3500, 3500, 3500, 3500};

// One cycle is 680 points.
const std::vector<engine::Vec2> MetaInfo::RewardItemList{{10.0f, 60.0f},  {10.0f, 60.0f},  {15.0f, 80.0f},
                                                         {20.0f, 100.0f}, {1.0f, 60.0f},   {10.0f, 60.0f},
                                                         {15.0f, 80.0f},  {20.0f, 100.0f}, {2.0f, 80.0f}};

// Aiden and Caden are the repeated names, each filling two of the sixty entries.
const std::vector<std::string> MetaInfo::multiFakeName{
    "Sophia", "Aiden",  "Emma",   "Aiden",  "Olivia", "Liam",   "Ava",    "Lucas",  "Mia",    "Noah",
    "Zoe",    "Mason",  "Lily",   "Ethan",  "Emily",  "Caden",  "Chloe",  "Caden",  "Logan",  "Avery",
    "Jack",   "Layla",  "Luke",   "Harper", "James",  "Ella",   "Jayce",  "Amelia", "Caleb",  "Riley",
    "Aria",   "Carter", "Hailey", "Ryan",   "Hannah", "Oliver", "Evelyn", "Daniel", "Adalyn", "Henry",
    "Ellie",  "Owen",   "Nora",   "Dylan",  "Grace",  "Isaac",  "Anna",   "Wyatt",  "Sarah",  "Andrew",
    "Leah",   "Josha",  "Kylie",  "Eli",    "Mila",   "Claire", "David",  "Samuel", "Evan",   "Gavin"};

const std::vector<std::string> MetaInfo::multiFakeNation{"us", "gb", "cc", "ca"};

const std::vector<std::string> MetaInfo::multiRotateNation{
    "ad", "ae", "af", "ag", "ai", "al", "am", "ao", "aq", "ar", "as", "at", "au", "aw", "ax", "az", "ba", "bb",
    "bd", "be", "bf", "bg", "bh", "bi", "bj", "bl", "bm", "bn", "bo", "bq", "br", "bs", "bt", "bv", "bw", "by",
    "bz", "ca", "cc", "cd", "cf", "cg", "ch", "ci", "ck", "cl", "cm", "cn", "co", "cr", "cu", "cv", "cw", "cx",
    "cy", "cz", "de", "dj", "dk", "dm", "do", "dz", "ec", "ee", "eg", "eh", "er", "es", "et", "fi", "fj", "fk",
    "fm", "fo", "fr", "ga", "gb", "gd", "ge", "gf", "gg", "gh", "gi", "gl", "gm", "gn", "gp", "gq", "gr", "gs",
    "gt", "gu", "gw", "gy", "hk", "hm", "hn", "hr", "ht", "hu", "id", "ie", "il", "im", "in", "io", "iq", "ir",
    "is", "it", "je", "jm", "jo", "jp", "ke", "kg", "kh", "ki", "km", "kn", "kp", "kr", "kw", "ky", "kz", "la",
    "lb", "lc", "li", "lk", "lr", "ls", "lt", "lu", "lv", "ly", "ma", "mc", "md", "me", "mf", "mg", "mh", "mk",
    "ml", "mm", "mn", "mo", "mp", "mq", "mr", "ms", "mt", "mu", "mv", "mw", "mx", "my", "mz", "na", "nc", "ne",
    "nf", "ng", "ni", "nl", "no", "np", "nr", "nu", "nz", "om", "pa", "pe", "pf", "pg", "ph", "pk", "pl", "pm",
    "pn", "pr", "ps", "pt", "pw", "py", "qa", "re", "ro", "rs", "ru", "rw", "sa", "sb", "sc", "sd", "se", "sg",
    "sh", "si", "sj", "sk", "sl", "sm", "sn", "so", "sr", "ss", "st", "sv", "sx", "sy", "sz", "tc", "td", "tf",
    "tg", "th", "tj", "tk", "tl", "tm", "tn", "to", "tr", "tt", "tv", "tw", "tz", "ua", "ug", "um", "us", "uy",
    "uz", "va", "vc", "ve", "vg", "vi", "vn", "vu", "wf", "ws", "ye", "yt", "za", "zm", "zw"};

// Position is meaning here: index 3 is zh_hans and index 10 is pt-br. Inserting or reordering tags
// without the same change in LANGUAGE would shift both lookups at the end of the file.
const std::vector<std::string> MetaInfo::languageStrList{"ko", "en", "ja",    "zh_hans", "zh_hant", "de", "it", "es",
                                                         "fr", "id", "pt-br", "vi",      "tr",      "th", "ru", "hi"};

// These indexes are not player car indexes. Car_Compact1 is entry 0 here but 12 in playerCarList,
// which also leaves out Car_Compact2 and Car_Compact5.
const std::vector<std::string> MetaInfo::objCarList{
    "Car_Compact1", "Car_Compact2", "Car_Compact3", "Car_Compact4", "Car_Compact5", "Car_Compact6",
    "Car_Hybrid1",  "Car_Hybrid2",  "Car_Pickup1",  "Car_Pickup2",  "Car_Pickup3",  "Car_Sedan1",
    "Car_Sedan2",   "Car_Sedan3",   "Car_Sedan4",   "Car_SUV1",     "Car_Taxi1",    "Car_Van1"};

// The player's record holds a carIndex, so changing this order would turn a car already chosen
// into a different one.
const std::vector<std::string> MetaInfo::playerCarList{"Car_Sedan1",   "Car_Sedan2",   "Car_Sedan3",   "Car_Sedan4",
                                                       "Car_SUV1",     "Car_Taxi1",    "Car_Van1",     "Car_Pickup1",
                                                       "Car_Pickup2",  "Car_Pickup3",  "Car_Hybrid1",  "Car_Hybrid2",
                                                       "Car_Compact1", "Car_Compact3", "Car_Compact4", "Car_Compact6"};

const std::vector<std::array<engine::Vec3, 4>> MetaInfo::playerCarAreaList{
    Area(0.9f, 1.7f, 1.0f, 1.7f),  // 0 Car_Sedan1
    Area(0.9f, 1.7f, 1.0f, 1.7f),  // 1 Car_Sedan2
    Area(0.9f, 1.7f, 1.0f, 1.7f),  // 2 Car_Sedan3
    Area(0.9f, 1.7f, 1.0f, 1.7f),  // 3 Car_Sedan4
    Area(1.0f, 2.3f, 0.9f, 2.5f),  // 4 Car_SUV1
    Area(0.8f, 2.5f, 0.8f, 2.5f),  // 5 Car_Taxi1
    Area(0.9f, 2.8f, 0.9f, 2.1f),  // 6 Car_Van1
    Area(1.0f, 2.3f, 1.0f, 1.2f),  // 7 Car_Pickup1
    Area(1.0f, 2.3f, 0.9f, 2.1f),  // 8 Car_Pickup2
    Area(0.9f, 2.3f, 0.9f, 2.8f),  // 9 Car_Pickup3
    Area(0.9f, 2.3f, 0.9f, 1.9f),  // 10 Car_Hybrid1
    Area(0.9f, 2.3f, 0.9f, 1.9f),  // 11 Car_Hybrid2
    Area(0.8f, 2.2f, 0.8f, 1.7f),  // 12 Car_Compact1
    Area(0.8f, 2.2f, 0.8f, 1.7f),  // 13 Car_Compact3
    Area(0.8f, 2.2f, 0.8f, 1.7f),  // 14 Car_Compact4
    Area(0.8f, 2.2f, 0.8f, 1.7f),  // 15 Car_Compact6
};

// In every row the back mirror distance is larger than the rear reach of the same car in
// playerCarAreaList, such as 3.1 against 2.5 in row 4, which places that view behind the rear
// probes. Rows are tuned separately from the probes: cars 12 and 13 have equal outlines but
// different mirror settings.
const std::vector<std::array<engine::Vec3, 8>> MetaInfo::playerCarCameraList{
    Cameras(2.0f, 15.0f, 1.5f, -0.5f, 15.0f),  // 0
    Cameras(2.0f, 15.0f, 1.5f, -0.5f, 15.0f),  // 1
    Cameras(2.0f, 15.0f, 1.5f, -0.5f, 15.0f),  // 2
    Cameras(2.0f, 15.0f, 1.5f, -0.5f, 15.0f),  // 3
    Cameras(3.1f, 20.0f, 2.0f, -0.5f, 15.0f),  // 4
    Cameras(3.2f, 20.0f, 1.5f, -0.5f, 15.0f),  // 5
    Cameras(3.0f, 20.0f, 1.5f, 1.0f, 15.0f),   // 6
    Cameras(3.0f, 25.0f, 1.5f, 1.0f, 15.0f),   // 7
    Cameras(3.0f, 25.0f, 1.7f, 0.0f, 15.0f),   // 8
    Cameras(3.8f, 25.0f, 1.6f, 0.0f, 15.0f),   // 9
    Cameras(2.7f, 25.0f, 1.6f, -0.2f, 22.0f),  // 10
    Cameras(2.7f, 25.0f, 1.6f, -0.2f, 22.0f),  // 11
    Cameras(2.0f, 25.0f, 1.5f, -0.5f, 15.0f),  // 12
    Cameras(2.7f, 20.0f, 1.5f, -0.5f, 15.0f),  // 13
    Cameras(2.0f, 25.0f, 1.5f, -0.5f, 15.0f),  // 14
    Cameras(2.7f, 20.0f, 1.5f, -0.5f, 15.0f),  // 15
};

const engine::Json& MetaInfo::Fields() {
  // A function-local static is built once, on the first call, even when several threads arrive
  // together. Building it on demand rather than at start-up lets the lists it reads be constructed
  // first.
  static const engine::Json fields = BuildFields();
  return fields;
}

const engine::Json* MetaInfo::Field(std::string_view name) {
  const engine::Json& fields = Fields();
  // Walks the keys one by one, comparing with exact case. The pointer returned leads into the
  // static object, so it stays valid while the program runs and the caller must not delete it.
  for (auto it = fields.begin(); it != fields.end(); ++it)
    if (it.key() == name) return &it.value();
  return nullptr;
}

std::string_view LanguageTag(LANGUAGE language) {
  const auto i = static_cast<std::int64_t>(language);
  // Widening to a signed 64-bit number lets one test catch negative and too large values: 15 gives
  // "hi", 16 gives an empty view. That empty view has a null data pointer, so check empty() before
  // handing data() to a C string function.
  if (i < 0 || i >= static_cast<std::int64_t>(MetaInfo::languageStrList.size())) return {};
  return MetaInfo::languageStrList[static_cast<std::size_t>(i)];
}

std::optional<LANGUAGE> LanguageFromTag(std::string_view tag) {
  // The matching index is cast straight back to LANGUAGE, so "ZH_HANT" gives the value 4. Only
  // case is forgiven: "zh-hant" with a hyphen, a regional tag such as "en-US" and an empty tag all
  // end in nullopt, with no fallback to a default language.
  for (std::size_t i = 0; i < MetaInfo::languageStrList.size(); ++i)
    if (EqualsIgnoringCase(tag, MetaInfo::languageStrList[i])) return static_cast<LANGUAGE>(i);
  return std::nullopt;
}

}  // namespace Consts
