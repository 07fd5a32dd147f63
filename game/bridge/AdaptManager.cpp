/*
 * Carries messages between the host and the game. Inbound, the host's method name selects an
 * entry, Parse splits the text at each '|' and checks it, and Receive applies the result to
 * MainManager and to the views that are open; a message that fails a check is logged and dropped
 * whole. Outbound, the Send functions hand a numeric type code and its data to HostActivity. The
 * multiplayer flags in MainManager link separate messages, so the order in which they are read and
 * changed matters. A new inbound type needs its field needs, its value checks and its case in
 * Receive to agree.
 */
#include "game/bridge/AdaptManager.h"

#include <charconv>

#include "engine/Log.h"
#include "engine/Storage.h"
#include "game/data/FileManager.h"
#include "game/data/MainManager.h"
#include "game/data/MetaInfo.h"
#include "game/support/TextManager.h"
#include "game/ui/UIManager.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(AdaptManager);

using Consts::MetaInfo;

namespace {

// No message of ours comes near this: a saved game is at most one stored document.
constexpr size_t kMaxMessageBytes = FileManager::kMaxDocumentBytes + 1024;

// What a type reads besides its code.
struct Needs {
  bool number = false;
  // A minimum, not an exact count: further text fields are accepted.
  size_t strings = 0;
};

// The string count must cover the highest index that CheckValues and Receive use for the type.
// GAME_MATCHSTART needs 5 because its map index is read from field 4. Types that fall to the
// default read nothing but their code and may come through whichever entry the host picks.
Needs NeedsOf(RECVTYPE type) {
  switch (type) {
    case RECVTYPE::APPNAME:
    case RECVTYPE::APPVERSION:
    case RECVTYPE::NATION:
    case RECVTYPE::INAPPLIST:
    case RECVTYPE::SAVEDGAME_LOAD:
    case RECVTYPE::GAME_CROSSDATA: return {false, 1};
    case RECVTYPE::GAME_MATCHROOMCREATE: return {false, 2};
    case RECVTYPE::GAME_MATCHSTART: return {false, 5};
    case RECVTYPE::LANGUAGE:
    case RECVTYPE::INAPP_PURCHASE:
    case RECVTYPE::REWARD:
    case RECVTYPE::IOS_SOUND: return {true, 0};
    default: return {};
  }
}

std::string TypeText(RECVTYPE type) {
  return std::string(EnumName(type)) + " (" + std::to_string(static_cast<std::int32_t>(type)) + ")";
}

// A whole field of decimal digits with an optional minus, inside int32.
std::optional<std::int32_t> ParseDecimal(std::string_view field) {
  std::int32_t v = 0;
  const char* end = field.data() + field.size();
  // from_chars takes no leading blank or plus sign and reports overflow. "12a" stops before the
  // end and "2147483648" does not fit, so both are refused, while "-5" gives -5.
  auto [ptr, ec] = std::from_chars(field.data(), end, v, 10);
  if (field.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return v;
}

// The result has at least one field, even for empty text, which is why Parse can read fields[0]
// untested. "7|a||b" gives "7", "a", "" and "b", and a trailing bar adds an empty field. The views
// point into the given text, which must outlive them.
std::vector<std::string_view> SplitFields(std::string_view text) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    const size_t bar = text.find('|', start);
    fields.push_back(text.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    if (bar == std::string_view::npos) return fields;
    start = bar + 1;
  }
}

// A nation code names a flag sprite: two ASCII letters (taken in lower case), or empty where the
// match popup has its own default.
bool NormaliseNation(std::string& code, bool emptyAllowed) {
  if (code.empty()) return emptyAllowed;
  if (code.size() != 2) return false;
  for (char& c : code) {
    // Works in place, so "KR" becomes "kr". The lowering comes before the range test, which then
    // needs to know only a to z.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c < 'a' || c > 'z') return false;
  }
  return true;
}

// Range checks of the fields a type reads. False with the reason.
bool CheckValues(HostMessage& m, std::string& why) {
  // Runs for parsed messages and again in Receive, which can also be called directly with typed
  // values. The message is not const because nation codes are put into lower case here.
  const Needs needs = NeedsOf(m.type);
  // The count comes before the switch, since the cases below index strData without looking at its
  // size.
  if (m.strData.size() < needs.strings) {
    why = TypeText(m.type) + " needs " + std::to_string(needs.strings) + " text field" +
          (needs.strings > 1 ? "s" : "") + ", got " + std::to_string(m.strData.size());
    return false;
  }
  switch (m.type) {
    case RECVTYPE::LANGUAGE:
      if (!EnumFromValue<Consts::LANGUAGE>(m.intData)) {
        why = "language " + std::to_string(m.intData) + " is not one of the 16";
        return false;
      }
      break;
    case RECVTYPE::INAPP_PURCHASE:
      // The negative case is ruled out before the cast to size_t; the rest must be an index into
      // the gold list.
      if (m.intData < 0 || static_cast<size_t>(m.intData) >= MetaInfo::InAppGoldList.size()) {
        why = "no gold pack " + std::to_string(m.intData);
        return false;
      }
      break;
    case RECVTYPE::NATION:
      if (!NormaliseNation(m.strData[0], false)) {
        why = "nation \"" + m.strData[0] + "\" is not a two-letter country code";
        return false;
      }
      break;
    case RECVTYPE::GAME_MATCHROOMCREATE:
      if (!NormaliseNation(m.strData[0], true)) {
        why = "nation \"" + m.strData[0] + "\" is not a two-letter country code";
        return false;
      }
      break;
    case RECVTYPE::GAME_MATCHSTART: {
      // Fields 0 and 2 are the two nation codes. Fields 1 and 3 are names, which may be any text.
      for (size_t i : {size_t{0}, size_t{2}})
        if (!NormaliseNation(m.strData[i], true)) {
          why = "nation \"" + m.strData[i] + "\" is not a two-letter country code";
          return false;
        }
      const auto map = ParseDecimal(m.strData[4]);
      // -1 stands for no agreed map. Real maps count from 1, so "0" is refused, as is text that is
      // not a whole decimal number.
      if (!map || (*map != -1 && (*map < 1 || *map > MetaInfo::multiStageCount))) {
        why = "map index \"" + m.strData[4] + "\" is not -1 or a map from 1 to " +
              std::to_string(MetaInfo::multiStageCount);
        return false;
      }
      break;
    }
    default: break;
  }
  return true;
}

MainManager* Main() { return MainManager::Instance(); }

// Finds the open view under the target's name and casts it to the interface that takes bridge
// messages. Null means there is nothing to update, and callers simply skip it. A view that is not
// open is ordinary and stays quiet; only an open view of the wrong type is logged.
template <class Target>
Target* OpenTarget() {
  if (!UIManager::HasInstance()) return nullptr;
  ViewBase* view = UIManager::Instance()->GetView(Target::kViewName);
  if (!view) return nullptr;
  auto* target = dynamic_cast<Target*>(view);
  if (!target) Debug::Log(std::string("AdaptManager: the open ") + Target::kViewName + " does not take bridge messages");
  return target;
}

ViewBase* OpenView(const char* name) {
  return UIManager::HasInstance() ? UIManager::Instance()->GetView(name) : nullptr;
}

bool IsTop(const char* name) { return UIManager::HasInstance() && UIManager::Instance()->IsTopView(name); }

void ShowPopup(const char* name, const Options& options, const std::string& forWhat) {
  if (!UIManager::Instance()->Show(name, options)) Debug::Log("AdaptManager: " + forWhat + ": " + name + " did not open");
}

std::string Text(TextList key) { return TextManager::Instance()->GetText(key); }

}  // namespace

