#pragma once
// The frame loop. One frame: start hooks, fixed physics steps (0.02 s of game time each, from an
// accumulator), Update, routines, systems (tweens, UI), LateUpdate, rendering, end-of-frame
// routines, deferred destruction. Headless runs advance exactly 1/60 s per frame.
#include <functional>

namespace engine {

class Engine {
 public:
  enum class Phase {
    BeforeFrame,  // input and host messages
    FixedStep,    // after every FixedUpdate pass: the physics step
    AfterUpdate,  // after Update and the routines: tweens, UI events, managers
    Render,
    EndOfFrame,
  };
  static constexpr float kHeadlessDelta = 1.0f / 60.0f;

  // Systems of one phase run in ascending `order`, then in the order added.
  static int AddSystem(Phase phase, std::function<void()> fn, int order = 0);
  static void RemoveSystem(int id);

  static void Frame(float realDelta = kHeadlessDelta);
  static void RunFrames(int count, float realDelta = kHeadlessDelta);
  // Resets the clock, the scene, the routines and whatever registered a reset (tests).
  static void ResetForTests();
  // Run by ResetForTests first: services above the core (tweens, say) clear their own state.
  static void AddResetHook(std::function<void()> fn);
  static inline bool headless = true;
};

// Registers the console commands of the engine itself (frames, dump, log, reads, quit, help).
void RegisterEngineCommands();

}  // namespace engine
