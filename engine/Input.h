#pragma once
// Keys, fingers and gamepad axes as the frame sees them. The window host and the console feed
// the same state, so headless play tests press the same keys and touch the same places.
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"

namespace engine {

struct Finger {
  int id = 0;
  Vec2 position{0};       // reference-canvas units, origin bottom-left
  Vec2 pressPosition{0};
  bool down = false;
  bool pressedThisFrame = false;
  bool releasedThisFrame = false;
};

class Input {
 public:
  // Key names are lower case: "escape", "x", "z", "left", "right", "up", "down", "space",
  // "return", "f11", "backquote", letters and digits.
  static void SetKey(std::string_view name, bool down);
  static bool GetKey(std::string_view name);
  static bool GetKeyDown(std::string_view name);
  static bool GetKeyUp(std::string_view name);

  static void PressFinger(int id, Vec2 position);
  static void MoveFinger(int id, Vec2 position);
  static void ReleaseFinger(int id);
  static const std::vector<Finger>& Fingers();
  static const Finger* GetFinger(int id);

  // Gamepad axes in [-1, 1] ("leftx", "lefty", "triggerleft", "triggerright").
  static void SetAxis(std::string_view name, float value);
  static float GetAxis(std::string_view name);

  // Clears this frame's down/up edges and forgets released fingers.
  static void EndFrame();
  static void Reset();
};

}  // namespace engine