// ---------------------------------------------------------------- to the host

bool AdaptManager::send(SENDTYPE type, std::int32_t number1, std::int32_t number2, std::int32_t number3) {
  // The type code goes first in each form of send, followed by numbers, one text or bytes. The
  // host method is "recv" in all of them, so the code is what tells the messages apart.
  return HostActivity::Send("recv", {static_cast<std::int32_t>(type), number1, number2, number3});
}

bool AdaptManager::send(SENDTYPE type, const std::string& data) {
  return HostActivity::Send("recv", {static_cast<std::int32_t>(type), data});
}

bool AdaptManager::send(SENDTYPE type, const HostBytes& data) {
  return HostActivity::Send("recv", {static_cast<std::int32_t>(type), data});
}

bool AdaptManager::SendUUID() { return send(SENDTYPE::UUID, Main()->uuid); }
bool AdaptManager::SendAppName() { return send(SENDTYPE::APPNAME); }
bool AdaptManager::SendAppVersion() { return send(SENDTYPE::APPVERSION); }
bool AdaptManager::SendSignIn() { return send(SENDTYPE::LOGIN); }
bool AdaptManager::SendSignOut() { return send(SENDTYPE::LOGOUT); }
bool AdaptManager::SendInappPurchase(std::int32_t index) { return send(SENDTYPE::INAPP_PURCHASE, index); }
bool AdaptManager::SendReward() { return send(SENDTYPE::REWARD); }
bool AdaptManager::SendLeaderboards() { return send(SENDTYPE::LEADERBOARD_VIEW); }
bool AdaptManager::SendAchivements() { return send(SENDTYPE::ACHIEVEMENTS_VIEW); }
bool AdaptManager::SendLeaderboardRecode(std::int32_t type, std::int32_t count) {
  return send(SENDTYPE::LEADERBOARD_RECODE, type, count);
}
bool AdaptManager::SendAchievementRecode(std::int32_t type, std::int32_t count) {
  return send(SENDTYPE::ACHIEVEMENTS_RECODE, type, count);
}

