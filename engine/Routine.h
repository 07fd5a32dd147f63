#pragma once
// Frame-stepped routines: C++20 coroutines owned by a node and resumed by the frame loop.
//
//   engine::Routine Blink(Node* n) {
//     while (true) { n->SetActive(!n->activeSelf()); co_await engine::WaitSeconds{0.5f}; }
//   }
//   engine::Routines::Start(node, Blink(node));
//
// A routine runs at once up to its first wait. It ends when it returns, when it is stopped, or
// when its node is destroyed or switched off. `co_await Other()` runs a nested routine to its end.
#include <coroutine>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace engine {

class Node;

struct NextFrame {};
struct EndOfFrame {};
// Game time: stands still while the time scale is 0.
struct WaitSeconds {
  float seconds;
};
// Real time, whatever the time scale.
struct WaitRealSeconds {
  float seconds;
};
// A condition is waited for by a loop, checked once per frame:
//   while (!ready()) co_await engine::NextFrame{};
// There is no wait that holds a callable: g++ 12 destroys a temporary with a destructor in a
// co_await operand twice, so every wait is a plain value.
static_assert(std::is_trivially_destructible_v<NextFrame> && std::is_trivially_destructible_v<EndOfFrame> &&
              std::is_trivially_destructible_v<WaitSeconds> && std::is_trivially_destructible_v<WaitRealSeconds>);

struct RoutineEntry;

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle h) noexcept;
    void await_resume() noexcept {}
  };

  template <class W>
  struct WaitAwaiter {
    W wait;
    bool await_ready() noexcept { return false; }
    void await_suspend(Handle h) noexcept;
    void await_resume() noexcept {}
  };

  struct NestedAwaiter;

  struct promise_type {
    std::coroutine_handle<> parent;
    RoutineEntry* entry = nullptr;
    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept;
    WaitAwaiter<NextFrame> await_transform(NextFrame w) noexcept { return {w}; }
    WaitAwaiter<EndOfFrame> await_transform(EndOfFrame w) noexcept { return {w}; }
    WaitAwaiter<WaitSeconds> await_transform(WaitSeconds w) noexcept { return {w}; }
    WaitAwaiter<WaitRealSeconds> await_transform(WaitRealSeconds w) noexcept { return {w}; }
    NestedAwaiter await_transform(Routine&& r) noexcept;
  };

  Routine() = default;
  Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = nullptr; }
  Routine& operator=(Routine&& o) noexcept;
  Routine(const Routine&) = delete;
  ~Routine();
  bool valid() const { return static_cast<bool>(handle_); }

 private:
  friend struct RoutineEntry;
  friend class Routines;
  explicit Routine(Handle h) : handle_(h) {}
  Handle handle_;
};

struct Routine::NestedAwaiter {
  Routine child;
  bool await_ready() noexcept { return !child.handle_ || child.handle_.done(); }
  std::coroutine_handle<> await_suspend(Handle parent) noexcept;
  void await_resume() noexcept {}
};

inline Routine::NestedAwaiter Routine::promise_type::await_transform(Routine&& r) noexcept {
  return NestedAwaiter{std::move(r)};
}

// Identifies a started routine, for stopping it.
using RoutineId = std::uint64_t;

class Routines {
 public:
  // Starts `r` on `owner` and runs it to its first wait. 0 when the owner is missing or inactive.
  static RoutineId Start(Node* owner, Routine r);
  static void Stop(RoutineId id);
  static void StopAll(Node* owner);
  static bool IsRunning(RoutineId id);
  // Frame loop: resumes the routines whose waits are over (all but end-of-frame waits).
  static void ResumeFrameWaits();
  static void ResumeEndOfFrame();
  static size_t count();
  // Drops every routine (tests, shutdown).
  static void Clear();
};

}  // namespace engine
