// The UI's engine systems and the console's input commands. Positions are in canvas units with
// the origin at the bottom-left corner (engine/Input.h), the same headless and in a window.
//
//   press x y [finger]   finger down (default 0)
//   drag x y [finger]    moves a finger that is down
//   release [finger]     finger up
//   click x y            finger 0 down now and up at the start of the second frame after, so the
//                        press and the release are seen in two frames as a real tap is
//   key <name> [down|up] a key by its engine name; without down/up the key goes down now and up
//                        in the second frame after
// Each prints one JSON line with the node under the position ("hit": its path, or null).
#include <algorithm>
#include <cctype>
#include <functional>
#include <vector>

#include "engine/Console.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Json.h"
#include "engine/Startup.h"
#include "engine/render/Renderer.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UISystem.h"

namespace engine {
namespace {

struct Pending {
  int framesToWait;
  std::function<void()> action;
};

std::vector<Pending>& Queue() {
  static std::vector<Pending> q;
  return q;
}

// Runs queued releases before the event system looks at the fingers.
void RunPending() {
  auto& q = Queue();
  std::vector<std::function<void()>> due;
  for (auto it = q.begin(); it != q.end();) {
    if (it->framesToWait-- <= 0) {
      due.push_back(std::move(it->action));
      it = q.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& f : due) f();
}

Json HitJson(Vec2 p) {
  UI::UpdateLayout();
  Graphic* g = EventSystem::Raycast(p);
  return g && g->node() ? Json(g->node()->Path()) : Json(nullptr);
}

void Report(const char* what, Json id, Vec2 p) {
  Json j = Json::object();
  j[what] = std::move(id);
  j["position"] = Json::array({p.x, p.y});
  j["hit"] = HitJson(p);
  Console::Print(DumpJson(j));
}

bool ParsePosition(const Console::Args& a, size_t at, Vec2& out) {
  float x = 0, y = 0;
  if (a.size() < at + 2 || !Console::ParseFloat(a[at], x) || !Console::ParseFloat(a[at + 1], y)) return false;
  out = Vec2(x, y);
  return true;
}

bool ParseFinger(const Console::Args& a, size_t at, int& id) {
  id = 0;
  if (a.size() <= at) return true;
  return Console::ParseInt(a[at], id) && id >= 0 && id < 32;
}

bool ValidKeyName(const std::string& k) {
  return !k.empty() && std::all_of(k.begin(), k.end(), [](char c) {
    return std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_';
  });
}

void RegisterCommands() {
  Console::Register("press", "press <x> <y> [finger]", [](const Console::Args& a) {
    Vec2 p;
    int id = 0;
    if (a.size() < 2 || a.size() > 3 || !ParsePosition(a, 0, p) || !ParseFinger(a, 2, id))
      return Console::PrintUsage("press");
    Input::PressFinger(id, p);
    Report("press", id, p);
  });
  Console::Register("drag", "drag <x> <y> [finger]", [](const Console::Args& a) {
    Vec2 p;
    int id = 0;
    if (a.size() < 2 || a.size() > 3 || !ParsePosition(a, 0, p) || !ParseFinger(a, 2, id))
      return Console::PrintUsage("drag");
    const Finger* f = Input::GetFinger(id);
    if (!f || !f->down) return Console::Print("drag: finger " + std::to_string(id) + " is not down (press first)");
    Input::MoveFinger(id, p);
    Report("drag", id, p);
  });
  Console::Register("release", "release [finger]", [](const Console::Args& a) {
    int id = 0;
    if (a.size() > 1 || !ParseFinger(a, 0, id)) return Console::PrintUsage("release");
    const Finger* f = Input::GetFinger(id);
    if (!f || !f->down) return Console::Print("release: finger " + std::to_string(id) + " is not down");
    const Vec2 p = f->position;
    Input::ReleaseFinger(id);
    Report("release", id, p);
  });
  Console::Register("click", "click <x> <y>", [](const Console::Args& a) {
    Vec2 p;
    if (a.size() != 2 || !ParsePosition(a, 0, p)) return Console::PrintUsage("click");
    if (const Finger* f = Input::GetFinger(0); f && f->down)
      return Console::Print("click: finger 0 is down (release it first)");
    Input::PressFinger(0, p);
    Queue().push_back(Pending{1, [] { Input::ReleaseFinger(0); }});
    Report("click", Json::array({p.x, p.y}), p);
  });
  Console::Register("key", "key <name> [down|up]", [](const Console::Args& a) {
    if (a.empty() || a.size() > 2 || !ValidKeyName(a[0]) || (a.size() == 2 && a[1] != "down" && a[1] != "up"))
      return Console::PrintUsage("key");
    const std::string name = a[0];
    if (a.size() == 2) {
      Input::SetKey(name, a[1] == "down");
      return Console::Print("key " + name + " " + a[1]);
    }
    Input::SetKey(name, true);
    Queue().push_back(Pending{1, [name] { Input::SetKey(name, false); }});
    Console::Print("key " + name + " down, up next frame");
  });
}

}  // namespace

CURBSIDE_STARTUP(UISystems, 30) {
  // Before any Update: the console's queued releases (50), then pointer events (100), both after
  // the window's event pump, which feeds engine::Input at the default order.
  Engine::AddSystem(Engine::Phase::BeforeFrame, RunPending, 50);
  Engine::AddSystem(Engine::Phase::BeforeFrame, [] { EventSystem::Process(); }, 100);
  Renderer::SetUIDrawListProvider([]() -> const UIDrawList& { return UI::BuildDrawList(); });
  RegisterCommands();
}

}  // namespace engine
