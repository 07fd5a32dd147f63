#pragma once
// The frame-rate overlay: smoothed frame time, frames per second, the worst rate of the last
// 15 seconds and the renderer's quality level, as cyan text along the top of the screen. It is
// the manager behind the console's `fps on|off` (which replaces the renderer's own command, so
// there is one overlay) and is created at start-up when the balance table's `debugFrame` is on.
//
// The text is an immediate-mode label: it is worked out and handed to the renderer each time a
// frame is drawn, so headless runs that draw nothing do no work for it.
#include <cstdint>
#include <string>

#include "engine/Math.h"
#include "engine/Routine.h"
#include "engine/text/TextLayout.h"
#include "game/ui/MonoSingleton.h"

namespace game {

// How the overlay's label is drawn.
struct FPSTextStyle {
  engine::TextAnchor alignment = engine::TextAnchor::UpperLeft;
  std::int32_t fontSize = 0;  // screen pixels
  engine::Vec4 textColor{0, 1, 1, 1};
  void Fields(engine::FieldIO& io) {
    io("alignment", alignment);
    io("fontSize", fontSize);
    io("textColor", textColor);
  }
};

class FPSDisplayScript : public MonoSingleton<FPSDisplayScript> {
  CURBSIDE_COMPONENT(FPSDisplayScript)
 public:
  static constexpr float kWorstFpsStart = 100;
  static constexpr float kWorstFpsSeconds = 15;
  static constexpr float kSmoothing = 0.1f;

  float deltaTime = 0;  // smoothed frame time, seconds
  FPSTextStyle style;
  engine::Vec4 rect{0};  // x, y, width, height in screen pixels from the top-left corner
  float msec = 0;
  float fps = 0;
  float worstFps = kWorstFpsStart;
  std::string text;

  void Fields(engine::FieldIO& io) override;
  // At creation: the label's place and style, and the worst-rate reset every 15 seconds.
  void Initialize() override;
  void Update() override;
  // The immediate-mode pass: works the text out and draws it.
  void OnGUI();
  // The text part of OnGUI, without drawing.
  void UpdateText();

 private:
  engine::Routine ResetWorstFps();
  engine::RoutineId _resetRoutine = 0;
};

}  // namespace game
