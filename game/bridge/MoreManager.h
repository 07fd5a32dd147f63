#pragma once
// The receiver of the host's more-games messages, on its own node "MoreManager" so that the host
// can reach it from the first frame. The catalogue download is not part of the game yet: a
// catalogue request is checked and logged as not served; the installed games are kept.
#include <string>
#include <vector>

#include "game/bridge/HostActivity.h"
#include "game/ui/MonoSingleton.h"

namespace game {

class MoreManager : public MonoSingleton<MoreManager>, public HostMessageReceiver {
  CURBSIDE_COMPONENT(MoreManager)
 public:
  // Seven fields joined by "|": platform key, image type, country, this app's identifier,
  // catalogue address, layout, push start.
  void NativeMoreSet(const std::string& data);
  void NativeInstallPackage(const std::string& package);
  bool OnHostMessage(const std::string& method, const std::string& arg) override;

  const std::vector<std::string>& m_strInstallList() const { return _installList; }

 private:
  std::vector<std::string> _installList;
};

}  // namespace game
