#pragma once
// The game's end of the typed message bridge to the host. Messages to the host are calls of
// "recv" with a SENDTYPE code first; messages from the host arrive as one string, fields joined
// by "|", through four entry points, and are dispatched by RECVTYPE.
//
// Every incoming message is checked before anything changes: a type outside RECVTYPE, a field
// that is not a decimal int32 where a number belongs, fewer fields than the type reads, or a value
// outside its range (a language, a gold pack, a map, a nation code) is dropped with one log line.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/bridge/AdaptTargets.h"
#include "game/bridge/HostActivity.h"
#include "game/data/Consts.h"
#include "game/ui/MonoSingleton.h"

namespace game {

enum class SENDTYPE : std::int32_t {
  UUID = 0,
  APPNAME = 1,
  APPVERSION = 2,
  LOGIN = 3,
  LOGOUT = 4,
  INAPP_PURCHASE = 5,
  REWARD = 6,
  LEADERBOARD_VIEW = 7,
  ACHIEVEMENTS_VIEW = 8,
  LEADERBOARD_RECODE = 9,
  ACHIEVEMENTS_RECODE = 10,
  SAVEDGAME_SAVE = 11,
  SHOWMIDAD = 12,
  HIDEMIDAD = 13,
  SHOWAD = 14,
  HIDEAD = 15,
  FULLAD = 16,
  REWARDAD = 17,
  FACEBOOK_LINK = 18,
  YOUTUBE_LINK = 19,
  SHARE_LINK = 20,
  TOAST = 21,
  TOAST_QUICK = 22,
  REVIEW = 23,
  MOREGAMES = 24,
  HELP = 25,
  GAME_MULTIGAME = 26,
  GAME_MAPINDEX = 27,
  GAME_CROSSDATA = 28,
  GAME_REMATCH = 29,
  GAME_EXIT = 30,
  GAME_START_REMATCH = 31,
  // The player chose a UI language in the game (number1 a LANGUAGE): the host remembers it and
  // reports it back as RECVTYPE LANGUAGE. A host without the code ignores it, as it ignores any
  // code it does not serve.
  LANGUAGE = 32,
};

enum class RECVTYPE : std::int32_t {
  APPNAME = 0,
  APPVERSION = 1,
  LANGUAGE = 2,
  NATION = 3,
  INAPPLIST = 4,
  LOGIN = 5,
  LOGOUT = 6,
  ADS_READY = 7,
  ADS_REWARD = 8,
  INAPP_PURCHASE = 9,
  SAVEDGAME_LOAD = 10,
  REWARD = 11,
  GAME_MATCHROOMCREATE = 12,
  GAME_MATCHREADY = 13,
  GAME_MAPINDEX = 14,
  GAME_MATCHSTART = 15,
  GAME_CROSSDATA = 16,
  GAME_REMATCH = 17,
  GAME_SELFDISCONNECT = 18,
  GAME_ENEMYDISCONNECT = 19,
  IOS_SOUND = 20,
};

// One message from the host, split and checked.
struct HostMessage {
  RECVTYPE type = RECVTYPE::APPNAME;
  std::int32_t intData = 0;
  std::vector<std::string> strData;
  HostBytes byteData;
};

class AdaptManager : public MonoSingleton<AdaptManager>, public HostMessageReceiver {
  CURBSIDE_COMPONENT(AdaptManager)
 public:
  // The entry points the host calls by name on this node.
  enum class Entry { Receive, ReceiveInt, ReceiveString, ReceiveByteArray };
  // The price text a host reports for a gold pack it cannot sell (a desktop has no store): the
  // shop shows that pack as unavailable and does not ask for it.
  static constexpr const char* kPriceUnavailable = "unavailable";
  static bool IsPriceAvailable(const std::string& price) { return price != kPriceUnavailable; }

  // ---- to the host: false when the call did not reach a host (HostActivity::Send)
  static bool send(SENDTYPE type, std::int32_t number1 = 0, std::int32_t number2 = 0, std::int32_t number3 = 0);
  static bool send(SENDTYPE type, const std::string& data);
  static bool send(SENDTYPE type, const HostBytes& data);

