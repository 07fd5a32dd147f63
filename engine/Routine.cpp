/*
 * Keeps the list of started routines and resumes each one when its wait is over. Start runs the
 * body at once; a co_await then records in the routine's entry which coroutine to resume and when,
 * and the two frame passes check those records. Nested routines share the entry of the outermost
 * one, so the entry points at the innermost waiting coroutine. Stopping only marks an entry, and
 * Compact frees it once no pass or resume is using the list.
 */
#include "engine/Routine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Time.h"

namespace engine {

enum class WaitKind { None, NextFrame, EndOfFrame, GameTime, RealTime };

// `top` owns the outermost coroutine frame, while `current` is a plain handle to the one to
// resume, perhaps nested deeper. Destroying `top` also destroys the nested frames, since each
// awaiter owns its child.
struct RoutineEntry {
  RoutineId id = 0;
  std::weak_ptr<Node> owner;
  Node* ownerRaw = nullptr;
  Routine top;
  std::coroutine_handle<> current;
  WaitKind kind = WaitKind::None;
  double deadline = 0;
  std::int64_t frame = 0;
  bool cancelled = false;
  bool done = false;
  int running = 0;
};

namespace {
struct RoutineState {
  std::vector<std::unique_ptr<RoutineEntry>> entries;
  RoutineId nextId = 1;
  int passes = 0;  // > 0 while a pass walks the list
};
RoutineState& State() {
  static RoutineState s;
  return s;
}

void Resume(RoutineEntry* e) {
  if (e->cancelled || e->done || !e->current) return;
  // Cleared first, so that an entry is not ready again unless the body reaches a new wait.
  e->kind = WaitKind::None;
  ++e->running;
  e->current.resume();
  --e->running;
}

// Erasing an entry destroys its coroutine frame, so nothing is erased during a pass or while that
// routine is running.
void Compact() {
  auto& s = State();
  if (s.passes > 0) return;
  s.entries.erase(std::remove_if(s.entries.begin(), s.entries.end(),
                                 [](const std::unique_ptr<RoutineEntry>& e) {
                                   return (e->done || e->cancelled) && e->running == 0;
                                 }),
                  s.entries.end());
}

bool Ready(const RoutineEntry& e, bool endOfFrame) {
  switch (e.kind) {
    case WaitKind::EndOfFrame:
      return endOfFrame;
    case WaitKind::NextFrame:
      // Needing a later frame means even a zero-second wait gives up one frame. The small
      // tolerance below absorbs rounding in the summed times.
      return !endOfFrame && Time::frameCount > e.frame;
    case WaitKind::GameTime:
      return !endOfFrame && Time::frameCount > e.frame && Time::time >= e.deadline - 1e-7;
    case WaitKind::RealTime:
      return !endOfFrame && Time::frameCount > e.frame && Time::unscaledTime >= e.deadline - 1e-7;
    case WaitKind::None:
      return false;
  }
  return false;
}

void Pass(bool endOfFrame) {
  auto& s = State();
  ++s.passes;
  // The count is fixed up front: routines started during the pass have already run to their first
  // wait. Entries are fetched by index because a start may reallocate the vector.
  const size_t n = s.entries.size();
  for (size_t i = 0; i < n; ++i) {
    RoutineEntry* e = s.entries[i].get();
    if (e->done || e->cancelled) continue;
    // The lock also keeps the node alive while its routine runs. An inactive owner ends the
    // routine for good; it does not pause it.
    auto owner = e->owner.lock();
    if (!owner || !owner->activeInHierarchy()) {
      e->cancelled = true;
      continue;
    }
    if (Ready(*e, endOfFrame)) Resume(e);
  }
  --s.passes;
  Compact();
}
}  // namespace

// ---- awaiters

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
  auto& p = h.promise();
  // A finished nested routine hands control straight to its awaiting parent, in the same frame.
  // Only the outermost one marks the entry done.
  if (p.parent) return p.parent;
  if (p.entry) p.entry->done = true;
  return std::noop_coroutine();
}

