#include "game/bridge/MoreManager.h"

#include <algorithm>
#include <charconv>

#include "engine/Log.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(MoreManager);

namespace {

bool IsInteger(const std::string& s) {
  int v = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return !s.empty() && ec == std::errc() && ptr == s.data() + s.size();
}

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t bar; (bar = text.find('|', start)) != std::string::npos; start = bar + 1)
    out.push_back(text.substr(start, bar - start));
  out.push_back(text.substr(start));
  return out;
}

}  // namespace

void MoreManager::NativeMoreSet(const std::string& data) {
  const auto f = Split(data);
  std::string why;
  if (f.size() != 7) why = "has " + std::to_string(f.size()) + " fields, not 7";
  else if (f[0] != "AOS_PACKAGE" && f[0] != "iOS_APPID") why = "names no known platform key";
  else if (f[1] != "webp" && f[1] != "png") why = "names no known image type";
  else if (f[3].empty() || f[4].empty()) why = "has no app identifier or no catalogue address";
  else if (!IsInteger(f[5]) || !IsInteger(f[6])) why = "has a layout or push-start field that is not an integer";
  if (!why.empty()) {
    Debug::Log("MoreManager.NativeMoreSet: the message " + why + "; ignored");
    return;
  }
  Debug::Log("MoreManager.NativeMoreSet: the catalogue at " + f[4] + " for " + f[3] +
             " cannot be fetched yet: this build shows no more-games catalogue");
}

void MoreManager::NativeInstallPackage(const std::string& package) {
  if (package.empty()) {
    Debug::Log("MoreManager.NativeInstallPackage: an empty identifier; ignored");
    return;
  }
  if (std::find(_installList.begin(), _installList.end(), package) == _installList.end()) _installList.push_back(package);
}

bool MoreManager::OnHostMessage(const std::string& method, const std::string& arg) {
  if (method == "NativeMoreSet") NativeMoreSet(arg);
  else if (method == "NativeInstallPackage") NativeInstallPackage(arg);
  else return false;
  return true;
}

}  // namespace game
