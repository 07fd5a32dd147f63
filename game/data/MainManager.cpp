/*
 * Keeps the player's progress and settings in memory and applies the rules of stages, gold, items,
 * cars, rewards and adverts to them. Initialize loads both records through FileManager; after
 * that, operations check their input, change _userInfo or _hardWareInfo, and save the whole
 * record. The small adders for gold, items and reward score change memory only, so that a caller
 * can combine several steps into one save. Sound, clock and random draws pass through replaceable
 * hooks. The console commands at the end call the same public methods by name.
 */
#include "game/data/MainManager.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <random>

#include "engine/Console.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/Startup.h"
#include "engine/Storage.h"
#include "engine/platform/Screen.h"
#include "game/bridge/AdsManagerInfo.h"
#include "game/data/FileManager.h"
#include "game/data/MetaInfo.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(MainManager);

using Consts::MetaInfo;

namespace {

// Saturates instead of wrapping. Callers do their sums in 64 bits and pass the result here, so
// 2147483647 + 1 stays at 2147483647.
std::int32_t ClampToInt32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// Points needed to go once through all reward steps. AddRewardPresentScore divides by this, so the
// table must add up to more than zero.
std::int32_t RewardCycle() {
  std::int32_t sum = 0;
  for (const auto& step : MetaInfo::RewardItemList) sum += static_cast<std::int32_t>(step.y);
  return sum;
}

// Stage numbers start at 1, unlike car, item and coin indices, which start at 0. Lists kept per
// stage are therefore read at stageNumber - 1.
bool ValidStage(std::int32_t stageNumber) { return stageNumber >= 1 && stageNumber <= MetaInfo::stageCount; }

bool ValidCar(std::int32_t carIndex) {
  return carIndex >= 0 && static_cast<size_t>(carIndex) < MetaInfo::playerCarList.size();
}

bool ValidItem(std::int32_t index) {
  return index >= 0 && static_cast<size_t>(index) < MetaInfo::ItemPriceList.size();
}

// Only ever grows the list, so existing entries are kept. A zero or negative length changes
// nothing.
void EnsureLength(std::vector<std::int32_t>& list, std::int32_t length, std::int32_t fill) {
  if (static_cast<std::int64_t>(list.size()) < length) list.resize(static_cast<size_t>(length), fill);
}

}  // namespace

// ---------------------------------------------------------------- start-up and records

void MainManager::Initialize() {
  language = Consts::LANGUAGE::ZH_CH;
  InitUUIDFromFile();
  InitUserInfo();
  InitHardInfo();
  // Asked only after the reads above, since they are what finds a file unreadable.
  for (const auto& path : FileManager::Instance()->HeldBack())
    Debug::Log("MainManager: " + path + " could not be read; it is kept as it is and this run does not save over it");
  // The volumes come from the settings record, so InitHardInfo must have run. A hook that is not
  // set is skipped.
  if (audioHooks.setVolumeBgm) audioHooks.setVolumeBgm(_hardWareInfo.sound_bgm ? 1.0f : 0.0f);
  if (audioHooks.setVolumeSfx) audioHooks.setVolumeSfx(_hardWareInfo.sound_eff ? 1.0f : 0.0f);
  const engine::Vec4 safe = engine::Screen::safeArea();
  char rect[128];
  std::snprintf(rect, sizeof rect, "(x:%.2f, y:%.2f, width:%.2f, height:%.2f)", safe.x, safe.y, safe.z, safe.w);
  Debug::Log(std::string("ScreenInit : ") + rect);
  // The 1280 x 720 full-screen request is a phone's; on the desktop the window keeps the size
  // and mode the player left it in (F11 switches). The screen must not sleep mid-stage.
  engine::Screen::SetNeverSleep(true);
  // The frame-rate overlay of the developer switch starts with the other start-up hooks.
  engine::Screen::targetFrameRate = 60;
  // The more-games manager joins this sequence with the catalogue.
}

bool MainManager::SavesHeldBack() const { return !FileManager::Instance()->HeldBack().empty(); }

// Returns true when an id was already stored and false when a new one had to be made and written.
bool MainManager::InitUUIDFromFile() {
  const std::string stored = FileManager::Instance()->ReadUUID();
  if (!stored.empty()) {
    uuid = stored;
    return true;
  }
  const std::string text = UUID::M_Create_UUID();
  Debug::Log("Create UUID : " + text);
  // In the 8-4-4-4-12 text form of a UUID the last group starts at offset 24 (32 digits less 12,
  // plus 4 hyphens), so this keeps its final 12 digits.
  uuid = text.substr(24, 12);
  Debug::Log("Create uuid : " + uuid);
  FileManager::Instance()->WriteUUID(uuid);
  return false;
}

void MainManager::InitUserInfo() {
  bool isFirst = false;
  _userInfo = FileManager::Instance()->ReadUserInfo(isFirst);
  isFirstTime = isFirst;
}

void MainManager::InitHardInfo() { _hardWareInfo = FileManager::Instance()->ReadHardInfo(); }