bool AdaptManager::SendGooglePlaySave() {
  auto stored = engine::Storage::Read(FileManager::kUserInfoPath, FileManager::kMaxDocumentBytes);
  // The stored text is sent exactly as it was written. If it is missing or empty, a document is
  // made from the progress in memory, so the host still gets a usable record.
  const std::string text = stored && !stored->empty() ? *stored : Consts::ToDocument(Main()->GetUserInfo());
  Debug::Log("CUSTOM sendGooPlaySave : " + text);
  return send(SENDTYPE::SAVEDGAME_SAVE, text);
}

bool AdaptManager::SendShowMidAd() { return send(SENDTYPE::SHOWMIDAD); }
bool AdaptManager::SendHideMidAd() { return send(SENDTYPE::HIDEMIDAD); }
bool AdaptManager::SendShowBarAd() { return send(SENDTYPE::SHOWAD); }
bool AdaptManager::SendHideBarAd() { return send(SENDTYPE::HIDEAD); }
bool AdaptManager::SendFullAd() { return send(SENDTYPE::FULLAD); }
bool AdaptManager::SendRewardAd() { return send(SENDTYPE::REWARDAD); }
bool AdaptManager::SendFacebook() { return send(SENDTYPE::FACEBOOK_LINK); }
bool AdaptManager::SendYoutube() { return send(SENDTYPE::YOUTUBE_LINK); }
bool AdaptManager::SendShare() { return send(SENDTYPE::SHARE_LINK); }
bool AdaptManager::SendToastMessage(const std::string& msg) { return send(SENDTYPE::TOAST, msg); }
bool AdaptManager::SendToastQuickMessage(const std::string& msg) { return send(SENDTYPE::TOAST_QUICK, msg); }
bool AdaptManager::SendReview(const std::string& appName) { return send(SENDTYPE::REVIEW, appName); }
bool AdaptManager::SendMoreGame() { return send(SENDTYPE::MOREGAMES); }
bool AdaptManager::SendHelp() { return send(SENDTYPE::HELP); }
bool AdaptManager::SendMultiplay() { return send(SENDTYPE::GAME_MULTIGAME); }
bool AdaptManager::SendMultiplay_MapIndex() { return send(SENDTYPE::GAME_MAPINDEX, Main()->GetMultiStage()); }
bool AdaptManager::SendGameCrossData(const std::string& data) { return send(SENDTYPE::GAME_CROSSDATA, data); }
bool AdaptManager::SendGameRematch() { return send(SENDTYPE::GAME_REMATCH); }
bool AdaptManager::SendGameExit() { return send(SENDTYPE::GAME_EXIT); }
bool AdaptManager::SendGameStartRematch() { return send(SENDTYPE::GAME_START_REMATCH); }