  static bool SendUUID();
  static bool SendAppName();
  static bool SendAppVersion();
  static bool SendSignIn();
  static bool SendSignOut();
  static bool SendInappPurchase(std::int32_t index);
  static bool SendReward();
  static bool SendLeaderboards();
  static bool SendAchivements();
  static bool SendLeaderboardRecode(std::int32_t type, std::int32_t count);
  static bool SendAchievementRecode(std::int32_t type, std::int32_t count);
  // The stored progress document (the record as it would be stored when there is no file yet).
  static bool SendGooglePlaySave();
  static bool SendShowMidAd();
  static bool SendHideMidAd();
  static bool SendShowBarAd();
  static bool SendHideBarAd();
  static bool SendFullAd();
  static bool SendRewardAd();
  static bool SendFacebook();
  static bool SendYoutube();
  static bool SendShare();
  static bool SendToastMessage(const std::string& msg);
  static bool SendToastQuickMessage(const std::string& msg);
  static bool SendReview(const std::string& appName);
  static bool SendMoreGame();
  static bool SendHelp();
  static bool SendMultiplay();
  static bool SendMultiplay_MapIndex();
  static bool SendGameCrossData(const std::string& data);
  static bool SendGameRematch();
  static bool SendGameExit();
  static bool SendGameStartRematch();
  static bool SendLanguage(Consts::LANGUAGE language);

  // ---- from the host
  void AdaptReceive(const std::string& data);
  void AdaptReceiveInt(const std::string& receiveData);
  void AdaptReceiveString(const std::string& receiveData);
  void AdaptReceiveByteArray(const std::string& data);
  // Acts on one checked message.
  void Receive(RECVTYPE type, std::int32_t intData, const std::vector<std::string>& strData,
               const HostBytes& byteData);
  bool OnHostMessage(const std::string& method, const std::string& arg) override;

  // The message of an entry point, split and checked; nullopt with the reason in `why` when it
  // must be dropped. Free of effects (the fuzz target and tests use it).
  static std::optional<HostMessage> Parse(Entry entry, std::string_view text, std::string& why);
  static const char* EntryName(Entry entry);

  // The scene switch of a match that starts without its popup; installed by the scene loader.
  static inline AdaptSceneLoad sceneLoad;

  // The lobby and the shop shown again after gold changed, each only when it is open.
  static void RefreshLobby(bool itemList = false);
  static void RefreshShop();

 private:
  void Dispatch(Entry entry, const std::string& text);
  static void CommonRefresh();
  static void DisconnectTail(GameAction action);
};

}  // namespace game

template <>
struct EnumNames<game::SENDTYPE> {
  static constexpr std::array<const char*, 33> names{
      "UUID",          "APPNAME",          "APPVERSION",     "LOGIN",          "LOGOUT",
      "INAPP_PURCHASE", "REWARD",          "LEADERBOARD_VIEW", "ACHIEVEMENTS_VIEW", "LEADERBOARD_RECODE",
      "ACHIEVEMENTS_RECODE", "SAVEDGAME_SAVE", "SHOWMIDAD",   "HIDEMIDAD",      "SHOWAD",
      "HIDEAD",        "FULLAD",           "REWARDAD",       "FACEBOOK_LINK",  "YOUTUBE_LINK",
      "SHARE_LINK",    "TOAST",            "TOAST_QUICK",    "REVIEW",         "MOREGAMES",
      "HELP",          "GAME_MULTIGAME",   "GAME_MAPINDEX",  "GAME_CROSSDATA", "GAME_REMATCH",
      "GAME_EXIT",     "GAME_START_REMATCH", "LANGUAGE"};
};

template <>
struct EnumNames<game::RECVTYPE> {
  static constexpr std::array<const char*, 21> names{
      "APPNAME",    "APPVERSION",           "LANGUAGE",        "NATION",          "INAPPLIST",
      "LOGIN",      "LOGOUT",               "ADS_READY",       "ADS_REWARD",      "INAPP_PURCHASE",
      "SAVEDGAME_LOAD", "REWARD",           "GAME_MATCHROOMCREATE", "GAME_MATCHREADY", "GAME_MAPINDEX",
      "GAME_MATCHSTART", "GAME_CROSSDATA",  "GAME_REMATCH",    "GAME_SELFDISCONNECT", "GAME_ENEMYDISCONNECT",
      "IOS_SOUND"};
};
