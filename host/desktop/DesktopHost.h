#pragma once
// The desktop stand-in for the phone's host activity: it logs every call the game makes and
// answers as a phone without the phone's services would (no sign-in, no store, no adverts, no
// match service). Installed at start-up; it reaches the game only through the host contract.
#include <string>
#include <vector>

#include "game/bridge/HostActivity.h"

namespace curbside::desktop {

class DesktopHost : public game::HostActivity {
 public:
  static constexpr const char* kAppName = "Curbside";
  static constexpr const char* kAppVersion = "1.0.0";
  // Where the typed bridge messages go (the node of the bridge's manager).
  static constexpr const char* kBridgeNode = "AdaptManager";

  bool Call(const std::string& method, const game::HostArgs& args) override;
  void ListenerGone(game::HostListener* listener) override {
    if (listener == listener_) listener_ = nullptr;
  }

  static DesktopHost& Instance();
  game::HostListener* listener() const { return listener_; }
  // Toast texts shown so far (a phone shows them over the game).
  const std::vector<std::string>& toasts() const { return toasts_; }

 private:
  void Recv(const game::HostArgs& args);
  void Advert(const std::string& json);
  game::HostListener* listener_ = nullptr;
  std::vector<std::string> toasts_;
};

}  // namespace curbside::desktop
