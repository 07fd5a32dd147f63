/*
 * Turns an optional override from the environment into the address of the switch request. The
 * override must pass a strict syntax check of host and port; text that fails is escaped for the
 * log and the default setting takes its place. The finished address is cached in a function-local
 * static, so later changes to the environment have no effect on it.
 */
#include "game/data/Const.h"

#include <cstdio>
#include <cstdlib>

#include "engine/Log.h"
#include "game/data/Settings.h"

namespace {

bool IsAsciiLetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool IsValidLabel(std::string_view label) {
  if (label.empty() || label.size() > 63) return false;
  if (label.front() == '-' || label.back() == '-') return false;
  for (char c : label)
    if (!IsAsciiLetterOrDigit(c) && c != '-') return false;
  return true;
}

// At most five digits are read, so value stays at or below 99999 and cannot overflow. Leading
// zeros pass: "00080" counts as 80.
bool IsValidPort(std::string_view port) {
  if (port.empty() || port.size() > 5) return false;
  std::int32_t value = 0;
  for (char c : port) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value >= 1 && value <= 65535;
}

// The rejected text goes into the log as printable ASCII only, and not too much of it.
std::string Printable(std::string_view text) {
  constexpr std::size_t kMax = 80;
  std::string out;
  for (std::size_t i = 0; i < text.size() && i < kMax; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out += static_cast<char>(c);
    } else {
      // Four characters such as \x0a and the terminating NUL fill the buffer exactly.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  if (text.size() > kMax) out += "...";
  return out;
}

}  // namespace

bool Const::IsValidSwitchHost(std::string_view host) {
  std::string_view name = host;
  // The split is at the first colon, so "a:1:2" leaves the port "1:2", which fails on its colon.
  if (const auto colon = host.find(':'); colon != std::string_view::npos) {
    name = host.substr(0, colon);
    if (!IsValidPort(host.substr(colon + 1))) return false;
  }
  if (name.empty() || name.size() > 253) return false;
  std::size_t start = 0;
  while (true) {
    const auto dot = name.find('.', start);
    const auto label = name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // An empty label fails here, which rules out "a..b", a leading dot and a trailing one.
    if (!IsValidLabel(label)) return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

std::string Const::ResolveSwitchHost(const char* overrideHost) {
  if (overrideHost == nullptr) return std::string(Settings::DefaultSwitchHost);
  if (IsValidSwitchHost(overrideHost)) return overrideHost;
  Debug::Log(std::string("Const: ") + Settings::SwitchHostVariable + " \"" + Printable(overrideHost) +
             "\" is not a plain host name, using " + std::string(Settings::DefaultSwitchHost));
  return std::string(Settings::DefaultSwitchHost);
}

std::string Const::SwitchHostFromEnvironment() { return ResolveSwitchHost(std::getenv(Settings::SwitchHostVariable)); }

std::string Const::BuildServerUrl(std::string_view host) {
  return "https://" + std::string(host) + std::string(SERVER_PATH);
}

const std::string& Const::SERVER_URL() {
  static const std::string url = BuildServerUrl(SwitchHostFromEnvironment());
  return url;
}