// The listener is told only after a successful write, so it can count on the record having been
// stored. The flag makes no difference here.
void MainManager::WriteUserInfo(bool /*isGooSave*/) {
  if (!FileManager::Instance()->WriteUserInfo(_userInfo)) {
    Debug::Log("MainManager.WriteUserInfo: the write failed");
    return;
  }
  if (onUserInfoWritten) onUserInfoWritten();
}

void MainManager::WriteHardInfo() {
  if (!FileManager::Instance()->WriteHardInfo(_hardWareInfo)) Debug::Log("MainManager.WriteHardInfo: the write failed");
}

// Replaces the player's progress with a delivered document if that is complete and newer. The
// checks all come before the first write, so a refused document leaves both the stored record and
// memory as they were. Returns true only when the document was taken over.
bool MainManager::RestoreSavedGame(std::string_view document) {
  if (document.empty()) return false;
  Consts::UserInfo delivered;
  std::string why;
  std::vector<std::string> notes;
  if (!FileManager::ParseUserInfo(document, delivered, why, notes)) {
    Debug::Log("MainManager.RestoreSavedGame: the delivered document " + why + "; ignored");
    return false;
  }
  // Missing fields would come back fresh and wipe the player's progress: only a whole record is
  // a saved game.
  {
    std::string_view body = document;
    // Skips a UTF-8 byte order mark before parsing the text for its keys.
    if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
    const auto json = engine::ParseJson(body);
    const engine::Json fresh = engine::WriteRecord(Consts::UserInfo{});
    // The keys of a fresh record serve as the list of required fields, so a field added to
    // UserInfo becomes required here too.
    for (const auto& [key, value] : fresh.items())
      if (!json || !json->contains(key)) {
        Debug::Log("MainManager.RestoreSavedGame: the delivered document has no \"" + key + "\"; ignored");
        return false;
      }
  }
  // Two writes follow, each raising the count.
  if (delivered.saveCount > std::numeric_limits<std::int32_t>::max() - 2) {
    Debug::Log("MainManager.RestoreSavedGame: the delivered saveCount " + std::to_string(delivered.saveCount) +
               " leaves no room to count its writes; ignored");
    return false;
  }
  for (const auto& note : notes) Debug::Log("MainManager.RestoreSavedGame: " + note);
  // The higher save count wins. With 40 in memory, a document at 40 or 39 is ignored, so a late or
  // repeated delivery cannot undo newer progress.
  if (delivered.saveCount <= _userInfo.saveCount) return false;
  FileManager* files = FileManager::Instance();
  files->WriteUserInfo(delivered);
  // A throwaway flag: the reload must not change isFirstTime, which was settled at start-up.
  bool isFirst = false;
  _userInfo = files->ReadUserInfo(isFirst);
  // The write above went straight to FileManager; this one goes through the member, which also
  // tells the onUserInfoWritten listener.
  WriteUserInfo(true);
  return true;
}

// ---------------------------------------------------------------- sound, draws, clock

void MainManager::PlaySfx(std::string_view path) const {
  if (audioHooks.playSfx) audioHooks.playSfx(path);
}

// Both ends are included, and lo must not exceed hi. A result from randomSource is clamped, so a
// replaced source cannot lead callers outside their lists.
std::int32_t MainManager::RandomRange(std::int32_t lo, std::int32_t hi) {
  if (randomSource) return std::clamp(randomSource(lo, hi), lo, hi);
  static std::mt19937 rng{std::random_device{}()};
  return std::uniform_int_distribution<std::int32_t>(lo, hi)(rng);
}

std::int64_t MainManager::NowTicks() const { return clockSource ? clockSource() : LocalNowTicks(); }

// ---------------------------------------------------------------- stages

std::int32_t MainManager::GetStageCount() const { return MetaInfo::stageCount; }

// 0 stands for a stage with no entry yet, which ClearStage relies on to recognise a first clear.
std::int32_t MainManager::GetStageStar(std::int32_t stageNumber) const {
  if (stageNumber < 1 || static_cast<size_t>(stageNumber) > _userInfo.starList.size()) return 0;
  return _userInfo.starList[static_cast<size_t>(stageNumber - 1)];
}

std::int32_t MainManager::GetTotalStar() const {
  std::int64_t sum = 0;
  for (auto s : _userInfo.starList) sum += s;
  return ClampToInt32(sum);
}

// Records the best star count and returns the points paid into the reward bar. Those are a fixed
// part for any clear plus one part for each star not earned before.
std::int32_t MainManager::ClearStage(std::int32_t stageNumber, std::int32_t starCount) {
  if (!ValidStage(stageNumber)) {
    Debug::Log("MainManager.ClearStage: stage " + std::to_string(stageNumber) + " does not exist; nothing recorded");
    return 0;
  }
  if (starCount < 0 || starCount > 3) {
    Debug::Log("MainManager.ClearStage: star count " + std::to_string(starCount) + " clamped to 0..3");
    starCount = std::clamp(starCount, 0, 3);
  }
  // Must be read before the list grows, because growing it gives the stage an entry and hides that
  // this is a first clear.
  const std::int32_t old = GetStageStar(stageNumber);
  // Skipped stages are filled with 1, not 0: clearing stage 5 with only two entries stored also
  // gives stages 3 and 4 one star. The new stage starts at 1 as well, so a clear with 0 stars
  // still counts as one.
  EnsureLength(_userInfo.starList, stageNumber, 1);
  auto& entry = _userInfo.starList[static_cast<size_t>(stageNumber - 1)];
  entry = std::max(starCount, entry);
  const std::int32_t now = GetStageStar(stageNumber);
  // Entry 3 is the fixed part and entries 0 to 2 belong to the first, second and third star. Going
  // from 1 star to 3 pays entries 3, 1 and 2; repeating a clear without improvement pays entry 3
  // alone.
  std::int32_t points = MetaInfo::StageRewardPointList[3];
  for (std::int32_t k = std::max(old, 0); k < now && k < 3; ++k) points += MetaInfo::StageRewardPointList[static_cast<size_t>(k)];
  AddRewardPresentScore(points);
  WriteUserInfo();
  return points;
}

