#include "host/desktop/DesktopHost.h"

#include <cstdlib>

#include "engine/Console.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/Startup.h"
#include "engine/Storage.h"
#include "host/desktop/HostLocale.h"

#ifndef CURBSIDE_APP_NAME
#error "the build names the app (CURBSIDE_APP_NAME)"
#endif
#ifndef CURBSIDE_APP_VERSION
#error "the build gives the app's version (CURBSIDE_APP_VERSION)"
#endif

namespace curbside::desktop {
namespace {

// Message codes of the typed bridge that this host serves (the game's own tables are the
// reference; the host knows only the numbers).
constexpr std::int32_t kSendUUID = 0, kSendAppName = 1, kSendAppVersion = 2, kSendLogin = 3, kSendLogout = 4,
                       kSendPurchase = 5, kSendReward = 6, kSendSavedGame = 11, kSendRewardAd = 17, kSendToast = 21,
                       kSendToastQuick = 22, kSendMultiplay = 26, kSendLanguage = 32;
constexpr std::int32_t kRecvAppName = 0, kRecvAppVersion = 1, kRecvLanguage = 2, kRecvNation = 3, kRecvPrices = 4,
                       kRecvLogout = 6, kRecvSavedGame = 10, kRecvReward = 11, kRecvMatchRoomCreate = 12;
// Advert commands and the answers of a phone that has no advert to show.
constexpr const char* kCmdShowVideo = "6";
constexpr const char* kCmdShowInterstitial = "7";
constexpr const char* kCmdCloseVideo = "8";
constexpr const char* kCmdCloseInterstitial = "9";
// No saved game comes near this.
constexpr size_t kMaxSavedGameBytes = 1u << 20;

std::string Code(std::int32_t code) { return std::to_string(code); }

}  // namespace

const char* DesktopHost::AppName() { return CURBSIDE_APP_NAME; }
const char* DesktopHost::AppVersion() { return CURBSIDE_APP_VERSION; }

DesktopHost& DesktopHost::Instance() {
  static DesktopHost host;
  return host;
}

void DesktopHost::Answer(const char* entry, const std::string& text) { SendMessage(kBridgeNode, entry, text); }

bool DesktopHost::Call(const std::string& method, const game::HostArgs& args) {
  Debug::Log("DesktopHost " + method + game::HostActivity::Describe(args));
  if (method == "recv") {
    Recv(args);
  } else if (method == "receiveQuenxMessage") {
    Advert(std::get<std::string>(args[0]));
  } else if (method == "setListener") {
    listener_ = std::get<game::HostListener*>(args[0]);
  } else if (method == "Exit") {
    // The phone closes the application.
    engine::Console::RequestQuit();
  } else if (method != "MoreGame" && method != "SelectGuan" && method != "SelectCar" && method != "ShowPuseAD" &&
             method != "VURMEK") {
    return false;
  }
  // MoreGame: no store to open. SelectGuan, SelectCar, ShowPuseAD, VURMEK: nothing to show.
  return true;
}

// ---------------------------------------------------------------- start

void DesktopHost::Start() {
  Answer("AdaptReceiveString", Code(kRecvAppName) + "|" + AppName());
  Answer("AdaptReceiveString", Code(kRecvAppVersion) + "|" + AppVersion());
  const HostLocale locale = LocaleFromEnvironment();
  const std::int32_t language = Language();
  Debug::Log(std::string("DesktopHost: language ") + LanguageTag(language) +
             (RememberedLanguage() ? " (the player's choice)"
                                   : " from the locale" + (locale.source.empty() ? "" : " (" + locale.source + ")")));
  Answer("AdaptReceiveInt", Code(kRecvLanguage) + "|" + std::to_string(language));
  if (!locale.nation.empty()) Answer("AdaptReceiveString", Code(kRecvNation) + "|" + locale.nation);
  ReportPrices();
  OfferCatalogue(locale.nation);
  if (const std::string cloud = CloudCopy(); !cloud.empty()) {
    Debug::Log("DesktopHost: offering the saved game of the cloud copy");
    Answer("AdaptReceiveString", Code(kRecvSavedGame) + "|" + cloud);
  }
}

void DesktopHost::ReportPrices() {
  std::string text = Code(kRecvPrices);
  for (int i = 0; i < kGoldPacks; ++i) text += std::string("|") + kPriceUnavailable;
  Answer("AdaptReceiveString", text);
}

// ---------------------------------------------------------------- more games

void DesktopHost::OfferCatalogue(const std::string& nation) {
  const char* address = std::getenv(kCatalogueVariable);
  if (!address || !*address) return;
  // Android keys, PNG pictures, a wide screen, no push start; the game checks the address.
  const std::string fields[] = {"AOS_PACKAGE", "png", nation.empty() ? "none" : nation, AppName(), address, "0", "0"};
  std::string text;
  for (const std::string& f : fields) text += (text.empty() ? "" : "|") + f;
  SendMessage("MoreManager", "NativeMoreSet", text);
}

// ---------------------------------------------------------------- language

engine::Json DesktopHost::Settings() const {
  auto text = engine::Storage::Read(kSettingsPath, 4096);
  if (!text) return engine::Json::object();
  auto doc = engine::ParseJson(*text);
  if (doc && doc->is_object()) return *doc;
  Debug::Log(std::string("DesktopHost: ") + kSettingsPath + " is not a settings document; the defaults stand");
  return engine::Json::object();
}

std::optional<std::int32_t> DesktopHost::RememberedLanguage() const {
  const engine::Json doc = Settings();
  // Settings without a language choice (only a player name): the locale decides, nothing to say.
  if (!doc.contains("language")) return std::nullopt;
  if (doc["language"].is_string())
    if (auto l = LanguageFromTag(doc["language"].get<std::string>())) return l;
  Debug::Log(std::string("DesktopHost: ") + kSettingsPath + " holds no language the host knows; the locale decides");
  return std::nullopt;
}

std::int32_t DesktopHost::Language() const {
  if (auto l = RememberedLanguage()) return *l;
  return LocaleFromEnvironment().language;
}

bool DesktopHost::ChooseLanguage(std::int32_t language) {
  const char* tag = LanguageTag(language);
  if (!*tag) {
    Debug::Log("DesktopHost: language " + std::to_string(language) + " is not one of the 16; the choice is kept");
    return false;
  }
  // The other settings (the player's name) stay as they were.
  engine::Json settings = Settings();
  settings["language"] = tag;
  if (!engine::Storage::WriteAtomic(kSettingsPath, engine::DumpJson(settings)))
    Debug::Log(std::string("DesktopHost: ") + kSettingsPath + " could not be written; the choice lasts this run");
  Answer("AdaptReceiveInt", Code(kRecvLanguage) + "|" + std::to_string(language));
  return true;
}

// ---------------------------------------------------------------- matches

std::string DesktopHost::CleanPlayerName(std::string_view text) {
  std::string out;
  size_t chars = 0;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t len = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > text.size()) return "";
    for (size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return "";
    const bool dropped = len == 1 && (lead < 0x20 || lead == 0x7F || lead == '|');
    if (!dropped && !(len == 1 && lead == ' ' && out.empty())) {
      if (chars == kPlayerNameLength) break;
      out.append(text.substr(i, len));
      ++chars;
    }
    i += len;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string DesktopHost::PlayerName() const {
  const engine::Json doc = Settings();
  if (doc.contains("playerName") && doc["playerName"].is_string()) {
    const std::string name = CleanPlayerName(doc["playerName"].get<std::string>());
    if (!name.empty()) return name;
    Debug::Log(std::string("DesktopHost: the playerName of ") + kSettingsPath + " is not a usable name");
  }
  for (const char* variable : {"USER", "LOGNAME"})
    if (const char* login = std::getenv(variable))
      if (std::string name = CleanPlayerName(login); !name.empty()) return name;
  return "";
}

void DesktopHost::AnnounceMatchRoom() {
  // The room of a phone's game service, opened at once: there is no queue to wait in here.
  const std::string nation = LocaleFromEnvironment().nation;
  const std::string name = PlayerName();
  Debug::Log("DesktopHost: match room for \"" + name + "\" (" + (nation.empty() ? "no country" : nation) +
             "); no opponent on this desktop, the game makes one up");
  Answer("AdaptReceiveString", Code(kRecvMatchRoomCreate) + "|" + nation + "|" + name);
}

// ---------------------------------------------------------------- saved games

std::string DesktopHost::CloudCopy() const {
  auto text = engine::Storage::Read(kCloudPath, kMaxSavedGameBytes);
  return text ? *text : std::string();
}

void DesktopHost::KeepSavedGame(const std::string& document) {
  // Only a document with its write count is a saved game; anything else would be offered back.
  auto doc = engine::ParseJson(document);
  if (document.size() > kMaxSavedGameBytes || !doc || !doc->is_object() || !doc->contains("saveCount") ||
      !(*doc)["saveCount"].is_number_integer()) {
    Debug::Log("DesktopHost: the saved game is not a progress document; the cloud copy is kept as it was");
    return;
  }
  if (!engine::Storage::WriteAtomic(kCloudPath, document)) {
    Debug::Log(std::string("DesktopHost: ") + kCloudPath + " could not be written");
    return;
  }
  Debug::Log("DesktopHost: saved game kept (saveCount " + std::to_string((*doc)["saveCount"].get<std::int64_t>()) + ")");
}

// ---------------------------------------------------------------- the game's messages

void DesktopHost::Recv(const game::HostArgs& args) {
  const std::int32_t type = std::get<std::int32_t>(args[0]);
  const std::string* text = args.size() == 2 ? std::get_if<std::string>(&args[1]) : nullptr;
  const std::int32_t number = args.size() == 4 ? std::get<std::int32_t>(args[1]) : 0;
  switch (type) {
    case kSendAppName: Answer("AdaptReceiveString", Code(kRecvAppName) + "|" + AppName()); break;
    case kSendAppVersion: Answer("AdaptReceiveString", Code(kRecvAppVersion) + "|" + AppVersion()); break;
    case kSendLogin:
    case kSendLogout:
      // No game service to sign in to: the player stays signed out.
      Answer("AdaptReceive", Code(kRecvLogout));
      break;
    case kSendPurchase:
      // No store: the pack is not sold, the prices say so again and no gold is granted.
      Debug::Log("DesktopHost: no store; gold pack " + std::to_string(number) + " is not available");
      ReportPrices();
      break;
    case kSendReward:
    case kSendRewardAd:
      // No rewarded video: nothing is granted.
      Answer("AdaptReceiveInt", Code(kRecvReward) + "|0");
      break;
    case kSendSavedGame:
      if (text) KeepSavedGame(*text);
      break;
    case kSendLanguage: ChooseLanguage(number); break;
    case kSendMultiplay: AnnounceMatchRoom(); break;
    case kSendToast:
    case kSendToastQuick:
      if (text) {
        toasts_.push_back(*text);
        Debug::Log("DesktopHost toast: " + *text);
      }
      break;
    case kSendUUID:
    default:
      // Adverts, leaderboards and sharing are services this host has not; a match's map, ghost
      // data, rematch and exit have no opponent to go to.
      break;
  }
}

void DesktopHost::Advert(const std::string& json) {
  auto doc = engine::ParseJson(json);
  if (!doc || !doc->is_object() || !doc->contains("cmd") || !(*doc)["cmd"].is_string()) {
    Debug::Log("DesktopHost receiveQuenxMessage: not an advert command: " + json);
    return;
  }
  const std::string cmd = (*doc)["cmd"].get<std::string>();
  const char* close = cmd == kCmdShowVideo ? kCmdCloseVideo : cmd == kCmdShowInterstitial ? kCmdCloseInterstitial : nullptr;
  if (!close) return;  // set-up and banners: nothing to show, nothing to say
  if (!listener_) {
    Debug::Log("DesktopHost receiveQuenxMessage: no listener for the answer");
    return;
  }
  // No advert was shown: closed at once, not watched.
  engine::Json answer = engine::Json::object();
  answer["cmd"] = close;
  answer["flag"] = "0";
  SendToListener(listener_, engine::DumpJson(answer));
}

}  // namespace curbside::desktop

CURBSIDE_STARTUP(DesktopHost, 41) { game::HostActivity::Install(&curbside::desktop::DesktopHost::Instance()); }
