#include "host/desktop/DesktopHost.h"

#include "engine/Console.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/Startup.h"

namespace curbside::desktop {
namespace {

// Message codes of the typed bridge that this host answers (the game's own tables are the
// reference; the host knows only the numbers).
constexpr std::int32_t kSendAppName = 1, kSendAppVersion = 2, kSendReward = 6, kSendToast = 21,
                       kSendToastQuick = 22;
constexpr std::int32_t kRecvAppName = 0, kRecvAppVersion = 1, kRecvReward = 11;
// Advert commands and the answers of a phone that has no advert to show.
constexpr const char* kCmdShowVideo = "6";
constexpr const char* kCmdShowInterstitial = "7";
constexpr const char* kCmdCloseVideo = "8";
constexpr const char* kCmdCloseInterstitial = "9";

}  // namespace

DesktopHost& DesktopHost::Instance() {
  static DesktopHost host;
  return host;
}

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

void DesktopHost::Recv(const game::HostArgs& args) {
  const std::int32_t type = std::get<std::int32_t>(args[0]);
  const std::string* text = args.size() == 2 ? std::get_if<std::string>(&args[1]) : nullptr;
  switch (type) {
    case kSendAppName:
      SendMessage(kBridgeNode, "AdaptReceiveString", std::to_string(kRecvAppName) + "|" + kAppName);
      break;
    case kSendAppVersion:
      SendMessage(kBridgeNode, "AdaptReceiveString", std::to_string(kRecvAppVersion) + "|" + kAppVersion);
      break;
    case kSendReward:
      // No reward service: nothing is granted.
      SendMessage(kBridgeNode, "AdaptReceiveInt", std::to_string(kRecvReward) + "|0");
      break;
    case kSendToast:
    case kSendToastQuick:
      if (text) {
        toasts_.push_back(*text);
        Debug::Log("DesktopHost toast: " + *text);
      }
      break;
    default:
      // Sign-in, store, adverts, sharing, cloud saves and matches are services this host has not.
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
