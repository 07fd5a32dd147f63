// The clock of one tween: delay, passes (restart, yoyo, incremental), eases, and for sequences
// the walk over their steps in time order.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/Log.h"
#include "engine/tween/TweenCore.h"

namespace engine::tweening {
namespace {
// Times closer than this count as equal, so a step ends on the frame that reaches it although
// 1/60 s does not add up exactly.
constexpr double kEps = 1e-6;
// More passes than this in one update (a tiny duration with endless loops) are skipped.
constexpr std::int64_t kMaxPassesPerUpdate = 100;

int silent = 0;  // > 0: callbacks are not fired (rewinds)
struct Silence {
  Silence() { ++silent; }
  ~Silence() { --silent; }
  Silence(const Silence&) = delete;
  Silence& operator=(const Silence&) = delete;
};

bool Reached(double at, double time) { return at <= time + kEps; }

// A Complete asked for from a callback does not stop the update: it runs after it.
bool Aborted(Core& c) { return !Root(c).active; }

void Fire(Core& c, Callback kind) {
  if (silent > 0 || !c.callbacks[kind]) return;
  // A copy: the callback may replace itself.
  const auto fn = c.callbacks[kind];
  fn();
}

bool Alive(Core& c) {
  if (!c.linked || c.link) return true;
  KillNow(Root(c), false);
  return false;
}

struct PassPoint {
  std::int64_t pass;
  double u;  // 0 to 1 within the pass
};

PassPoint PassAt(const Core& c, double t) {
  if (c.loops > 0 && t >= c.FullLength() - kEps) return {c.loops - 1, 1.0};
  const double k = std::floor((t + kEps) / c.duration);
  return {static_cast<std::int64_t>(k), std::clamp((t - k * c.duration) / c.duration, 0.0, 1.0)};
}

bool ForwardPass(const Core& c, std::int64_t pass) { return c.loopType != LoopType::Yoyo || pass % 2 == 0; }

void SeqGoto(Core& c, double to);

// Puts the tween at fraction u (in time) of pass `pass`.
void ApplyPass(Core& c, std::int64_t pass, double u) {
  const double eased = EaseDouble(c.ease, ForwardPass(c, pass) ? u : 1.0 - u);
  if (c.isSequence) {
    SeqGoto(c, eased * c.duration);
    return;
  }
  if (!Alive(c) || !c.plugin) return;
  const int increments =
      c.loopType == LoopType::Incremental ? static_cast<int>(std::min<std::int64_t>(pass, INT_MAX)) : 0;
  c.plugin->Apply(static_cast<float>(eased), increments);
}

void Startup(Core& c) {
  c.started = true;
  if (c.plugin) c.plugin->Startup(c.relative);
  Fire(c, kOnStart);
}

// Back to the start values, before every step (no callbacks).
void Rewind(Core& c) {
  Silence s;
  SeqGoto(c, -1);
}

// The state before the first pass, played backwards (a yoyo sequence going back over it).
void ResetToStart(Core& c) {
  c.elapsed = 0;
  c.complete = false;
  c.completedLoops = 0;
  if (c.isSequence) SeqGoto(c, -1);
  else ApplyPass(c, 0, 0.0);
}

void SetZeroLength(Core& c) {
  if (c.complete) return;
  if (c.loops < 0 && !c.parent) Debug::Log("Tween: endless loops of a zero-length tween end at once");
  ApplyPass(c, c.loops > 0 ? c.loops - 1 : 0, 1.0);
  if (Aborted(c)) return;
  Fire(c, kOnUpdate);
  if (Aborted(c)) return;
  c.completedLoops = std::max(c.loops, 1);
  Fire(c, kOnStepComplete);
  if (Aborted(c)) return;
  c.complete = true;
  Fire(c, kOnComplete);
}

// Moves the tween to `t` seconds (delay excluded), playing every pass boundary crossed.
void SetElapsed(Core& c, double t) {
  const double full = c.FullLength();
  t = std::clamp(t, 0.0, full);
  if (c.duration <= kEps) {
    SetZeroLength(c);
    return;
  }
  const double k = std::round(t / c.duration);
  if (std::fabs(t - k * c.duration) < kEps) t = std::min(k * c.duration, full);
  const double old = c.elapsed;
  const PassPoint from = PassAt(c, old), to = PassAt(c, t);
  c.elapsed = t;
  if (t >= old) {
    std::int64_t pass = from.pass;
    if (to.pass - pass > kMaxPassesPerUpdate) {
      if (!c.loggedPassCap) Debug::Log("Tween: too many passes in one update, skipping to the last ones");
      c.loggedPassCap = true;
      pass = to.pass - 1;
      if (c.isSequence) {
        Silence s;
        SeqGoto(c, ForwardPass(c, pass) ? -1.0 : c.duration);
      }
    }
    for (; pass < to.pass; ++pass) {
      ApplyPass(c, pass, 1.0);
      if (Aborted(c)) return;
      c.completedLoops = static_cast<int>(std::min<std::int64_t>(pass + 1, INT_MAX));
      Fire(c, kOnStepComplete);
      if (Aborted(c)) return;
      if (c.isSequence && c.loopType != LoopType::Yoyo) Rewind(c);
    }
    ApplyPass(c, to.pass, to.u);
    if (Aborted(c)) return;
    Fire(c, kOnUpdate);
    if (Aborted(c)) return;
    if (c.loops > 0 && t >= full) {
      c.completedLoops = c.loops;
      Fire(c, kOnStepComplete);
      if (Aborted(c)) return;
      c.complete = true;
      Fire(c, kOnComplete);
    }
    return;
  }
  // Backwards: only a nested tween in a sequence's yoyo pass goes this way.
  c.complete = false;
  for (std::int64_t pass = from.pass; pass > to.pass; --pass) {
    ApplyPass(c, pass, 0.0);
    if (Aborted(c)) return;
    if (c.isSequence && c.loopType != LoopType::Yoyo) {
      Silence s;
      SeqGoto(c, c.duration);
    }
  }
  c.completedLoops = static_cast<int>(std::min<std::int64_t>(to.pass, INT_MAX));
  if (c.isSequence && t <= 0) SeqGoto(c, -1);
  else ApplyPass(c, to.pass, to.u);
  if (Aborted(c)) return;
  Fire(c, kOnUpdate);
}

// A nested tween at `local` seconds of its step (its delay included).
void ChildGoto(Core& c, double local) {
  c.localTime = local;
  if (!Alive(c)) return;
  const double t = local - c.delay;
  if (local < 0 || t < -kEps) {
    if (c.started) ResetToStart(c);
    return;
  }
  if (!c.started) {
    Startup(c);
    if (Aborted(c)) return;
  }
  SetElapsed(c, std::max(0.0, t));
}

// Moves a sequence along its own timeline (one pass, eased) from where it is to `to`; -1 is
// before the start. Steps are met in time order, backwards in reverse order.
void SeqGoto(Core& c, double to) {
  const double from = c.position;
  c.position = to;
  if (to >= from) {
    for (auto& e : c.entries) {
      if (!Reached(e.start, to)) break;
      if (!e.tween) {
        if (!Reached(e.start, from) && silent == 0) e.callback();
      } else {
        const double local = Reached(e.start + e.length, to) ? e.length : std::max(0.0, to - e.start);
        if (e.tween->localTime == local) continue;
        ChildGoto(*e.tween, local);
      }
      if (Aborted(c)) return;
    }
    return;
  }
  for (size_t i = c.entries.size(); i-- > 0;) {
    Entry& e = c.entries[i];
    if (!e.tween) {
      if (e.start >= to - kEps && e.start < from - kEps && silent == 0) e.callback();
    } else {
      if (e.tween->localTime < 0) continue;
      const double local = std::min(to - e.start, e.length);
      if (e.tween->localTime == local) continue;
      ChildGoto(*e.tween, local);
    }
    if (Aborted(c)) return;
  }
}

void FireKills(Core& c) {
  for (auto& e : c.entries)
    if (e.tween) FireKills(*e.tween);
  Fire(c, kOnKill);
}
}  // namespace

double Core::FullLength() const {
  if (duration <= 0) return 0;
  if (loops < 0) return std::numeric_limits<double>::infinity();
  return duration * loops;
}

Core& Root(Core& c) {
  Core* r = &c;
  while (r->parent) r = r->parent;
  return *r;
}

bool LinksAlive(Core& c) {
  if (!Alive(c)) return false;
  for (auto& e : c.entries)
    if (e.tween && !LinksAlive(*e.tween)) return false;
  return true;
}

void Advance(Core& c, double dt) {
  if (!c.active) return;
  if (!c.started) {
    c.delayElapsed += dt;
    if (c.delayElapsed < c.delay - kEps) return;
    dt = std::max(0.0, c.delayElapsed - c.delay);
    if (!Alive(c)) return;
    Startup(c);
    if (Aborted(c)) return;
  }
  SetElapsed(c, c.elapsed + dt);
  if (!Aborted(c) && c.complete) KillNow(c, true);
}

void CompleteNow(Core& c) {
  if (!c.active || c.loops < 0) return;
  if (!c.started) {
    c.delayElapsed = c.delay;
    if (!Alive(c)) return;
    Startup(c);
    if (Aborted(c)) return;
  }
  SetElapsed(c, c.FullLength());
  if (!Aborted(c) && c.complete) KillNow(c, true);
}

void KillNow(Core& c, bool callbacks) {
  if (!c.active) return;
  c.active = false;
  c.completeRequested = false;
  if (callbacks) FireKills(c);
}

void RunGuarded(Core& c, const std::function<void()>& fn) {
  ++c.busy;
  fn();
  --c.busy;
  while (c.busy == 0 && c.active && c.completeRequested) {
    c.completeRequested = false;
    ++c.busy;
    CompleteNow(c);
    --c.busy;
  }
}

}  // namespace engine::tweening
