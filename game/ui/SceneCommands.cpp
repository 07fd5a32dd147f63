// Console commands of the scene flow: `views` (the view stack, top first, one JSON line),
// `scene` (the path of the loaded scene), `open` (a view by name with options, as the game opens
// it) and `sceneload` (a scene switch, as the game asks for one).
#include <cstdlib>

#include "engine/Console.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/Startup.h"
#include "game/ui/SceneLoader.h"
#include "game/ui/UIManager.h"

namespace game {
namespace {

void ViewsCommand(const engine::Console::Args& a) {
  if (!a.empty()) return engine::Console::PrintUsage("views");
  engine::Json list = engine::Json::array();
  // Asking must not make the manager: no manager yet means no views.
  if (UIManager::HasInstance())
    for (const std::string& name : UIManager::Instance()->StackNames()) list.push_back(name);
  engine::Console::Print(engine::DumpJson(list));
}

// "scene" prints the running scene; "scene load <path>" swaps in a scene template as it is, with
// no scene flow behind it (a showroom or a test set-up that must not meet the intro).
void SceneCommand(const engine::Console::Args& a) {
  if (a.size() == 2 && a[0] == "load") {
    if (!engine::Scene::Load(a[1])) return engine::Console::Print("scene: no scene template " + a[1] + "; nothing changed");
    return engine::Console::Print("ok scene " + a[1]);
  }
  if (!a.empty()) return engine::Console::PrintUsage("scene");
  const std::string& path = engine::Scene::currentPath();
  engine::Console::Print(path.empty() ? "(none)" : path);
}

bool ParseMode(const std::string& v, GameMode& out) {
  int n = 0;
  if (v == "GM_STAGE" || v == "stage") out = GM_STAGE;
  else if (v == "GM_CHALLENGE" || v == "challenge") out = GM_CHALLENGE;
  else if (v == "GM_MULTI" || v == "multi") out = GM_MULTI;
  else if (engine::Console::ParseInt(v, n) && n >= 0 && n <= 2) out = static_cast<GameMode>(n);
  else return false;
  return true;
}

// key=value words to options: "log" a callback that writes "open: <key> ran" to the log, whole
// numbers int32, true/false bool, "type" a MessagePopupType, "gameMode" and "mode" a GameMode,
// anything else a string. False (with `bad` set) on a word without '='.
bool ParseOptions(const engine::Console::Args& a, size_t from, Options& out, std::string& bad) {
  for (size_t i = from; i < a.size(); ++i) {
    const size_t eq = a[i].find('=');
    if (eq == std::string::npos || eq == 0) {
      bad = a[i];
      return false;
    }
    const std::string key = a[i].substr(0, eq), value = a[i].substr(eq + 1);
    int n = 0;
    GameMode mode = GM_STAGE;
    if (value == "log") {
      out.Set(key, LambdaFunc([key] { Debug::Log("open: " + key + " ran"); }));
    } else if (key == "type" && (value == "MP_TYPE_OK" || value == "0")) {
      out.Set(key, MP_TYPE_OK);
    } else if (key == "type" && (value == "MP_TYPE_YESNO" || value == "1")) {
      out.Set(key, MP_TYPE_YESNO);
    } else if ((key == "gameMode" || key == "mode") && ParseMode(value, mode)) {
      out.Set(key, mode);
    } else if (engine::Console::ParseInt(value, n)) {
      out.Set(key, static_cast<std::int32_t>(n));
    } else if (value == "true" || value == "false") {
      out.Set(key, value == "true");
    } else {
      out.Set(key, value);
    }
  }
  return true;
}

void OpenCommand(const engine::Console::Args& a) {
  if (a.empty()) return engine::Console::PrintUsage("open");
  Options options;
  std::string bad;
  if (!ParseOptions(a, 1, options, bad)) {
    engine::Console::Print("open: not a key=value word: " + bad);
    return engine::Console::PrintUsage("open");
  }
  if (!UIManager::Instance()->Show(a[0], options))
    return engine::Console::Print("open: " + a[0] + " did not open (see log)");
  ViewsCommand({});
}

void SceneLoadCommand(const engine::Console::Args& a) {
  int number = 0;
  GameMode mode = GM_STAGE;
  if (a.size() < 4 || !engine::Console::ParseInt(a[1], number) || !ParseMode(a[2], mode) ||
      (a[3] != "true" && a[3] != "false"))
    return engine::Console::PrintUsage("sceneload");
  Options options;
  std::string bad;
  if (!ParseOptions(a, 4, options, bad)) {
    engine::Console::Print("sceneload: not a key=value word: " + bad);
    return engine::Console::PrintUsage("sceneload");
  }
  SceneLoader::Instance()->SceneLoad(a[0], number, mode, a[3] == "true", options);
  engine::Console::Print("ok sceneload " + a[0]);
}

}  // namespace

CURBSIDE_STARTUP(SceneCommands, 60) {
  engine::Console::Register("views", "views", ViewsCommand);
  engine::Console::Register("scene", "scene [load <path>]", SceneCommand);
  engine::Console::Register("open", "open <ViewName> [key=value ...] (value log: a callback that logs)", OpenCommand);
  engine::Console::Register("sceneload", "sceneload <path> <stage number> <stage|challenge|multi> <delay true|false> [key=value ...]",
                            SceneLoadCommand);
}

}  // namespace game
