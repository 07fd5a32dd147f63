#pragma once
// The one owner of the player's progress, wallet and settings: every rule that changes them lives
// here, and every change to the progress record is written at once, whole.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/data/Consts.h"
#include "game/data/HardWareInfo.h"
#include "game/data/UserInfo.h"
#include "game/ui/MonoSingleton.h"

namespace game {

// The sounds and volume changes of MainManager's operations. The audio manager installs these when
// it starts; until then they go nowhere.
struct AudioHooks {
  void (*playSfx)(std::string_view path) = nullptr;
  void (*setVolumeBgm)(float volume) = nullptr;
  void (*setVolumeSfx)(float volume) = nullptr;
};

class MainManager : public MonoSingleton<MainManager> {
  CURBSIDE_COMPONENT(MainManager)
 public:
  // ---- start-up and the records
  void Initialize() override;
  bool InitUUIDFromFile();
  void InitUserInfo();
  void InitHardInfo();
  // The flag is kept for the callers' sake; every write is the same.
  void WriteUserInfo(bool isGooSave = false);
  void WriteHardInfo();
  Consts::UserInfo& GetUserInfo() { return _userInfo; }
  Consts::HardWareInfo& GetHardWareInfo() { return _hardWareInfo; }
  // A progress document from the phone's saved-game service. Taken only when its saveCount is
  // greater than ours; then stored, read back and stored once more (so ours ends at its count + 2).
  // True when it was taken. A text that is not a whole progress record (not JSON, a field of the
  // wrong type or missing, a count with no room left to raise) is refused with a log line.
  bool RestoreSavedGame(std::string_view document);

  // ---- stages and stars
  std::int32_t GetStageCount() const;
  std::int32_t GetStageStar(std::int32_t stageNumber) const;
  std::int32_t GetTotalStar() const;
  // Records a stage win; returns the reward points it earned.
  std::int32_t ClearStage(std::int32_t stageNumber, std::int32_t starCount);
  // The challenge (stage 0) keeps no coin record: its coins are always there.
  bool GetStageCoinIsRemain(std::int32_t stageNumber, std::int32_t coinIndex);
  void GetStageCoinItem(std::int32_t stageNumber, std::int32_t coinIndex);

  // ---- gold
  std::int32_t GetUserGold() const { return _userInfo.gold; }
  // Does not write: every caller writes afterwards.
  void AddGold(std::int32_t gold);
  void BuyInapp(std::int32_t index);
  // Pays `gold` from the wallet when it holds that much: gold - amount, writes, true. False and
  // nothing changed for a negative amount or too little gold. The result screen's continue.
  bool UseGold(std::int32_t gold);

  // ---- items (0 is the shield, the only kind)
  std::int32_t GetItem(std::int32_t index) const;
  void AddItem(std::int32_t index, std::int32_t value);
  bool BuyItem(std::int32_t index);
  bool UseItem(std::int32_t index);

  // ---- continues, reward bar
  std::int32_t ContinueGold(std::int32_t continueCount) const;
  void AddRewardPresentScore(std::int32_t score);
  std::int32_t GetRewardPresentScore() const { return _userInfo.rewardScore; }

  // ---- challenge and multi
  void ClearChallenge(std::int32_t missionCount);
  void ClearMulti(bool isWin);
  void SetAddScore(std::int32_t index, std::int32_t count);
  std::int32_t GetMultiStage();
  std::string GetMultiFakeName();
  std::string GetMultiFakeNation();

  // ---- cars
  std::int32_t GetCarIndex() const { return _userInfo.carIndex; }
  bool GetHaveACar(std::int32_t carIndex) const;
  std::int32_t GetCarPrice(std::int32_t carIndex) const;
  bool BuyCar(std::int32_t carIndex);
  bool SetCarIndex(std::int32_t carIndex);

  // ---- review prompt and advert pacing
  bool GetCanReviewPopup() const;
  void SetReview(bool isOk);
  bool SetFullAds(std::int32_t pointType);
  void SetVideoAds(bool isReady, std::int32_t index);
  bool ShowVideoAds();

  // ---- time reward
  bool GetCanGetTimeReward() const;
  bool GetTimeReward();

  // ---- settings
  bool GetAudioBgm() const { return _hardWareInfo.sound_bgm; }
  void SetAudioBgm(bool isOn);
  bool GetAudioEff() const { return _hardWareInfo.sound_eff; }
  void SetAudioEff(bool isOn);
  std::int32_t GetControlType() const { return _hardWareInfo.controlType; }
  void SetControlType(std::int32_t type);
  void ChangeSocialMedia() { _socialMedia = 1 - _socialMedia; }
  std::int32_t GetSocialMedia() const { return _socialMedia; }

  // ---- leaderboards and achievements (-1: all). Nothing is reported to the host; the answers
  // are the counters behind each board and the achievements whose milestone is reached.
  std::vector<std::pair<Consts::LEADERBOARD, std::int32_t>> CheckLeaderboard(std::int32_t type) const;
  std::vector<Consts::ACHIEVEMENT> CheckAchievement(std::int32_t type) const;

  // ---- identity and host-reported state
  std::string uuid;
  Consts::LANGUAGE language = Consts::LANGUAGE::ZH_CH;
  bool signIn = false;
  bool multiPlaying = false;
  bool multiEnemyDisconnect = false;
  bool multiMyRematch = false;
  bool multiEnemyRematch = false;
  std::string appName;
  std::string appVersion = "1.0.0";
  std::string nation;
  // The store's numeric app id comes with the deployment; the host reports it.
  std::string iosPackageName;
  std::vector<std::string> InAppPriceList = std::vector<std::string>(6, "buy");
  bool isFirstTime = false;

  // Sound seam (see AudioHooks).
  static inline AudioHooks audioHooks;
  // Run after every successful write of the progress record (the bridge sends it to the host's
  // saved-game service).
  static inline void (*onUserInfoWritten)() = nullptr;

  // Draws and the clock, replaceable so that tests can pin them. randomSource(lo, hi) answers a
  // number in [lo, hi]; clockSource() the local time as ticks (FileManager.h).
  static inline std::function<std::int32_t(std::int32_t, std::int32_t)> randomSource;
  static inline std::function<std::int64_t()> clockSource;

  // Run-time state that tests and the console look at.
  std::int32_t adsFullPoint() const { return _adsFullPoint; }
  bool adsVideoReady1() const { return _adsVideoReady1; }
  bool adsVideoReady2() const { return _adsVideoReady2; }

 private:
  void PlaySfx(std::string_view path) const;
  std::int32_t RandomRange(std::int32_t lo, std::int32_t hi);
  std::int64_t NowTicks() const;
  void AddGold64(std::int64_t gold);

  Consts::UserInfo _userInfo;
  Consts::HardWareInfo _hardWareInfo;
  std::int32_t _adsFullPoint = 0;
  bool _adsVideoReady1 = true;
  bool _adsVideoReady2 = false;
  std::int32_t _socialMedia = 0;
  bool _coinIndexLogged = false;
};

}  // namespace game
