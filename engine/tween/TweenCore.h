#pragma once
// Inside the tween engine: the state behind a handle and the clock that drives it. Only the
// tween sources include this.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/tween/Tween.h"

namespace engine::tweening {

// Reads the start value and writes the value for an eased fraction; `increments` is the number
// of whole changes already added by incremental loops.
struct Plugin {
  virtual ~Plugin() = default;
  virtual void Startup(bool relative) = 0;
  virtual void Apply(float eased, int increments) = 0;
};

enum Callback { kOnStart, kOnUpdate, kOnStepComplete, kOnComplete, kOnKill, kCallbackCount };

struct Core;

// A step of a sequence: a nested tween or a callback, at `start` seconds.
struct Entry {
  double start = 0;
  double length = 0;
  std::shared_ptr<Core> tween;
  std::function<void()> callback;
};

struct Core {
  // Settings.
  bool isSequence = false;
  Ease ease = Ease::OutQuad;
  float delay = 0;
  int loops = 1;  // -1: endless
  LoopType loopType = LoopType::Restart;
  bool relative = false;
  bool unscaled = false;
  const void* target = nullptr;
  NodeRef link;
  bool linked = false;
  std::string id;
  std::function<void()> callbacks[kCallbackCount];
  double duration = 0;  // one pass
  std::unique_ptr<Plugin> plugin;

  // Sequence steps, ordered by start time (then by insertion).
  std::vector<Entry> entries;
  double lastStart = 0;

  // State.
  Core* parent = nullptr;  // the sequence that drives this tween
  bool active = true;
  bool paused = false;
  bool started = false;
  bool complete = false;
  double delayElapsed = 0;
  double elapsed = 0;  // seconds played since the delay, all passes
  int completedLoops = 0;
  double position = -1;  // sequence: place on its own timeline; -1 before the start
  double localTime = -1;  // nested: the time its sequence last gave it; < 0 before its start
  int busy = 0;           // > 0 while the tween's own update runs
  bool completeRequested = false;
  bool loggedPassCap = false;

  double FullLength() const;  // delay excluded; infinity for endless loops
};

// Top-level: advances by dt (delay first). Nested tweens are moved by their sequence.
void Advance(Core& c, double dt);
// Jumps a top-level tween to its end and ends it.
void CompleteNow(Core& c);
// Ends a tween: inactive at once; OnKill (also of nested tweens) when `callbacks`.
void KillNow(Core& c, bool callbacks);
// Runs `fn` as the tween's own update, then any Complete asked for meanwhile.
void RunGuarded(Core& c, const std::function<void()>& fn);
// False (and the tween killed silently) when a linked node of the tween or of its steps is gone.
bool LinksAlive(Core& c);
Core& Root(Core& c);
// Hands a new top-level tween to the manager.
void Register(std::shared_ptr<Core> c);
double EaseDouble(Ease ease, double t);

}  // namespace engine::tweening