// A set bit means the coin was taken. Asking can lengthen stageGoldList, which is why this is not
// const; the longer list is not saved here.
bool MainManager::GetStageCoinIsRemain(std::int32_t stageNumber, std::int32_t coinIndex) {
  if (stageNumber < 1) return true;
  if (coinIndex < 0 || coinIndex >= 32) {
    // Logged only the first time, since a stage may ask about such coins again and again.
    if (!_coinIndexLogged) {
      _coinIndexLogged = true;
      Debug::Log("MainManager: coin index " + std::to_string(coinIndex) + " of stage " + std::to_string(stageNumber) +
                 " has no bit in the coin record; such coins are always there");
    }
    return true;
  }
  if (stageNumber > MetaInfo::stageCount) {
    Debug::Log("MainManager.GetStageCoinIsRemain: stage " + std::to_string(stageNumber) + " does not exist");
    return true;
  }
  EnsureLength(_userInfo.stageGoldList, stageNumber, 0);
  // Read as unsigned so that coin 31, which uses the sign bit, shifts down cleanly. A record of 5
  // (binary 101) means coins 0 and 2 are gone and coin 1 remains.
  const auto bits = static_cast<std::uint32_t>(_userInfo.stageGoldList[static_cast<size_t>(stageNumber - 1)]);
  return ((bits >> coinIndex) & 1u) == 0;
}

void MainManager::GetStageCoinItem(std::int32_t stageNumber, std::int32_t coinIndex) {
  AddGold(MetaInfo::stageCoin);
  // Only the ladder's stages keep a record; any other coin pays and stays.
  if (GetStageCoinIsRemain(stageNumber, coinIndex) && ValidStage(stageNumber) && coinIndex >= 0 && coinIndex < 32) {
    // The entry exists because GetStageCoinIsRemain, called first in the condition, has grown the
    // list to this stage. Keep that order.
    auto& bits = _userInfo.stageGoldList[static_cast<size_t>(stageNumber - 1)];
    // Adds one bit and leaves the others: taking coin 1 from a record of 5 gives 7.
    bits = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits) | (1u << coinIndex));
  }
  WriteUserInfo();
}

// ---------------------------------------------------------------- gold and items

void MainManager::AddGold64(std::int64_t gold) {
  const std::int64_t sum = static_cast<std::int64_t>(_userInfo.gold) + gold;
  if (sum != ClampToInt32(sum)) Debug::Log("MainManager.AddGold: gold held at the int32 limit");
  _userInfo.gold = ClampToInt32(sum);
}

void MainManager::AddGold(std::int32_t gold) { AddGold64(gold); }

bool MainManager::UseGold(std::int32_t gold) {
  // A negative price would add gold. Refusing it also makes the negation below representable for
  // any remaining value.
  if (gold < 0) {
    Debug::Log("MainManager.UseGold: negative amount " + std::to_string(gold));
    return false;
  }
  if (_userInfo.gold < gold) return false;
  AddGold(-gold);
  WriteUserInfo();
  return true;
}

// Credits a gold pack by its index. It takes no payment itself, so it must be called only once the
// purchase has gone through.
void MainManager::BuyInapp(std::int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= MetaInfo::InAppGoldList.size()) {
    Debug::Log("MainManager.BuyInapp: no gold pack " + std::to_string(index));
    return;
  }
  AddGold(MetaInfo::InAppGoldList[static_cast<size_t>(index)]);
  PlaySfx("Sounds/SFX/Sn11");
  WriteUserInfo();
}

std::int32_t MainManager::GetItem(std::int32_t index) const {
  if (!ValidItem(index) || static_cast<size_t>(index) >= _userInfo.itemList.size()) return 0;
  return _userInfo.itemList[static_cast<size_t>(index)];
}

// Takes negative values too: UseItem passes -1 after checking that one is left. There is no floor
// at zero here, and saving is left to the caller.
void MainManager::AddItem(std::int32_t index, std::int32_t value) {
  if (!ValidItem(index)) {
    Debug::Log("MainManager.AddItem: no item kind " + std::to_string(index));
    return;
  }
  EnsureLength(_userInfo.itemList, index + 1, 0);
  auto& count = _userInfo.itemList[static_cast<size_t>(index)];
  count = ClampToInt32(static_cast<std::int64_t>(count) + value);
}