bool AdaptManager::SendLanguage(Consts::LANGUAGE language) {
  // An enum variable can hold a number that names no language after a cast, and such a number must
  // not reach the host.
  if (!IsDefined(language)) {
    Debug::Log("AdaptManager.SendLanguage: language " + std::to_string(static_cast<std::int32_t>(language)) +
               " is not one of the 16");
    return false;
  }
  return send(SENDTYPE::LANGUAGE, static_cast<std::int32_t>(language));
}

// ---------------------------------------------------------------- from the host

const char* AdaptManager::EntryName(Entry entry) {
  // These are the method names the host calls. OnHostMessage compares against them, so changing
  // one changes the protocol and not just the log text.
  switch (entry) {
    case Entry::Receive: return "AdaptReceive";
    case Entry::ReceiveInt: return "AdaptReceiveInt";
    case Entry::ReceiveString: return "AdaptReceiveString";
    case Entry::ReceiveByteArray: return "AdaptReceiveByteArray";
  }
  return "";
}

// Checks in order of cost and need: length, type code, the fields in the form the entry calls for,
// whether the type may use that entry, then the values. Any failure returns nothing and puts the
// reason in why. Through ReceiveString, a known code followed by "|a|b" gives strData {"a", "b"}.
std::optional<HostMessage> AdaptManager::Parse(Entry entry, std::string_view text, std::string& why) {
  // Measured before splitting, so that an oversized text is not cut into a long list of fields
  // first.
  if (text.size() > kMaxMessageBytes) {
    why = "a message of " + std::to_string(text.size()) + " bytes is longer than any the bridge knows";
    return std::nullopt;
  }
  const std::vector<std::string_view> fields = SplitFields(text);
  const auto code = ParseDecimal(fields[0]);
  if (!code) {
    // Only the first 32 characters are quoted, which keeps a long garbage message from filling the
    // log.
    why = "the type \"" + std::string(fields[0].substr(0, 32)) + "\" is not a decimal number";
    return std::nullopt;
  }
  const auto type = EnumFromValue<RECVTYPE>(*code);
  if (!type) {
    why = "type " + std::to_string(*code) + " is not a message the game knows";
    return std::nullopt;
  }
  HostMessage m;
  m.type = *type;
  const Needs needs = NeedsOf(m.type);
  switch (entry) {
    case Entry::Receive: break;
    case Entry::ReceiveInt: {
      if (fields.size() < 2) {
        why = TypeText(m.type) + " came without its number";
        return std::nullopt;
      }
      // Only the field after the code is read; fields beyond it are ignored.
      const auto number = ParseDecimal(fields[1]);
      if (!number) {
        why = "the number \"" + std::string(fields[1].substr(0, 32)) + "\" of " + TypeText(m.type) +
              " is not a decimal int32";
        return std::nullopt;
      }
      m.intData = *number;
      break;
    }
    case Entry::ReceiveString:
      // Each bar separates and there is no escape for it, so a text that contains one arrives as
      // two entries.
      for (size_t i = 1; i < fields.size(); ++i) m.strData.emplace_back(fields[i]);
      break;
    case Entry::ReceiveByteArray:
      for (size_t i = 1; i < fields.size(); ++i) {
        const auto b = ParseDecimal(fields[i]);
        // The range is tested on the int32 before narrowing; otherwise 256 would wrap to 0 and
        // pass as a byte.
        if (!b || *b < 0 || *b > 255) {
          why = "byte field " + std::to_string(i) + " \"" + std::string(fields[i].substr(0, 32)) +
                "\" is not a value from 0 to 255";
          return std::nullopt;
        }
        m.byteData.push_back(static_cast<std::uint8_t>(*b));
      }
      break;
  }
  // Without this test a type that needs a number would go on with the default intData, as if the
  // host had sent that value.
  if (needs.number && entry != Entry::ReceiveInt) {
    why = TypeText(m.type) + " needs a number and came through " + EntryName(entry);
    return std::nullopt;
  }
  if (needs.strings > 0 && entry != Entry::ReceiveString) {
    why = TypeText(m.type) + " needs text fields and came through " + EntryName(entry);
    return std::nullopt;
  }
  if (!CheckValues(m, why)) return std::nullopt;
  return m;
}

