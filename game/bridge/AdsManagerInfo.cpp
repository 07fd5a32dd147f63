/*
 * Fetches the advertising switches over HTTP, then carries commands to the host and its answers
 * back to a waiting callback. Awake registers the listener and starts RequestServer, a routine
 * that waits frame by frame and ends in checkInit whether or not the request worked. Show and hide
 * calls go through Request, which stores one callback before it sends a command. The host's text
 * returns through ExActivityListener to ReceiveJavaMessage, which decides whether that callback
 * runs. The switches are written to Const, not kept in the component.
 */
#include "game/bridge/AdsManagerInfo.h"

#include <cstdlib>

#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Scene.h"
#include "engine/Startup.h"
#include "engine/net/Http.h"
#include "game/data/Const.h"
#include "game/data/Settings.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(AdsManagerInfo);

namespace {

// The switch answer is a few hundred bytes; a slow or silent server must not hold the set-up.
engine::HttpLimits SwitchLimits() {
  engine::HttpLimits l;
  l.maxBytes = 64 * 1024;
  l.timeout = std::chrono::seconds(10);
  l.connectTimeout = std::chrono::seconds(5);
  return l;
}

// "1" (or the number 1) is on; anything else, off.
bool ReadsAsOne(const engine::Json& v) {
  if (v.is_number_integer()) return v.get<std::int64_t>() == 1;
  if (!v.is_string()) return false;
  const std::string s = v.get<std::string>();
  // Trims blanks and tabs only: " 1 " gives a = 1 and b = 1, so the substring is "1". "10" stays
  // off, and so do true and 1.0, which are neither integers nor strings. For a blank string a is
  // npos, which stops the test before substr.
  const size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a != std::string::npos && s.substr(a, b - a + 1) == "1";
}

// Leaves out alone when the id is absent, so the switch keeps its value. An id that is present but
// malformed, or has no status, turns the switch off.
bool FeatureOn(const engine::Json& data, const char* id, bool& out) {
  if (!data.contains(id)) return false;
  const engine::Json& f = data[id];
  out = f.is_object() && f.contains("status") && ReadsAsOne(f["status"]);
  return true;
}

}  // namespace

void ExActivityListener::sendToQuenx(const std::string& ss) {
  Debug::Log("==============" + ss);
  if (AdsManagerInfo* ads = AdsManagerInfo::Instance()) ads->ReceiveJavaMessage(ss);
  else Debug::Log("ExActivityListener.sendToQuenx: no advertising channel; the answer is dropped");
}

AdsManagerInfo* AdsManagerInfo::Instance() { return _instance; }

AdsManagerInfo* AdsManagerInfo::Create() {
  if (_instance) return _instance;
  engine::Node* n = engine::Node::Create(kNodeName);
  return n->AddComponent<AdsManagerInfo>();
}

std::string AdsManagerInfo::ServerUrl() {
  if (!_serverUrlOverride.empty()) return _serverUrlOverride;
  // The variable only decides whether a server is configured; the address itself comes from
  // Const::SERVER_URL(). A variable set to empty text counts as not configured.
  const char* configured = std::getenv(Settings::SwitchHostVariable);
  if (!configured || !*configured) return {};
  return Const::SERVER_URL();
}

void AdsManagerInfo::Awake() {
  node()->DontDestroyOnLoad();
  if (_instance && _instance != this) Debug::Log("AdsManagerInfo: a second channel replaces the first");
  _instance = this;
  _listener = std::make_unique<ExActivityListener>();
  // The host gets a bare pointer while the component keeps ownership, so the listener's destructor
  // has to withdraw it.
  HostActivity::Send("setListener", {static_cast<HostListener*>(_listener.get())});
  // Started after setListener, so the host already has the listener when the set-up command
  // reaches it.
  engine::Routines::Start(node(), RequestServer());
}

void AdsManagerInfo::OnDestroy() {
  // A channel that was replaced must not clear the pointer to its successor when its own node
  // goes.
  if (_instance == this) _instance = nullptr;
  _listener.reset();  // tells the host and the queue it is gone
}

bool AdsManagerInfo::ApplySwitchAnswer(const std::string& body) {
  auto outer = engine::ParseJson(body);
  // The object arrives encoded twice: the body parses to a JSON string, and that string's text
  // parses to the object. A body that is a plain object is refused here.
  if (!outer || !outer->is_string()) return false;
  auto doc = engine::ParseJson(outer->get<std::string>());
  if (!doc || !doc->is_object()) return false;
  // A well-formed answer without status 1 still returns true. It changes nothing: adShow and the
  // feature switches keep their earlier values.
  if (!doc->contains("status") || !ReadsAsOne((*doc)["status"])) return true;
  Const::adShow = true;
  if (doc->contains("data") && (*doc)["data"].is_object()) {
    const engine::Json& data = (*doc)["data"];
    // With data {"1002":{"status":"1"},"1011":{"status":0}}, permanent_banner becomes true,
    // forceToExit false, and autoVedio stays as it was because "1014" is absent.
    FeatureOn(data, "1002", Const::permanent_banner);
    FeatureOn(data, "1011", Const::forceToExit);
    FeatureOn(data, "1014", Const::autoVedio);
  }
  return true;
}