// The balance is checked before anything changes, so a refusal leaves items and gold untouched.
// Both changes then go out in a single save.
bool MainManager::BuyItem(std::int32_t index) {
  if (!ValidItem(index)) return false;
  const std::int32_t price = MetaInfo::ItemPriceList[static_cast<size_t>(index)];
  if (_userInfo.gold < price) return false;
  AddItem(index, 1);
  AddGold(-price);
  WriteUserInfo();
  return true;
}

bool MainManager::UseItem(std::int32_t index) {
  if (GetItem(index) <= 0) return false;
  AddItem(index, -1);
  PlaySfx("Sounds/SFX/Sn22");
  WriteUserInfo();
  return true;
}

// ---------------------------------------------------------------- continues and the reward bar

std::int32_t MainManager::ContinueGold(std::int32_t continueCount) const {
  const auto& list = MetaInfo::ContinueGoldList;
  if (continueCount < 0) {
    Debug::Log("MainManager.ContinueGold: negative continue count " + std::to_string(continueCount));
    continueCount = 0;
  }
  // The price stays at the last entry once the list runs out: with four entries, a sixth continue
  // (count 5) uses entry 3. The list must not be empty.
  return list[std::min(static_cast<size_t>(continueCount), list.size() - 1)];
}

// Moves the reward bar forward and hands out the prizes it passes. Changes memory only; ClearStage
// saves afterwards.
void MainManager::AddRewardPresentScore(std::int32_t score) {
  if (score < 0) {
    Debug::Log("MainManager.AddRewardPresentScore: negative score " + std::to_string(score) + " ignored");
    return;
  }
  const std::int64_t old = _userInfo.rewardScore;
  const std::int64_t now = old + score;
  std::vector<std::int32_t> prizes;
  std::int64_t sum = 0;
  const auto& steps = MetaInfo::RewardItemList;
  // Walks the thresholds from the start of the bar, wrapping round the table if the score reaches
  // that far. With steps of 10, 20 and 30 the thresholds are 10, 30 and 60; moving from 5 to 35
  // passes the first two and pays both prizes.
  for (size_t i = 0; sum <= now; i = (i + 1) % steps.size()) {
    sum += static_cast<std::int64_t>(steps[i].y);
    // The old score is excluded and the new one included, so landing exactly on a threshold pays
    // at once and is not paid again next time.
    if (old < sum && sum <= now) prizes.push_back(static_cast<std::int32_t>(steps[i].x));
  }
  for (std::int32_t prize : prizes) {
    // The prize number also tells its kind: below 10 it is a count of item 0, from 10 up it is an
    // amount of gold.
    if (prize < 10)
      AddItem(0, prize);
    else
      AddGold(prize);
  }
  // Only the position within the current round is kept. With a round of 60, reaching 75 is stored
  // as 15.
  _userInfo.rewardScore = static_cast<std::int32_t>(now % RewardCycle());
}

// ---------------------------------------------------------------- challenge and multi

void MainManager::ClearChallenge(std::int32_t missionCount) {
  if (missionCount < 0) {
    Debug::Log("MainManager.ClearChallenge: negative mission count " + std::to_string(missionCount) + " taken as 0");
    missionCount = 0;
  }
  const std::int64_t m = missionCount;
  // The reward rises with each mission, 1 + 2 + ... + m shares in total, so 4 missions pay 10
  // times challengeReward. The sum is done in 64 bits and capped by AddGold64.
  AddGold64(static_cast<std::int64_t>(MetaInfo::challengeReward) * (m * (m + 1) / 2));
  WriteUserInfo();
}

void MainManager::ClearMulti(bool isWin) {
  if (!isWin) return;
  AddGold(MetaInfo::multiReward);
  WriteUserInfo();
}

// Adds to a counter rather than replacing it. Counter 0 feeds the MULTI board and achievements,
// counter 1 the CHALLENGE ones.
void MainManager::SetAddScore(std::int32_t index, std::int32_t count) {
  EnsureLength(_userInfo.score, 2, 0);
  if (index < 0 || static_cast<size_t>(index) >= _userInfo.score.size()) {
    Debug::Log("MainManager.SetAddScore: no counter " + std::to_string(index));
    return;
  }
  auto& counter = _userInfo.score[static_cast<size_t>(index)];
  counter = ClampToInt32(static_cast<std::int64_t>(counter) + count);
  WriteUserInfo();
}

std::int32_t MainManager::GetMultiStage() { return RandomRange(1, MetaInfo::multiStageCount); }

std::string MainManager::GetMultiFakeName() {
  const auto& names = MetaInfo::multiFakeName;
  // RandomRange includes its upper end, hence the size less one.
  const std::string& name = names[static_cast<size_t>(RandomRange(0, static_cast<std::int32_t>(names.size()) - 1))];
  return name + std::to_string(RandomRange(0, MetaInfo::multiFakeNumber));
}

std::string MainManager::GetMultiFakeNation() {
  const auto& nations = MetaInfo::multiFakeNation;
  return nations[static_cast<size_t>(RandomRange(0, static_cast<std::int32_t>(nations.size()) - 1))];
}

// ---------------------------------------------------------------- cars