void AdaptManager::Dispatch(Entry entry, const std::string& text) {
  std::string why;
  auto m = Parse(entry, text, why);
  if (!m) {
    Debug::Log(std::string("AdaptManager.") + EntryName(entry) + ": " + why + "; message dropped");
    return;
  }
  Receive(m->type, m->intData, m->strData, m->byteData);
}

void AdaptManager::AdaptReceive(const std::string& data) { Dispatch(Entry::Receive, data); }
void AdaptManager::AdaptReceiveInt(const std::string& receiveData) { Dispatch(Entry::ReceiveInt, receiveData); }
void AdaptManager::AdaptReceiveString(const std::string& receiveData) { Dispatch(Entry::ReceiveString, receiveData); }
void AdaptManager::AdaptReceiveByteArray(const std::string& data) { Dispatch(Entry::ReceiveByteArray, data); }

// True means that the method name belongs to the bridge, even when the message itself was then
// dropped. False tells the caller that the name is not one of the four entries.
bool AdaptManager::OnHostMessage(const std::string& method, const std::string& arg) {
  for (Entry e : {Entry::Receive, Entry::ReceiveInt, Entry::ReceiveString, Entry::ReceiveByteArray})
    if (method == EntryName(e)) {
      Dispatch(e, arg);
      return true;
    }
  return false;
}

