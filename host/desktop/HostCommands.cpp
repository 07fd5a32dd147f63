// Console commands that play the host's part: `host` makes the host call into the game (as the
// phone would), `hostlog` shows what the game asked of the host.
#include <string>

#include "engine/Console.h"
#include "engine/Json.h"
#include "engine/Startup.h"
#include "game/bridge/HostActivity.h"
#include "host/desktop/DesktopHost.h"

namespace curbside::desktop {
namespace {

// The entry points the host calls, with the node that carries each.
struct EntryPoint {
  const char* method;
  const char* node;  // null: the listener handed to "setListener"
};
constexpr EntryPoint kEntryPoints[] = {
    {"AdaptReceive", DesktopHost::kBridgeNode},       {"AdaptReceiveInt", DesktopHost::kBridgeNode},
    {"AdaptReceiveString", DesktopHost::kBridgeNode}, {"AdaptReceiveByteArray", DesktopHost::kBridgeNode},
    {"NativeMoreSet", "MoreManager"},                 {"NativeInstallPackage", "MoreManager"},
    {"sendToQuenx", nullptr},
};

// The one string of the call. The console strips quotes, so for the listener key=value words
// make a JSON object of string members; anything else is the words joined by spaces.
std::string MessageText(const engine::Console::Args& a, bool forListener) {
  bool pairs = forListener && a.size() > 1;
  for (size_t i = 1; i < a.size() && pairs; ++i) pairs = a[i].find('=') != std::string::npos;
  if (pairs) {
    engine::Json j = engine::Json::object();
    for (size_t i = 1; i < a.size(); ++i) {
      const size_t eq = a[i].find('=');
      j[a[i].substr(0, eq)] = a[i].substr(eq + 1);
    }
    return engine::DumpJson(j);
  }
  std::string text;
  for (size_t i = 1; i < a.size(); ++i) text += (i > 1 ? " " : "") + a[i];
  return text;
}

void HostCommand(const engine::Console::Args& a) {
  if (a.empty()) return engine::Console::PrintUsage("host");
  std::string method = a[0];
  std::string node;
  bool forListener = false;
  if (const size_t dot = method.find('.'); dot != std::string::npos) {
    node = method.substr(0, dot);
    method = method.substr(dot + 1);
    if (node.empty() || method.empty()) return engine::Console::PrintUsage("host");
  } else {
    const EntryPoint* entry = nullptr;
    for (const EntryPoint& e : kEntryPoints)
      if (method == e.method) entry = &e;
    if (!entry) {
      engine::Console::Print("host: unknown entry point " + method + " (name another as Node.Method)");
      return engine::Console::PrintUsage("host");
    }
    forListener = entry->node == nullptr;
    if (entry->node) node = entry->node;
  }
  const std::string text = MessageText(a, forListener);
  if (forListener) {
    // Only the desktop host keeps the listener; a test's fake host has its own.
    DesktopHost& desktop = DesktopHost::Instance();
    game::HostListener* listener = game::HostActivity::Current() == &desktop ? desktop.listener() : nullptr;
    if (!listener) return engine::Console::Print("host: no listener was handed to the host");
    game::HostActivity::SendToListener(listener, text);
    return engine::Console::Print("queued listener.sendToQuenx " + game::MaskHostSecrets(text));
  }
  game::HostActivity::SendMessage(node, method, text);
  engine::Console::Print("queued " + node + "." + method + " " + game::MaskHostSecrets(text));
}

}  // namespace

CURBSIDE_STARTUP(HostCommands, 42) {
  engine::Console::Register("host",
                            "host <AdaptReceive|AdaptReceiveInt|AdaptReceiveString|AdaptReceiveByteArray|"
                            "NativeMoreSet|NativeInstallPackage|Node.Method> [text...] | host sendToQuenx key=value...",
                            HostCommand);
  engine::Console::Register("hostlog", "hostlog", [](const engine::Console::Args& a) {
    if (!a.empty()) return engine::Console::PrintUsage("hostlog");
    for (const std::string& line : game::HostActivity::TakeJournal()) engine::Console::Print(line);
  });
}

}  // namespace curbside::desktop