bool MainManager::GetHaveACar(std::int32_t carIndex) const {
  if (!ValidCar(carIndex) || static_cast<size_t>(carIndex) >= _userInfo.carList.size()) {
    Debug::Log("MainManager.GetHaveACar: no car " + std::to_string(carIndex));
    return false;
  }
  return _userInfo.carList[static_cast<size_t>(carIndex)];
}

std::int32_t MainManager::GetCarPrice(std::int32_t carIndex) const {
  if (!ValidCar(carIndex)) {
    Debug::Log("MainManager.GetCarPrice: no car " + std::to_string(carIndex));
    return 0;
  }
  return MetaInfo::playerCarPriceList[static_cast<size_t>(carIndex)];
}

bool MainManager::BuyCar(std::int32_t carIndex) {
  if (!ValidCar(carIndex)) {
    Debug::Log("MainManager.BuyCar: no car " + std::to_string(carIndex));
    return false;
  }
  const std::int32_t price = GetCarPrice(carIndex);
  // Both reasons give the same false, so a caller that must tell them apart has to ask GetHaveACar
  // first.
  if (GetHaveACar(carIndex) || _userInfo.gold < price) return false;
  PlaySfx("Sounds/SFX/Sn10");
  AddGold(-price);
  _userInfo.carList[static_cast<size_t>(carIndex)] = true;
  WriteUserInfo();
  return true;
}

bool MainManager::SetCarIndex(std::int32_t carIndex) {
  // Only an owned car can be put in use. A refusal leaves the current choice and the save alone.
  if (!ValidCar(carIndex) || !GetHaveACar(carIndex)) return false;
  _userInfo.carIndex = carIndex;
  PlaySfx("Sounds/SFX/Sn12");
  WriteUserInfo();
  return true;
}

// ---------------------------------------------------------------- review prompt and adverts

namespace {
// The star-list index whose clear opens the current review prompt, or -1 once they are done.
std::int32_t ReviewIndex(std::int32_t reviewCount) {
  // The result is a list position, not a stage number: a value of 9 refers to stage 10.
  if (reviewCount < 0 || static_cast<size_t>(reviewCount) >= MetaInfo::ReviewStageList.size()) return -1;
  return MetaInfo::ReviewStageList[static_cast<size_t>(reviewCount)];
}

// The host shows the advert; what a watched video pays comes back through the bridge's reward
// message, so nothing waits on the advert here.
void AskForAdvert(bool video) {
  AdsManagerInfo* ads = AdsManagerInfo::Instance();
  if (!ads) {
    Debug::Log(std::string("MainManager: no advertising channel for the ") + (video ? "video" : "interstitial"));
    return;
  }
  if (video) ads->PlayAdsVideo(nullptr);
  else ads->AddInsertScreenAds(nullptr);
}
}  // namespace

// The prompt is due once the stage for the current review count has at least one star. A count of
// 2 or more ends the prompts.
bool MainManager::GetCanReviewPopup() const {
  if (_userInfo.reviewCount >= 2) return false;
  const std::int32_t s = ReviewIndex(_userInfo.reviewCount);
  return s >= 0 && static_cast<size_t>(s) < _userInfo.starList.size() && _userInfo.starList[static_cast<size_t>(s)] > 0;
}

void MainManager::SetReview(bool isOk) {
  // Agreeing adds 2, which ends the prompts at once. Declining adds 1, so a first refusal moves on
  // to the second prompt's stage and a second refusal ends them.
  _userInfo.reviewCount = ClampToInt32(static_cast<std::int64_t>(_userInfo.reviewCount) + (isOk ? 2 : 1));
  WriteUserInfo();
}

// Collects points for events and asks for an interstitial when enough have gathered. True means
// that the advert was requested, not that it was shown.
bool MainManager::SetFullAds(std::int32_t pointType) {
  if (_userInfo.reviewCount < 2) {
    // No interstitial before the player has reached the stage of the pending review prompt.
    const std::int32_t s = ReviewIndex(_userInfo.reviewCount);
    if (s < 0 || static_cast<size_t>(s) >= _userInfo.starList.size()) return false;
    if (_userInfo.starList[static_cast<size_t>(s)] <= 0 || pointType < 0) return false;
  }
  if (pointType < 0) return false;
  // Two limits apply: only the first three kinds of event count, and the kind must also have an
  // entry in the point list.
  if (pointType >= 3 || static_cast<size_t>(pointType) >= MetaInfo::adsFullAddPointList.size()) return false;
  _adsFullPoint += MetaInfo::adsFullAddPointList[static_cast<size_t>(pointType)];
  if (_adsFullPoint >= MetaInfo::adsFullShowPoint) {
    // Starts again from zero, so any surplus is dropped. If 10 were needed, 8 held and 4 added,
    // the advert is requested and 0 is kept, not 2.
    _adsFullPoint = 0;
    AskForAdvert(false);
    return true;
  }
  return false;
}

// Index 0 and index 1 each have their own flag; other indices are ignored.
void MainManager::SetVideoAds(bool isReady, std::int32_t index) {
  if (index == 1)
    _adsVideoReady2 = isReady;
  else if (index == 0)
    _adsVideoReady1 = isReady;
}

