/*
 * Drives the game frame by frame and registers the console commands that inspect and steer it.
 * Frame sets the clock first, then alternates scene passes, routines and the systems registered
 * for each phase, running as many fixed steps as the accumulated game time allows. Systems, reset
 * hooks and the accumulator share one static state that outlives ResetForTests, which clears only
 * the accumulator. The commands act on the same clock and scene, so frames typed at the console
 * are ordinary frames.
 */
#include "engine/Engine.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/Console.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Routine.h"
#include "engine/Scene.h"
#include "engine/Template.h"
#include "engine/Time.h"

namespace engine {
namespace {
struct System {
  int id;
  Engine::Phase phase;
  int order;
  std::function<void()> fn;
};
struct EngineState {
  std::vector<System> systems;
  std::vector<std::function<void()>> resetHooks;
  int nextId = 1;
  double accumulator = 0;
};
EngineState& S() {
  static EngineState s;
  return s;
}

void RunPhase(Engine::Phase phase) {
  // Copy: a system may add or remove systems.
  std::vector<std::function<void()>> fns;
  // Because the phase runs from this copy, a system removed by an earlier one still runs this
  // time, and one added now waits for the phase's next run.
  for (auto& s : S().systems)
    if (s.phase == phase) fns.push_back(s.fn);
  for (auto& f : fns) f();
}
}  // namespace

int Engine::AddSystem(Phase phase, std::function<void()> fn, int order) {
  auto& s = S();
  const int id = s.nextId++;
  System sys{id, phase, order, std::move(fn)};
  // The list stays sorted by phase, then order, which lets RunPhase filter it without sorting.
  // upper_bound lands after equal entries: adding order 0 to a phase holding orders 0 and 5 puts
  // the new system between them.
  auto pos = std::upper_bound(s.systems.begin(), s.systems.end(), sys, [](const System& a, const System& b) {
    return a.phase == b.phase ? a.order < b.order : a.phase < b.phase;
  });
  s.systems.insert(pos, std::move(sys));
  return id;
}

void Engine::RemoveSystem(int id) {
  auto& v = S().systems;
  v.erase(std::remove_if(v.begin(), v.end(), [id](const System& s) { return s.id == id; }), v.end());
}

void Engine::Frame(float realDelta) {
  // A negative delta counts as 0, and a long stall is cut to maximumDeltaTime, which also bounds
  // how many fixed steps one frame has to catch up on.
  const float unscaled = std::clamp(realDelta, 0.0f, Time::maximumDeltaTime);
  const float scale = std::max(0.0f, Time::timeScale);
  Time::frameCount += 1;
  Time::unscaledDeltaTime = unscaled;
  Time::deltaTime = unscaled * scale;
  Time::time += Time::deltaTime;
  Time::unscaledTime += unscaled;

  RunPhase(Phase::BeforeFrame);
  Scene::RunStarts();

  auto& s = S();
  // Scaled time feeds the accumulator, so a time scale of 0 stops the fixed steps while Update and
  // the other phases go on.
  s.accumulator += Time::deltaTime;
  const double step = Time::fixedDeltaTime;
  const float frameDelta = Time::deltaTime;
  // With a step of 0.02 and frames of 1/60 s, the first frame reaches 0.0167 and takes no step;
  // the second reaches 0.0333, takes one and carries 0.0133 over. The small tolerance lets a sum
  // that rounding left just short of a full step still count.
  while (s.accumulator >= step - 1e-9) {
    s.accumulator -= step;
    Time::inFixedStep = true;
    // Code run inside the step reads the fixed step as deltaTime; the frame's own value is put
    // back afterwards, so Update never sees the fixed one.
    Time::deltaTime = Time::fixedDeltaTime;
    Scene::RunFixedUpdate();
    RunPhase(Phase::FixedStep);
    // Advances after both the scene pass and the physics systems, so they see the time at which
    // their step began.
    Time::fixedTime += step;
    Time::inFixedStep = false;
    Time::deltaTime = frameDelta;
  }

  Scene::RunUpdate();
  Routines::ResumeFrameWaits();
  RunPhase(Phase::AfterUpdate);
  Scene::RunLateUpdate();
  RunPhase(Phase::Render);
  Routines::ResumeEndOfFrame();
  // Deferred destruction waits until rendering and the end-of-frame routines are done, but
  // precedes the EndOfFrame systems.
  Scene::FlushDestroyQueue();
  RunPhase(Phase::EndOfFrame);
  Input::EndFrame();
}

void Engine::RunFrames(int count, float realDelta) {
  for (int i = 0; i < count; ++i) Frame(realDelta);
}

void Engine::AddResetHook(std::function<void()> fn) { S().resetHooks.push_back(std::move(fn)); }

void Engine::ResetForTests() {
  Routines::Clear();
  for (auto& hook : S().resetHooks) hook();
  // A local copy of the roots is walked, since destroying a root may change the scene's own list
  // during the loop.
  auto roots = Scene::Roots();
  for (auto& r : roots) Node::DestroyImmediate(r.get());
  Scene::FlushDestroyQueue();
  Time::timeScale = 1;
  Time::time = Time::unscaledTime = Time::fixedTime = 0;
  Time::deltaTime = Time::unscaledDeltaTime = 0;
  Time::frameCount = 0;
  S().accumulator = 0;
  Input::Reset();
}

namespace {
// Finds the node a command names, or null. For A/B/C it takes each root called A and looks for B/C
// below it, moving on to the next root of that name if the search fails. A bare name tries the
// roots first, then any node in the scene, inactive ones included; a path with a slash has no such
// fallback.
Node* ResolveDumpPath(const std::string& path) {
  const size_t slash = path.find('/');
  const std::string first = path.substr(0, slash);
  for (auto& r : Scene::Roots()) {
    if (r->name() != first) continue;
    if (slash == std::string::npos) return r.get();
    if (Node* n = r->Find(path.substr(slash + 1))) return n;
  }
  if (slash == std::string::npos) return Scene::FindIncludingInactive(path);
  return nullptr;
}
}  // namespace

void RegisterEngineCommands() {
  Console::Register("help", "help", [](const Console::Args&) {
    for (auto& u : Console::Names()) Console::Print(u);
  });
  Console::Register("frames", "frames <n>", [](const Console::Args& a) {
    int n = 0;
    if (a.size() != 1 || !Console::ParseInt(a[0], n) || n < 0) return Console::PrintUsage("frames");
    // The frames run before the command returns, so the next command of a script sees their
    // result.
    Engine::RunFrames(n);
    Console::Print("ok frame " + std::to_string(Time::frameCount));
  });
  Console::Register("dump", "dump [path]", [](const Console::Args& a) {
    if (a.size() > 1) return Console::PrintUsage("dump");
    if (a.empty()) {
      Json all = Json::array();
      for (auto& r : Scene::Roots()) all.push_back(NodeToJson(*r, true));
      return Console::Print(DumpJson(all));
    }
    Node* n = ResolveDumpPath(a[0]);
    if (!n) return Console::Print("no node at path: " + a[0]);
    Console::Print(DumpJson(NodeToJson(*n, true)));
  });
  Console::Register("log", "log", [](const Console::Args& a) {
    if (!a.empty()) return Console::PrintUsage("log");
    for (auto& line : Log::Drain()) Console::Print(line);
  });
  Console::Register("reads", "reads", [](const Console::Args& a) {
    if (!a.empty()) return Console::PrintUsage("reads");
    for (auto& p : Resources::TakeReadPaths()) Console::Print(p);
  });
  Console::Register("timescale", "timescale [value]", [](const Console::Args& a) {
    float v = 0;
    // Three cases meet here: a valid value is stored and then printed, no argument just prints the
    // current scale, and anything else, a negative number included, gets the usage line.
    if (a.size() == 1 && Console::ParseFloat(a[0], v) && v >= 0) Time::timeScale = v;
    else if (!a.empty()) return Console::PrintUsage("timescale");
    Console::Print(DumpJson(Json(Time::timeScale)));
  });
  // Builds the handler shared by move and turn. The inner lambda keeps the cmd pointer, not a copy
  // of the text, so callers must pass a string that lasts, such as a literal. Numbers are parsed
  // before the node is looked up, so a bad number prints the usage even if the path is wrong too.
  auto setVec = [](const char* cmd, void (*apply)(Node*, const Vec3&)) {
    return [cmd, apply](const Console::Args& a) {
      Vec3 v;
      if (a.size() != 4 || !Console::ParseFloat(a[1], v.x) || !Console::ParseFloat(a[2], v.y) ||
          !Console::ParseFloat(a[3], v.z))
        return Console::PrintUsage(cmd);
      Node* n = ResolveDumpPath(a[0]);
      if (!n) return Console::Print("no node at path: " + a[0]);
      apply(n, v);
      Console::Print("ok");
    };
  };
  Console::Register("move", "move <path> <x> <y> <z>",
                    setVec("move", [](Node* n, const Vec3& v) { n->SetLocalPosition(v); }));
  Console::Register("turn", "turn <path> <x> <y> <z>",
                    setVec("turn", [](Node* n, const Vec3& v) { n->SetLocalEulerAngles(v); }));
  // Puts any template in the running scene: testers open panels and props that no screen shows yet.
  Console::Register("spawn", "spawn <template> [parent path]", [](const Console::Args& a) {
    if (a.empty() || a.size() > 2) return Console::PrintUsage("spawn");
    Node* parent = nullptr;
    // The lookup happens only when a second argument is given; without one, parent stays null and
    // is passed on as such.
    if (a.size() == 2 && !(parent = ResolveDumpPath(a[1]))) return Console::Print("no node at path: " + a[1]);
    // Any JSON object loads as a template; only a node tree (one with a "name" or a "prefab")
    // is one, so a map document or a text table is refused rather than turned into a node.
    auto tpl = Resources::LoadTemplate(a[0]);
    if (!tpl) return Console::Print("no template: " + a[0]);
    const auto name = tpl->root.find("name"), prefab = tpl->root.find("prefab");
    if (!(name != tpl->root.end() && name->is_string()) && !(prefab != tpl->root.end() && prefab->is_string()))
      return Console::Print("not a template: " + a[0] + " is not a node tree (it has no \"name\")");
    Node* n = Instantiate(*tpl, parent);
    if (!n) return Console::Print("spawn: " + a[0] + " could not be placed (see the log)");
    Console::Print("ok " + n->Path());
  });
  // This process's resident memory now and at its peak, as the kernel counts it: what a measured
  // play reads just before it quits (a parent's wait sees the size it had itself when spawning).
  Console::Register("memory", "memory", [](const Console::Args& a) {
    if (!a.empty()) return Console::PrintUsage("memory");
    std::ifstream status("/proc/self/status");
    Json j = Json::object();
    for (std::string line; std::getline(status, line);) {
      long kb = 0;
      // A space in the sscanf pattern matches any run of blanks, and lines with another label
      // leave the object alone. The kernel's figure is in kB, so 2048 becomes 2.0.
      if (std::sscanf(line.c_str(), "VmRSS: %ld kB", &kb) == 1) j["residentMb"] = static_cast<double>(kb) / 1024.0;
      if (std::sscanf(line.c_str(), "VmHWM: %ld kB", &kb) == 1) j["peakMb"] = static_cast<double>(kb) / 1024.0;
    }
    // Covers a status file that could not be opened too: the loop then reads nothing and both keys
    // are absent.
    if (!j.contains("peakMb") || !j.contains("residentMb")) return Console::Print("memory: this system does not report it");
    Console::Print(DumpJson(j));
  });
  // Only raises the flag: this handler returns normally, and ExecuteScript stops when it next
  // checks.
  Console::Register("quit", "quit", [](const Console::Args&) { Console::RequestQuit(); });
}

}  // namespace engine
