// Console commands of the scene flow: `views` (the view stack, top first, one JSON line) and
// `scene` (the path of the loaded scene).
#include "engine/Console.h"
#include "engine/Json.h"
#include "engine/Scene.h"
#include "engine/Startup.h"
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

void SceneCommand(const engine::Console::Args& a) {
  if (!a.empty()) return engine::Console::PrintUsage("scene");
  const std::string& path = engine::Scene::currentPath();
  engine::Console::Print(path.empty() ? "(none)" : path);
}

}  // namespace

CURBSIDE_STARTUP(SceneCommands, 60) {
  engine::Console::Register("views", "views", ViewsCommand);
  engine::Console::Register("scene", "scene", SceneCommand);
}

}  // namespace game