bool MainManager::ShowVideoAds() {
  // Both flags must be set. Clearing the first one below makes another call fail until SetVideoAds
  // reports index 0 ready again.
  if (!_adsVideoReady1 || !_adsVideoReady2) return false;
  _adsVideoReady1 = false;
  AskForAdvert(true);
  return true;
}

// ---------------------------------------------------------------- time reward

bool MainManager::GetCanGetTimeReward() const {
  // Ticks are 100 nanoseconds long, so ten million make a second. If the clock is set back, the
  // difference turns negative and the reward waits until the time has caught up.
  const double seconds = static_cast<double>(NowTicks() - _userInfo.lastAccessTimeReward) / 1e7;
  return seconds > static_cast<double>(MetaInfo::timeRewarDealyTime);
}

// Restarts the wait from now, not from when the reward fell due, so time spent beyond the delay
// does not build up towards another reward.
bool MainManager::GetTimeReward() {
  if (!GetCanGetTimeReward()) return false;
  _userInfo.lastAccessTimeReward = NowTicks();
  AddGold(MetaInfo::TimeRewardGold);
  WriteUserInfo();
  return true;
}

// ---------------------------------------------------------------- settings

void MainManager::SetAudioBgm(bool isOn) {
  // The setting is stored and saved even with no audio hook attached; Initialize applies it at the
  // next start.
  _hardWareInfo.sound_bgm = isOn;
  if (audioHooks.setVolumeBgm) audioHooks.setVolumeBgm(isOn ? 1.0f : 0.0f);
  WriteHardInfo();
}

void MainManager::SetAudioEff(bool isOn) {
  _hardWareInfo.sound_eff = isOn;
  if (audioHooks.setVolumeSfx) audioHooks.setVolumeSfx(isOn ? 1.0f : 0.0f);
  WriteHardInfo();
}

void MainManager::SetControlType(std::int32_t type) {
  _hardWareInfo.controlType = type;
  WriteHardInfo();
}

// ---------------------------------------------------------------- leaderboards and achievements

std::vector<std::pair<Consts::LEADERBOARD, std::int32_t>> MainManager::CheckLeaderboard(std::int32_t type) const {
  std::vector<std::pair<Consts::LEADERBOARD, std::int32_t>> out;
  // Old or short records may lack a counter; a missing one counts as 0.
  const auto counter = [&](std::size_t i) { return i < _userInfo.score.size() ? _userInfo.score[i] : 0; };
  const std::pair<Consts::LEADERBOARD, std::int32_t> boards[] = {
      {Consts::LEADERBOARD::STAR, GetTotalStar()},
      {Consts::LEADERBOARD::MULTI, counter(0)},
      {Consts::LEADERBOARD::CHALLENGE, counter(1)},
  };
  for (const auto& b : boards)
    if (type == -1 || type == static_cast<std::int32_t>(b.first)) out.push_back(b);
  if (out.empty()) Debug::Log("MainManager.CheckLeaderboard: no board " + std::to_string(type));
  return out;
}

std::vector<Consts::ACHIEVEMENT> MainManager::CheckAchievement(std::int32_t type) const {
  using A = Consts::ACHIEVEMENT;
  struct Milestone {
    A id;
    std::int64_t counter;
    std::int64_t goal;
  };
  // Counts entries, not stars. ClearStage fills skipped stages, so this equals the highest stage
  // cleared through it when the list started empty.
  const std::int64_t stages = static_cast<std::int64_t>(_userInfo.starList.size());
  const std::int64_t wins = _userInfo.score.size() > 0 ? _userInfo.score[0] : 0;
  const std::int64_t parked = _userInfo.score.size() > 1 ? _userInfo.score[1] : 0;
  // Each row ties an achievement to a running total and the value it needs. A player with 12 stage
  // entries reaches STAGE1 and STAGE10 but not STAGE50.
  const Milestone all[] = {
      {A::STAGE1, stages, 1},      {A::STAGE10, stages, 10},    {A::STAGE50, stages, 50},
      {A::STAGE100, stages, 100},  {A::STAGE200, stages, 200},  {A::STAGE300, stages, 300},
      {A::STAGE400, stages, 400},  {A::STAGE500, stages, 500},  {A::STAGE600, stages, 600},
      {A::MULTI1, wins, 1},        {A::MULTI5, wins, 5},        {A::MULTI10, wins, 10},
      {A::MULTI50, wins, 50},      {A::MULTI100, wins, 100},    {A::CHAL1, parked, 1},
      {A::CHAL25, parked, 25},     {A::CHAL50, parked, 50},     {A::CHAL500, parked, 500},
      {A::CHAL1000, parked, 1000}, {A::CHAL5000, parked, 5000},
  };
  if (type != -1 && !EnumFromValue<A>(type)) Debug::Log("MainManager.CheckAchievement: no achievement " + std::to_string(type));
  std::vector<A> reached;
  // Lists the goals met so far, not just new ones, so the same achievement comes back on later
  // calls.
  for (const auto& m : all)
    if ((type == -1 || type == static_cast<std::int32_t>(m.id)) && m.counter >= m.goal) reached.push_back(m.id);
  return reached;
}

