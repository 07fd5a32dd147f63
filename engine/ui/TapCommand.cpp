// The console's `tap <node path>`: finger 0 goes down at the centre of a UI node now and up in
// the second frame after, through the event system, as a player's tap would. It refuses a node a
// player could not tap: missing, hidden, zero-sized, off the screen, covered by another element
// (named), or one that takes no finger itself.
#include "engine/ui/TapCommand.h"

#include <cmath>
#include <functional>
#include <vector>

#include "engine/Console.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Json.h"
#include "engine/Scene.h"
#include "engine/Startup.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UISystem.h"

namespace engine {
namespace {

struct PendingRelease {
  int frames = -1;  // -1: none queued
  Vec2 at{0};
};
PendingRelease& Pending() {
  static PendingRelease p;
  return p;
}

void RunPendingRelease() {
  PendingRelease& p = Pending();
  if (p.frames < 0) return;
  if (p.frames-- > 0) return;
  p.frames = -1;
  // Only our own finger: one pressed since by someone else is theirs to lift.
  if (const Finger* f = Input::GetFinger(0); f && f->down && f->pressPosition == p.at) Input::ReleaseFinger(0);
}

void Collect(Node* n, std::string_view name, std::vector<Node*>& out) {
  if (n->name() == name) out.push_back(n);
  for (auto& c : n->children()) Collect(c.get(), name, out);
}

// The highest node from `n` up that is switched off itself.
Node* SwitchedOff(Node* n) {
  Node* off = nullptr;
  for (Node* p = n; p; p = p->parent())
    if (!p->activeSelf()) off = p;
  return off;
}

bool InsideOf(Node* n, Node* target) { return n && (n == target || n->IsChildOf(target)); }

}  // namespace

Node* FindUINode(std::string_view path) {
  if (path.empty()) return nullptr;
  const size_t slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  const std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  std::vector<Node*> heads;
  for (auto& r : Scene::Roots()) Collect(r.get(), first, heads);
  Node* fallback = nullptr;
  for (Node* h : heads) {
    Node* n = rest.empty() ? h : h->Find(rest);
    if (!n) continue;
    if (n->activeInHierarchy()) return n;  // a live node beats a switched-off namesake
    if (!fallback) fallback = n;
  }
  return fallback;
}

TapCheck CheckTap(Node* target) {
  TapCheck c;
  if (!target) {
    c.refusal = "there is no such node";
    return c;
  }
  if (Node* off = SwitchedOff(target)) {
    c.refusal = "it is hidden (" + off->Path() + " is switched off)";
    return c;
  }
  auto* rect = target->GetComponent<RectTransform>();
  Canvas* canvas = target->GetComponentInParent<Canvas>();
  if (!rect || !canvas) {
    c.refusal = "it is not a UI node";
    return c;
  }
  for (Node* p = target; p; p = p->parent())
    if (auto* nested = p->GetComponent<Canvas>(); nested && !nested->enabled()) {
      c.refusal = "it is hidden (the canvas on " + p->Path() + " is off)";
      return c;
    }
  if (CanvasGroup::EffectiveAlpha(target) <= 0.0f) {
    c.refusal = "it is hidden (its canvas group is fully transparent)";
    return c;
  }
  UI::UpdateLayout();
  const Rect world = rect->WorldRect();
  if (!(world.width > 0.0f) || !(world.height > 0.0f)) {
    c.refusal = "it has zero size";
    return c;
  }
  const float toInput = canvas->rootCanvas()->toInputUnits();
  c.position = world.center() * toInput;
  const Vec2 screen = Screen::canvasSize();
  if (!std::isfinite(c.position.x) || !std::isfinite(c.position.y) || c.position.x < 0 || c.position.y < 0 ||
      c.position.x > screen.x || c.position.y > screen.y) {
    c.refusal = "its centre is off the screen";
    return c;
  }
  const std::vector<Graphic*> hits = EventSystem::RaycastAll(c.position);
  Node* top = hits.empty() ? nullptr : hits.front()->node();
  if (InsideOf(top, target)) {
    c.hit = top;
    c.ok = true;
    return c;
  }
  bool underneath = false;
  for (Graphic* g : hits) underneath = underneath || InsideOf(g->node(), target);
  if (underneath) {
    c.coveredBy = top;
    c.refusal = "it is covered by " + top->Path();
  } else if (top) {
    c.refusal = "it takes no finger (a finger there lands on " + top->Path() + ")";
  } else {
    c.refusal = "it takes no finger (nothing there answers a finger)";
  }
  return c;
}

namespace {

void TapCommand(const Console::Args& a) {
  if (a.size() != 1) return Console::PrintUsage("tap");
  Node* target = FindUINode(a[0]);
  const TapCheck check = CheckTap(target);
  if (!check.ok) return Console::Print("tap: refused " + a[0] + ": " + check.refusal);
  if (const Finger* f = Input::GetFinger(0); f && f->down)
    return Console::Print("tap: finger 0 is down (release it first)");
  Input::PressFinger(0, check.position);
  Pending() = PendingRelease{1, check.position};
  Json j = Json::object();
  j["tap"] = target->Path();
  j["position"] = Json::array({check.position.x, check.position.y});
  j["hit"] = check.hit->Path();
  Console::Print(DumpJson(j));
}

}  // namespace

CURBSIDE_STARTUP(TapCommand, 31) {
  // With the console's other queued input: after the window's events, before the pointer events.
  Engine::AddSystem(Engine::Phase::BeforeFrame, RunPendingRelease, 50);
  Console::Register("tap", "tap <node path>", TapCommand);
}

}  // namespace engine
