#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Startup.h"
#include "engine/Time.h"
#include "engine/tween/TweenCore.h"

namespace engine {
namespace tweening {
namespace {
struct ManagerState {
  std::vector<std::shared_ptr<Core>> tweens;
  bool updating = false;
};
ManagerState& State() {
  static ManagerState s;
  return s;
}

bool Live(const Core& c) { return c.active && !c.parent; }

void Compact() {
  auto& v = State().tweens;
  v.erase(std::remove_if(v.begin(), v.end(), [](const std::shared_ptr<Core>& c) { return !Live(*c); }), v.end());
}

// The live top-level tweens matching `pred`, copied: ending one may end or create others.
template <class Pred>
std::vector<std::shared_ptr<Core>> Select(Pred pred) {
  std::vector<std::shared_ptr<Core>> out;
  for (auto& c : State().tweens)
    if (Live(*c) && pred(*c)) out.push_back(c);
  return out;
}

int EndAll(const std::vector<std::shared_ptr<Core>>& list, bool complete) {
  int n = 0;
  for (auto& c : list) {
    if (!c->active) continue;
    ++n;
    if (complete && c->loops > 0) {
      if (c->busy > 0) c->completeRequested = true;
      else RunGuarded(*c, [&] { CompleteNow(*c); });
    } else {
      KillNow(*c, true);
    }
  }
  return n;
}

float SafeDelta(float dt) { return std::isfinite(dt) && dt > 0 ? dt : 0.0f; }
}  // namespace

void Register(std::shared_ptr<Core> c) { State().tweens.push_back(std::move(c)); }

}  // namespace tweening

using tweening::Core;
using tweening::State;

void TweenManager::Update(float scaledDelta, float unscaledDelta) {
  auto& s = State();
  if (s.updating) {
    Debug::Log("TweenManager.Update: called from inside a tween update, ignored");
    return;
  }
  s.updating = true;
  const float scaled = tweening::SafeDelta(scaledDelta), unscaled = tweening::SafeDelta(unscaledDelta);
  // Tweens made by callbacks during this pass land after `n` and start at the next update.
  const size_t n = s.tweens.size();
  for (size_t i = 0; i < n; ++i) {
    std::shared_ptr<Core> c = s.tweens[i];
    if (!tweening::Live(*c) || c->paused) continue;
    if (!tweening::LinksAlive(*c)) continue;
    const double dt = c->unscaled ? unscaled : scaled;
    // A frozen tween that has started has nothing to do; one that has not may start at once.
    if (dt <= 0 && c->started) continue;
    tweening::RunGuarded(*c, [&] { tweening::Advance(*c, dt); });
  }
  s.updating = false;
  tweening::Compact();
}

int TweenManager::KillTarget(const void* target, bool complete) {
  if (!target) return 0;
  return tweening::EndAll(tweening::Select([target](const Core& c) { return c.target == target; }), complete);
}

int TweenManager::KillId(std::string_view id, bool complete) {
  if (id.empty()) return 0;
  return tweening::EndAll(tweening::Select([id](const Core& c) { return c.id == id; }), complete);
}

int TweenManager::KillAll(bool complete) {
  return tweening::EndAll(tweening::Select([](const Core&) { return true; }), complete);
}

void TweenManager::PauseTarget(const void* target) {
  for (auto& c : tweening::Select([target](const Core& c) { return target && c.target == target; }))
    c->paused = true;
}

void TweenManager::PlayTarget(const void* target) {
  for (auto& c : tweening::Select([target](const Core& c) { return target && c.target == target; }))
    c->paused = false;
}

bool TweenManager::IsTweening(const void* target, bool onlyPlaying) {
  if (!target) return false;
  for (auto& c : State().tweens) {
    if (!tweening::Live(*c) || c->target != target) continue;
    // A tween whose node is gone does not count, even before the next update removes it.
    if (c->linked && !c->link) continue;
    if (!onlyPlaying || !c->paused) return true;
  }
  return false;
}

int TweenManager::ActiveCount() {
  int n = 0;
  for (auto& c : State().tweens)
    if (tweening::Live(*c)) ++n;
  return n;
}

void TweenManager::Clear() {
  auto& s = State();
  for (auto& c : s.tweens) c->active = false;
  if (!s.updating) s.tweens.clear();
}

namespace {
// At static initialisation: tests reset the engine without running the start-up hooks.
[[maybe_unused]] const bool kClearedOnReset = [] {
  Engine::AddResetHook([] { TweenManager::Clear(); });
  return true;
}();
}  // namespace

}  // namespace engine

CURBSIDE_STARTUP(TweenSystem, 20) {
  engine::Engine::AddSystem(
      engine::Engine::Phase::AfterUpdate,
      [] { engine::TweenManager::Update(engine::Time::deltaTime, engine::Time::unscaledDeltaTime); },
      engine::TweenManager::kSystemOrder);
}