// ---------------------------------------------------------------- console

namespace {

using Args = engine::Console::Args;

// The return value tells whether the text was understood; the parsed value goes to out, which is
// left unchanged on failure.
bool ParseBool(const std::string& s, bool& out) {
  if (s == "true" || s == "1") return out = true, true;
  if (s == "false" || s == "0") return out = false, true;
  return false;
}

// Separate overloads, so a bool result prints as a word instead of 1 or 0.
std::string Text(bool v) { return v ? "true" : "false"; }
std::string Text(std::int32_t v) { return std::to_string(v); }

// The call command compares the argument count with argc before run is called. The lambdas index
// their arguments unchecked, so argc must cover the highest index they use.
struct Operation {
  std::string args;  // argument names for the usage line
  size_t argc;
  std::function<std::string(MainManager&, const std::vector<int>&)> run;
};

// Arguments are whole numbers; bools are also accepted as true/false.
std::optional<std::vector<int>> ParseArgs(const Args& args) {
  std::vector<int> out;
  for (const auto& a : args) {
    int v = 0;
    bool b = false;
    // Numbers are tried first, so ParseBool matters only for the words. One bad argument rejects
    // the whole line instead of passing a partial list.
    if (engine::Console::ParseInt(a, v))
      out.push_back(v);
    else if (ParseBool(a, b))
      out.push_back(b ? 1 : 0);
    else
      return std::nullopt;
  }
  return out;
}

const std::map<std::string, Operation>& Operations() {
  using M = MainManager;
  using V = const std::vector<int>&;
  using R = std::string;
  // Built on the first call and then shared, so the start-up hook can use it without relying on
  // the order in which static objects are made. Operations without a result answer "ok" through
  // the comma operator. A new operation needs only a row here to be callable and listed in the
  // usage text.
  static const std::map<std::string, Operation> ops = {
      {"GetStageCount", {"", 0, [](M& m, V) -> R { return Text(m.GetStageCount()); }}},
      {"GetStageStar", {"<stage>", 1, [](M& m, V a) -> R { return Text(m.GetStageStar(a[0])); }}},
      {"GetTotalStar", {"", 0, [](M& m, V) -> R { return Text(m.GetTotalStar()); }}},
      {"ClearStage", {"<stage> <stars>", 2, [](M& m, V a) -> R { return Text(m.ClearStage(a[0], a[1])); }}},
      {"GetStageCoinIsRemain",
       {"<stage> <coin>", 2, [](M& m, V a) -> R { return Text(m.GetStageCoinIsRemain(a[0], a[1])); }}},
      {"GetStageCoinItem",
       {"<stage> <coin>", 2, [](M& m, V a) -> R { return m.GetStageCoinItem(a[0], a[1]), "ok"; }}},
      {"GetUserGold", {"", 0, [](M& m, V) -> R { return Text(m.GetUserGold()); }}},
      {"AddGold", {"<gold>", 1, [](M& m, V a) -> R { return m.AddGold(a[0]), "ok"; }}},
      {"BuyInapp", {"<pack>", 1, [](M& m, V a) -> R { return m.BuyInapp(a[0]), "ok"; }}},
      {"GetItem", {"<item>", 1, [](M& m, V a) -> R { return Text(m.GetItem(a[0])); }}},
      {"AddItem", {"<item> <count>", 2, [](M& m, V a) -> R { return m.AddItem(a[0], a[1]), "ok"; }}},
      {"BuyItem", {"<item>", 1, [](M& m, V a) -> R { return Text(m.BuyItem(a[0])); }}},
      {"UseItem", {"<item>", 1, [](M& m, V a) -> R { return Text(m.UseItem(a[0])); }}},
      {"ContinueGold", {"<count>", 1, [](M& m, V a) -> R { return Text(m.ContinueGold(a[0])); }}},
      {"AddRewardPresentScore",
       {"<points>", 1, [](M& m, V a) -> R { return m.AddRewardPresentScore(a[0]), "ok"; }}},
      {"GetRewardPresentScore", {"", 0, [](M& m, V) -> R { return Text(m.GetRewardPresentScore()); }}},
      {"ClearChallenge", {"<targets>", 1, [](M& m, V a) -> R { return m.ClearChallenge(a[0]), "ok"; }}},
      {"ClearMulti", {"<isWin>", 1, [](M& m, V a) -> R { return m.ClearMulti(a[0] != 0), "ok"; }}},
      {"SetAddScore", {"<index> <count>", 2, [](M& m, V a) -> R { return m.SetAddScore(a[0], a[1]), "ok"; }}},
      {"GetMultiStage", {"", 0, [](M& m, V) -> R { return Text(m.GetMultiStage()); }}},
      {"GetMultiFakeName", {"", 0, [](M& m, V) -> R { return m.GetMultiFakeName(); }}},
      {"GetMultiFakeNation", {"", 0, [](M& m, V) -> R { return m.GetMultiFakeNation(); }}},
      {"GetCarIndex", {"", 0, [](M& m, V) -> R { return Text(m.GetCarIndex()); }}},
      {"GetHaveACar", {"<car>", 1, [](M& m, V a) -> R { return Text(m.GetHaveACar(a[0])); }}},
      {"GetCarPrice", {"<car>", 1, [](M& m, V a) -> R { return Text(m.GetCarPrice(a[0])); }}},
      {"BuyCar", {"<car>", 1, [](M& m, V a) -> R { return Text(m.BuyCar(a[0])); }}},
      {"SetCarIndex", {"<car>", 1, [](M& m, V a) -> R { return Text(m.SetCarIndex(a[0])); }}},
      {"GetCanReviewPopup", {"", 0, [](M& m, V) -> R { return Text(m.GetCanReviewPopup()); }}},
      {"SetReview", {"<isOk>", 1, [](M& m, V a) -> R { return m.SetReview(a[0] != 0), "ok"; }}},
      {"SetFullAds", {"<pointType>", 1, [](M& m, V a) -> R { return Text(m.SetFullAds(a[0])); }}},
      {"SetVideoAds",
       {"<isReady> <index>", 2, [](M& m, V a) -> R { return m.SetVideoAds(a[0] != 0, a[1]), "ok"; }}},
      {"ShowVideoAds", {"", 0, [](M& m, V) -> R { return Text(m.ShowVideoAds()); }}},
      {"GetCanGetTimeReward", {"", 0, [](M& m, V) -> R { return Text(m.GetCanGetTimeReward()); }}},
      {"GetTimeReward", {"", 0, [](M& m, V) -> R { return Text(m.GetTimeReward()); }}},
      {"GetAudioBgm", {"", 0, [](M& m, V) -> R { return Text(m.GetAudioBgm()); }}},
      {"SetAudioBgm", {"<isOn>", 1, [](M& m, V a) -> R { return m.SetAudioBgm(a[0] != 0), "ok"; }}},
      {"GetAudioEff", {"", 0, [](M& m, V) -> R { return Text(m.GetAudioEff()); }}},
      {"SetAudioEff", {"<isOn>", 1, [](M& m, V a) -> R { return m.SetAudioEff(a[0] != 0), "ok"; }}},
      {"GetControlType", {"", 0, [](M& m, V) -> R { return Text(m.GetControlType()); }}},
      {"SetControlType", {"<type>", 1, [](M& m, V a) -> R { return m.SetControlType(a[0]), "ok"; }}},
      {"ChangeSocialMedia", {"", 0, [](M& m, V) -> R { return m.ChangeSocialMedia(), "ok"; }}},
      {"CheckLeaderboard",
       {"<board|-1>", 1,
        [](M& m, V a) -> R {
          // Keyed by board name, so the output reads without knowing the numbers.
          engine::Json out = engine::Json::object();
          for (const auto& [board, value] : m.CheckLeaderboard(a[0])) out[Consts::ToString(board)] = value;
          return engine::DumpJson(out);
        }}},
      {"CheckAchievement",
       {"<achievement|-1>", 1,
        [](M& m, V a) -> R {
          engine::Json out = engine::Json::array();
          for (auto id : m.CheckAchievement(a[0])) out.push_back(Consts::ToString(id));
          return engine::DumpJson(out);
        }}},
  };
  return ops;
}

// Falls back to the text built from memory when nothing can be read or the stored document is
// empty.
std::string StoredOr(const char* path, const std::string& inMemory) {
  auto text = engine::Storage::Read(path, FileManager::kMaxDocumentBytes);
  return text && !text->empty() ? *text : inMemory;
}

}  // namespace

