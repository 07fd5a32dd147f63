#pragma once
// Game clock. `timeScale` 0 stops physics, game-time waits and game-time tweens.
#include <cstdint>

namespace engine {

struct Time {
  static inline float timeScale = 1.0f;
  static inline float deltaTime = 0;           // scaled length of the current frame
  static inline float unscaledDeltaTime = 0;   // real length of the current frame
  static inline double time = 0;               // scaled time at the start of this frame
  static inline double unscaledTime = 0;       // real time at the start of this frame
  static inline float fixedDeltaTime = 0.02f;  // physics step
  static inline double fixedTime = 0;
  static inline bool inFixedStep = false;
  static inline std::int64_t frameCount = 0;
  // Frames longer than this are clamped, so a stall does not run dozens of physics steps.
  static inline float maximumDeltaTime = 1.0f / 3.0f;
};

}  // namespace engine