engine::Routine AdsManagerInfo::RequestServer() {
  const std::string url = ServerUrl();
  if (url.empty()) {
    Debug::Log(std::string("AdsManagerInfo.RequestServer: the switch server is not configured (") +
               Settings::SwitchHostVariable + "); advertising stays off");
  } else {
    auto req = engine::HttpRequest::PostForm(url,
                                             {{"gameid", std::to_string(Const::GAME_ID)},
                                              {"platid", std::to_string(Const::PLAT_ID)},
                                              {"versionnumber", std::to_string(Const::VERSION_CODE)}},
                                             SwitchLimits());
    while (!req->done()) co_await engine::NextFrame{};
    if (!req->ok()) {
      Debug::Log("AdsManagerInfo.RequestServer: " + req->error());
    } else {
      Debug::Log("===================" + req->body());
      if (!ApplySwitchAnswer(req->body()))
        Debug::Log("AdsManagerInfo.RequestServer: the answer is not a switch document; the switches stay as they were");
    }
  }
  // Reached on each path, including no address and a failed request, so the host gets its set-up
  // command in all of them.
  _requestDone = true;
  checkInit();
}

void AdsManagerInfo::checkInit() {
  Debug::Log(std::string("==================================checkInit ") + (_hasInit ? "True" : "False"));
  if (_hasInit) return;
  Debug::Log(std::string("==================================checkInit22222 ") + (_hasInit ? "True" : "False"));
  // Set before sending, so a call that comes back here during the send cannot issue the command
  // twice. The command reads forceToExit now; a later change of the switch is not sent.
  _hasInit = true;
  sendToNative({{"cmd", std::to_string(Const::NATIVE_CMD_INIT_AD)}, {"exit", Const::forceToExit ? "1" : "0"}});
}

void AdsManagerInfo::sendToNative(const Command& dic) {
  engine::Json j = engine::Json::object();
  for (const auto& [key, value] : dic) j[key] = value;
  const std::string text = engine::DumpJson(j);
  Debug::Log("==================================sendToNative " + text);
  HostActivity::Send("receiveQuenxMessage", {text});
}

void AdsManagerInfo::Request(std::int32_t code, LambdaFunc onSuccessful) {
  // Stored before the command goes out, so the callback is in place when the answer comes. A null
  // callback also replaces the one that was waiting.
  onRewardedSuccessful = std::move(onSuccessful);
  sendToNative({{"cmd", std::to_string(code)}});
}

void AdsManagerInfo::PlayAdsVideo(LambdaFunc onSuccessful) { Request(Const::CMD_SHOW_VIEDO, std::move(onSuccessful)); }
void AdsManagerInfo::AddInsertScreenAds(LambdaFunc onSuccessful) {
  Request(Const::CMD_SHOW_INTERSTITIAL, std::move(onSuccessful));
}

void AdsManagerInfo::RequestInterstitial(const char* forWhat) {
  if (AdsManagerInfo* ads = Instance()) ads->AddInsertScreenAds(nullptr);
  else Debug::Log(std::string("AdsManagerInfo: no channel for the interstitial of ") + forWhat);
}
void AdsManagerInfo::ShowBanner(LambdaFunc onSuccessful) { Request(Const::CMD_SHOW_BANNER, std::move(onSuccessful)); }
void AdsManagerInfo::HideBanner(LambdaFunc onSuccessful) { Request(Const::CMD_HIDE_BANNER, std::move(onSuccessful)); }

void AdsManagerInfo::ReceiveJavaMessage(const std::string& mes) {
  auto doc = engine::ParseJson(mes);
  bool strings = doc && doc->is_object();
  // Requires string members throughout, because the get<std::string> calls below would throw on
  // another type. {"cmd":5} is therefore logged and dropped, even though it is valid JSON.
  if (strings)
    for (const auto& member : doc->items()) strings = strings && member.value().is_string();
  if (!strings) {
    Debug::Log("======================ReceiveJavaMessage erro " + mes);
    return;
  }
  if (!doc->contains("cmd")) return;
  const std::string cmd = (*doc)["cmd"].get<std::string>();
  const bool closed =
      cmd == std::to_string(Const::CMD_CLOSE_VIEDO) || cmd == std::to_string(Const::CMD_CLOSE_INTERSTITIAL);
  // Only the closing of a video or an interstitial can release the callback; other commands are
  // ignored. A close whose flag is not FLAG_TRUE leaves the callback waiting until another request
  // replaces it.
  if (!closed || !doc->contains(Const::FLAG)) return;
  if ((*doc)[Const::FLAG].get<std::string>() == Const::FLAG_TRUE) ReceiveVideoReward();
}

void AdsManagerInfo::ReceiveVideoReward() {
  // Cleared before it runs: the callback may ask for the next advert.
  LambdaFunc callback = std::move(onRewardedSuccessful);
  // A move need not leave its source empty, and hasPendingCallback reads this member.
  onRewardedSuccessful = nullptr;
  if (callback) callback();
}

void AdsManagerInfo::MoreGame() { HostActivity::Send("MoreGame"); }

}  // namespace game

// After the host is installed (it keeps the listener), before its first messages arrive.
CURBSIDE_STARTUP(AdsManagerInfo, 46) { game::AdsManagerInfo::Create(); }
