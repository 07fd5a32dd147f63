// Console commands of the advertising channel and the catalogue: `ads` shows the channel's state
// and asks for adverts as the screens do; `moregames` shows the catalogue's state, waits for its
// downloads or opens its screen.
#include <chrono>
#include <string>
#include <thread>

#include "engine/Console.h"
#include "engine/Engine.h"
#include "engine/Json.h"
#include "engine/Startup.h"
#include "engine/net/Http.h"
#include "game/bridge/AdsManagerInfo.h"
#include "game/bridge/MoreManager.h"
#include "game/bridge/UIMoregames.h"
#include "game/data/Const.h"
#include "game/ui/UIManager.h"

namespace game {
namespace {

constexpr int kWaitSeconds = 20;

void PrintAdsState(AdsManagerInfo* ads) {
  engine::Json j = engine::Json::object();
  j["requestDone"] = ads->requestDone();
  j["hasInit"] = ads->hasInit();
  j["pending"] = ads->hasPendingCallback();
  j["adShow"] = Const::adShow;
  j["permanent_banner"] = Const::permanent_banner;
  j["forceToExit"] = Const::forceToExit;
  j["autoVedio"] = Const::autoVedio;
  engine::Console::Print(engine::DumpJson(j));
}

void AdsCommand(const engine::Console::Args& a) {
  AdsManagerInfo* ads = AdsManagerInfo::Instance();
  if (!ads) return engine::Console::Print("ads: no advertising channel");
  if (a.empty()) return PrintAdsState(ads);
  if (a.size() != 1) return engine::Console::PrintUsage("ads");
  // The callback says on the console that a completion reached it.
  const std::string what = a[0];
  auto report = [what] { engine::Console::Print("ads: " + what + " completed"); };
  if (what == "video") ads->PlayAdsVideo(report);
  else if (what == "interstitial") ads->AddInsertScreenAds(report);
  else if (what == "banner") ads->ShowBanner(report);
  else if (what == "hidebanner") ads->HideBanner(report);
  else if (what == "more") ads->MoreGame();
  else return engine::Console::PrintUsage("ads");
  engine::Console::Print("ads: asked for " + what);
}

void MoreGamesCommand(const engine::Console::Args& a) {
  MoreManager* more = MoreManager::Instance();
  if (a.empty()) {
    engine::Json j = engine::Json::object();
    j["ready"] = more->ready();
    j["games"] = more->games().size();
    j["icons"] = more->iconCount();
    j["frames"] = more->frameCount();
    j["viewRate"] = more->viewRate();
    j["layout"] = more->screen() == _row ? "wide" : "tall";
    j["installed"] = more->m_strInstallList().size();
    return engine::Console::Print(engine::DumpJson(j));
  }
  if (a.size() == 1 && a[0] == "wait") {
    // Downloads run in real time: frames go on until the catalogue is ready or nothing is in
    // flight any more, for at most kWaitSeconds.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
    int frames = 0;
    while (!more->ready() && std::chrono::steady_clock::now() < end) {
      engine::Engine::Frame();
      ++frames;
      if (engine::HttpRequest::inFlight() == 0 && frames > 2) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return engine::Console::Print(std::string("moregames: ") + (more->ready() ? "ready" : "not ready") + " after " +
                                  std::to_string(frames) + " frames");
  }
  if (a.size() == 1 && a[0] == "show") {
    if (!more->ready()) return engine::Console::Print("moregames: the catalogue is not ready");
    ViewBase* view = UIManager::Instance()->Show(UIMoregames::GetViewName());
    return engine::Console::Print(view ? "moregames: shown" : "moregames: no catalogue screen");
  }
  engine::Console::PrintUsage("moregames");
}

}  // namespace
}  // namespace game

CURBSIDE_STARTUP(MoreCommands, 47) {
  engine::Console::Register("ads", "ads [video|interstitial|banner|hidebanner|more]", game::AdsCommand);
  engine::Console::Register("moregames", "moregames [wait|show]", game::MoreGamesCommand);
}
