#pragma once
// The advertising channel to the host, on its own node "ADSManager" (kept across scenes). At start
// it asks the switch server whether advertising is on and whether the host must close the app,
// then sends the host its one-time set-up command. Commands go to the host's
// "receiveQuenxMessage" as small JSON objects; answers come back through the listener handed to
// "setListener". A screen that asks for a video or an interstitial leaves a callback, which runs
// only when the host reports it completed (flag "1"); each request replaces the last one's.
//
// The switch server's address is a deployment setting (CURBSIDE_SWITCH_HOST). Without it the
// game asks nobody: advertising stays off, no forced exit, and the set-up still goes out.
//
// Known limit: a phone's back key also quits the application from here. The desktop's back key
// is Escape, which the view stack's popups answer (the lobby asks before leaving), so this channel
// does not quit on it.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/Routine.h"
#include "game/bridge/HostActivity.h"
#include "game/ui/Options.h"

namespace game {

class AdsManagerInfo;

// The host calls "sendToQuenx" on it; the text goes to the channel.
class ExActivityListener : public HostListener {
 public:
  void sendToQuenx(const std::string& ss) override;
};

class AdsManagerInfo : public engine::Component {
  CURBSIDE_COMPONENT(AdsManagerInfo)
 public:
  static constexpr const char* kNodeName = "ADSManager";
  // A command: string members in the order written.
  using Command = std::vector<std::pair<std::string, std::string>>;

  // The component of the live "ADSManager" node, or null.
  static AdsManagerInfo* Instance();
  // Makes the node "ADSManager" with the channel unless there is one; the channel either way.
  static AdsManagerInfo* Create();

  // The switch request's address: the one set here, else the one of the deployment setting;
  // empty when neither is configured. Tests point it at a server of their own.
  static void SetServerUrl(std::string url) { _serverUrlOverride = std::move(url); }
  static std::string ServerUrl();

  void Awake() override;
  void OnDestroy() override;

  engine::Routine RequestServer();
  void checkInit();
  void sendToNative(const Command& dic);
  void PlayAdsVideo(LambdaFunc onSuccessful);
  void AddInsertScreenAds(LambdaFunc onSuccessful);
  // An interstitial with nothing to run after it, from a screen's button; a log line without a channel.
  static void RequestInterstitial(const char* forWhat);
  void ShowBanner(LambdaFunc onSuccessful);
  void HideBanner(LambdaFunc onSuccessful);
  void ReceiveJavaMessage(const std::string& mes);
  void ReceiveVideoReward();
  void MoreGame();

  // Reads a switch answer (a JSON string whose text is an object) into the switches; false, with
  // the switches unchanged, when the body is not of that form.
  static bool ApplySwitchAnswer(const std::string& body);

  bool hasInit() const { return _hasInit; }
  bool hasPendingCallback() const { return static_cast<bool>(onRewardedSuccessful); }
  bool requestDone() const { return _requestDone; }
  HostListener* listener() const { return _listener.get(); }

 private:
  void Request(std::int32_t code, LambdaFunc onSuccessful);

  LambdaFunc onRewardedSuccessful;
  bool _hasInit = false;
  bool _requestDone = false;
  std::unique_ptr<ExActivityListener> _listener;
  static inline AdsManagerInfo* _instance = nullptr;
  static inline std::string _serverUrlOverride;
};

}  // namespace game