template <class W>
void Routine::WaitAwaiter<W>::await_suspend(Handle h) noexcept {
  RoutineEntry* e = h.promise().entry;
  if (!e) return;
  e->current = h;
  e->frame = Time::frameCount;
  if constexpr (std::is_same_v<W, NextFrame>) {
    e->kind = WaitKind::NextFrame;
  } else if constexpr (std::is_same_v<W, EndOfFrame>) {
    e->kind = WaitKind::EndOfFrame;
  } else if constexpr (std::is_same_v<W, WaitSeconds>) {
    e->kind = WaitKind::GameTime;
    // Started at time 10.0 with 0.5 seconds, the wait ends in the first later frame whose time
    // reaches 10.5.
    e->deadline = Time::time + static_cast<double>(wait.seconds);
  } else {
    static_assert(std::is_same_v<W, WaitRealSeconds>);
    e->kind = WaitKind::RealTime;
    e->deadline = Time::unscaledTime + static_cast<double>(wait.seconds);
  }
}

// The header only declares await_suspend, so each wait type must be instantiated here for other
// sources to link.
template struct Routine::WaitAwaiter<NextFrame>;
template struct Routine::WaitAwaiter<EndOfFrame>;
template struct Routine::WaitAwaiter<WaitSeconds>;
template struct Routine::WaitAwaiter<WaitRealSeconds>;

std::coroutine_handle<> Routine::NestedAwaiter::await_suspend(Handle parent) noexcept {
  auto& cp = child.handle_.promise();
  cp.parent = parent;
  // Passing the entry down lets waits at any depth report to the same scheduler record. The child
  // then starts at once.
  cp.entry = parent.promise().entry;
  if (cp.entry) cp.entry->current = child.handle_;
  return child.handle_;
}

void Routine::promise_type::unhandled_exception() noexcept {
  std::fprintf(stderr, "routine threw an exception\n");
  std::abort();
}

Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (handle_) handle_.destroy();
    handle_ = o.handle_;
    o.handle_ = nullptr;
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

// ---- scheduler

RoutineId Routines::Start(Node* owner, Routine r) {
  if (!r.handle_) return 0;
  if (!owner || !owner->activeInHierarchy()) {
    Log::Write("Routine cannot start: node " + (owner ? owner->name() : std::string("(none)")) + " is not active");
    return 0;
  }
  auto& s = State();
  auto e = std::make_unique<RoutineEntry>();
  e->id = s.nextId++;
  e->owner = owner->weak();
  e->ownerRaw = owner;
  e->top = std::move(r);
  // The entry must be linked before the first resume, because a wait without an entry records
  // nothing and would never be resumed.
  e->top.handle_.promise().entry = e.get();
  e->current = e->top.handle_;
  RoutineEntry* raw = e.get();
  // Copied now, since Compact may free the entry if the routine ends without waiting. The id is
  // returned even then.
  const RoutineId id = raw->id;
  s.entries.push_back(std::move(e));
  ++s.passes;  // keep the entry in place while it runs
  Resume(raw);
  --s.passes;
  Compact();
  return id;
}

void Routines::Stop(RoutineId id) {
  for (auto& e : State().entries)
    if (e->id == id) e->cancelled = true;
  Compact();
}

void Routines::StopAll(Node* owner) {
  bool any = false;
  for (auto& e : State().entries)
    if (e->ownerRaw == owner && !e->cancelled && !e->done) {
      e->cancelled = true;
      any = true;
    }
  if (any) Compact();
}

bool Routines::IsRunning(RoutineId id) {
  for (auto& e : State().entries)
    if (e->id == id) return !e->cancelled && !e->done;
  return false;
}

void Routines::ResumeFrameWaits() { Pass(false); }
void Routines::ResumeEndOfFrame() { Pass(true); }

size_t Routines::count() {
  size_t n = 0;
  for (auto& e : State().entries)
    if (!e->cancelled && !e->done) ++n;
  return n;
}

// Entries still running, or in use by a pass, are only marked here and are freed by a later
// Compact.
void Routines::Clear() {
  for (auto& e : State().entries) e->cancelled = true;
  Compact();
}

}  // namespace engine