// Applies one message. The arguments are copied into a HostMessage because CheckValues rewrites
// nation codes; the cases below read that copy through s and not the caller's strings.
void AdaptManager::Receive(RECVTYPE type, std::int32_t intData, const std::vector<std::string>& strData,
                           const HostBytes& byteData) {
  HostMessage m{type, intData, strData, byteData};
  std::string why;
  if (!IsDefined(type)) {
    Debug::Log("AdaptManager.Receive: type " + std::to_string(static_cast<std::int32_t>(type)) +
               " is not a message the game knows; message dropped");
    return;
  }
  if (!CheckValues(m, why)) {
    Debug::Log("AdaptManager.Receive: " + why + "; message dropped");
    return;
  }
  const auto& s = m.strData;
  MainManager* main = Main();
  switch (m.type) {
    case RECVTYPE::APPNAME: main->appName = s[0]; break;
    case RECVTYPE::APPVERSION: main->appVersion = s[0]; break;
    case RECVTYPE::LANGUAGE: {
      const auto language = static_cast<Consts::LANGUAGE>(m.intData);
      main->language = language;
      TextManager::Instance()->ReadTextData(language);
      lang::Lang::ReloadLanguage();
      break;
    }
    case RECVTYPE::NATION: main->nation = s[0]; break;
    case RECVTYPE::INAPPLIST: {
      auto& prices = main->InAppPriceList;
      // Field i is the price of pack i, and the shorter list sets the end. "a||c" changes packs 0
      // and 2 and leaves pack 1 as it was, and surplus fields are ignored.
      for (size_t i = 0; i < s.size() && i < prices.size(); ++i) {
        if (s[i].empty()) {
          Debug::Log("AdaptManager: INAPPLIST: gold pack " + std::to_string(i) + " came without a price; kept \"" +
                     prices[i] + "\"");
          continue;
        }
        prices[i] = s[i];
      }
      // The shop shows the prices; an open one follows at once.
      RefreshShop();
      break;
    }
    case RECVTYPE::LOGIN:
      main->signIn = true;
      main->CheckAchievement(-1);
      main->CheckLeaderboard(-1);
      break;
    case RECVTYPE::LOGOUT: break;
    case RECVTYPE::ADS_READY:
      Debug::Log("AdsReadyReceive");
      main->SetVideoAds(true, 1);
      CommonRefresh();
      break;
    case RECVTYPE::ADS_REWARD:
      // The gold is added before the write, so the stored record already holds it, and the views
      // are refreshed last to show the new total.
      main->AddGold(MetaInfo::adsVideoGold);
      main->SetVideoAds(false, 0);
      main->SetVideoAds(false, 1);
      main->WriteUserInfo(true);
      CommonRefresh();
      break;
    case RECVTYPE::INAPP_PURCHASE:
      main->BuyInapp(m.intData);
      RefreshLobby();
      RefreshShop();
      break;
    case RECVTYPE::SAVEDGAME_LOAD:
      // An empty text carries no saved game, so the present progress stays untouched.
      if (s[0].empty()) break;
      main->RestoreSavedGame(s[0]);
      RefreshLobby(true);
      break;
    case RECVTYPE::REWARD: {
      // Looks for the lobby when it is called, not now, so it does no harm if the lobby has been
      // closed by the time the popup is confirmed.
      const LambdaFunc ok = [] { RefreshLobby(); };
      // Zero and negative amounts bring up the failure message and add no gold. An amount of 100
      // adds 100, writes the record and then opens the reward popup.
      if (m.intData < 1) {
        ShowPopup(kMessagePopup, Options{{"type", MP_TYPE_OK}, {"msg", Text(TextList::REWARD_FAIL2)}, {"ads", true}, {"ok", ok}},
                  "REWARD");
      } else {
        main->AddGold(m.intData);
        main->WriteUserInfo(true);
        ShowPopup(kRewardPopup, Options{{"title", Text(TextList::REWARD_SUCCESS)}, {"gold", m.intData}, {"ok", ok}},
                  "REWARD");
      }
      break;
    }
    case RECVTYPE::GAME_MATCHROOMCREATE: {
      const Options options{{"nation1", s[0]}, {"name1", s[1]}};
      // Already searching: the popup takes the new values.
      if (ViewBase* popup = OpenView(kMultiMatchPopup)) popup->Initialize(options);
      else ShowPopup(kMultiMatchPopup, options, "GAME_MATCHROOMCREATE");
      break;
    }
    case RECVTYPE::GAME_MATCHREADY:
      // With no match popup open there is nothing waiting, so the message has no effect.
      if (ViewBase* popup = OpenView(kMultiMatchPopup)) popup->Initialize(Options{{"isWaiting", true}});
      break;
    case RECVTYPE::GAME_MAPINDEX: SendMultiplay_MapIndex(); break;
    case RECVTYPE::GAME_MATCHSTART: {
      main->multiPlaying = true;
      // Flags from an earlier match are cleared. A leftover multiEnemyDisconnect would silence the
      // next disconnect, and a leftover rematch flag could start a rematch that was not agreed.
      main->multiEnemyDisconnect = main->multiEnemyRematch = main->multiMyRematch = false;
      // The optional can be read directly because CheckValues has already parsed this same field
      // with success.
      const std::int32_t mapIndex = *ParseDecimal(s[4]);
      Options options{{"nation1", s[0]}, {"name1", s[1]}, {"nation2", s[2]}, {"name2", s[3]}, {"mapIndex", mapIndex}};
      if (ViewBase* popup = OpenView(kMultiMatchPopup)) {
        // An open popup is given the match data, and the scene load below is skipped so that this
        // message does not start the match as well.
        popup->Initialize(options);
        break;
      }
      // Set from the index the host sent, before a random stage replaces it: index 1 gives true
      // and stage 1, while -1 gives false and a drawn stage.
      options.Set("isRealMulti", mapIndex != -1);
      // No agreed map: a random one, as the match popup draws when it starts a match itself.
      const std::int32_t stage = mapIndex == -1 ? main->GetMultiStage() : mapIndex;
      if (!sceneLoad) {
        Debug::Log("AdaptManager: GAME_MATCHSTART: no scene loader to start the match");
      } else if (!sceneLoad("Scene/Game", stage, GM_MULTI, false, options)) {
        Debug::Log("AdaptManager: GAME_MATCHSTART: the game scene did not start");
      }
      break;
    }
    case RECVTYPE::GAME_CROSSDATA:
      // Ghost data is of use only to an open game screen; without one it is dropped.
      if (auto* game = OpenTarget<AdaptGameTarget>()) game->RecvGhostData(s[0]);
      break;
    case RECVTYPE::GAME_REMATCH:
      main->multiEnemyRematch = true;
      main->multiEnemyDisconnect = false;
      // A rematch starts only when both sides want it. If the player asked first, this message
      // completes the pair; if not, the flag just set records the other side's wish. The toast is
      // sent in both cases.
      if (main->multiMyRematch) SendGameStartRematch();
      SendToastMessage(Text(TextList::MULTI_REMATCH));
      break;
    case RECVTYPE::GAME_SELFDISCONNECT:
    case RECVTYPE::GAME_ENEMYDISCONNECT: {
      const bool self = m.type == RECVTYPE::GAME_SELFDISCONNECT;
      // The toast and the exit message go out once per match. DisconnectTail clears multiPlaying
      // and sets multiEnemyDisconnect, so a second report, such as the player's own loss after the
      // opponent's, fails this test. The test must therefore stay ahead of the tail, which runs
      // for each report.
      if (main->multiPlaying && !main->multiEnemyDisconnect) {
        SendToastMessage(Text(self ? TextList::MULTI_CONNECTLOST : TextList::MULTI_LEFTROOM));
        SendGameExit();
      }
      DisconnectTail(self ? GA_SELFDISCONNECT : GA_ENEMYDISCONNECT);
      break;
    }
    case RECVTYPE::IOS_SOUND:
      if (MainManager::audioHooks.setVolumeBgm)
        MainManager::audioHooks.setVolumeBgm(m.intData == 0 ? 0.0f : (main->GetAudioBgm() ? 1.0f : 0.0f));
      break;
  }
}