CURBSIDE_STARTUP(MainManagerCommands, 200) {
  engine::Console::Register("records", "records", [](const Args& args) {
    if (!args.empty()) return engine::Console::PrintUsage("records");
    MainManager* m = MainManager::Instance();
    // The documents as stored; a record not written yet shows as it would be.
    engine::Console::Print(StoredOr(FileManager::kUserInfoPath, Consts::ToDocument(m->GetUserInfo())));
    engine::Console::Print(StoredOr(FileManager::kHardInfoPath, Consts::ToDocument(m->GetHardWareInfo())));
  });
  // Generated from the table, so it cannot drift from the operations that exist. The map keeps the
  // names in alphabetical order.
  std::string usage = "call <Operation> [args...]; operations:";
  for (const auto& [name, op] : Operations()) usage += " " + name;
  engine::Console::Register("call", usage, [](const Args& args) {
    if (args.empty()) return engine::Console::PrintUsage("call");
    const auto& ops = Operations();
    auto it = ops.find(args[0]);
    // Skipping the first element is possible because an empty argument list has already returned.
    const Args rest(args.begin() + 1, args.end());
    if (it == ops.end()) {
      engine::Console::Print("call: no operation " + args[0]);
      return engine::Console::PrintUsage("call");
    }
    auto values = ParseArgs(rest);
    // A value that does not parse and a wrong number of values get the same answer: the usage line
    // of that one operation, with nothing run.
    if (!values || values->size() != it->second.argc) {
      engine::Console::Print("usage: call " + it->first + (it->second.args.empty() ? "" : " " + it->second.args));
      return;
    }
    engine::Console::Print(it->second.run(*MainManager::Instance(), *values));
  });
}

}  // namespace game