// The item list is refreshed only on request, as after a restored saved game, which can change
// more than the gold.
void AdaptManager::RefreshLobby(bool itemList) {
  if (auto* lobby = OpenTarget<AdaptLobbyTarget>()) {
    lobby->Refresh();
    if (itemList) lobby->Refresh_ItemList();
  }
}

void AdaptManager::RefreshShop() {
  if (auto* shop = OpenTarget<AdaptShopTarget>()) shop->Refresh();
}

// Lobby and result view both depend on the gold and the ad state, and each is skipped if it is not
// open.
void AdaptManager::CommonRefresh() {
  RefreshLobby();
  if (auto* result = OpenTarget<AdaptResultTarget>()) {
    result->Refresh_Gold(Main()->GetUserGold(), true);
    result->Refresh_RewardBtns();
  }
}

void AdaptManager::DisconnectTail(GameAction action) {
  // The game screen handles the action first, while the flags still describe the running match;
  // they change only afterwards.
  if (auto* game = OpenTarget<AdaptGameTarget>()) game->RunGameAction(action, Options());
  MainManager* main = Main();
  main->multiPlaying = false;
  main->multiEnemyRematch = false;
  main->multiEnemyDisconnect = true;
  if (IsTop(kMultiMatchPopup)) UIManager::Instance()->Hide(kMultiMatchPopup, true);
  // Asked again after the popup was hidden, as the top view may have changed. The flags are
  // already final here, so the result view refreshes from the state after the disconnect.
  if (IsTop(AdaptResultTarget::kViewName))
    if (auto* result = OpenTarget<AdaptResultTarget>()) result->Refresh_Multi();
}

}  // namespace game
