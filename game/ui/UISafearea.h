#pragma once
// Fits a UI root to the screen. The canvas's reference resolution is widened or heightened to the
// screen's aspect ratio, so a 1280 x 720 layout is never cut off on a 19.5:9 phone; a content
// panel can then be pulled in from the edges by the safe-area margin while background rectangles
// are stretched out by the same margin, so they still reach the screen's edges.
//
// The screen scale is the fraction of the screen that is safe to use on each axis, as the text
// "x|y" (fixed at "1.0|1.0" for now: then only the reference resolution changes). The values
// worked out from it are shared by every instance for the application's life; tests and a host
// with a real safe-area fraction may set them.
//
// The canvas of this engine matches one axis of its reference. With a scale below 1 the reference
// is enlarged on one axis beyond the screen's aspect; the canvas is then made to match that axis,
// which shows the whole reference (the usual "expand" fit) and keeps the margin in proportion.
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace game {

class UISafearea : public engine::Component {
  CURBSIDE_COMPONENT(UISafearea)
 public:
  // Template settings, node paths relative to this node ("" none, "." itself).
  std::string _canvasScaler;  // empty: the first canvas found (this node and up, then the scene)
  std::string _panel;
  std::vector<std::string> _bg;

  void Fields(engine::FieldIO& io) override;
  void Awake() override;

  // Class-level values.
  static engine::Vec2 defaultReferenceResolution() { return _defaultResolution; }
  static void SetDefaultReferenceResolution(engine::Vec2 v) { _defaultResolution = v; }
  // Worked out on first use while a canvas exists (zero until then), then kept.
  static engine::Vec2 scaledResolution();
  static void SetScaledResolution(engine::Vec2 v) { _scaledResolution = v; }
  // The margin on each side in reference units; (-1, -1) until the scaled resolution is known.
  static engine::Vec2 shiftValue();
  static void SetShiftValue(engine::Vec2 v) { _shiftValue = v; }
  // Read from the screen scale source on first use; (1, 1) while that gives nothing.
  static engine::Vec2 screenScale();
  static void SetScreenScale(engine::Vec2 v) { _screenScale = v; }
  // The screen scale source and its reading: a missing, zero or unusable part counts as 1.
  static std::string getScreenScale() { return "1.0|1.0"; }
  static engine::Vec2 getScreenScaleVector();
  static engine::Vec2 ParseScreenScale(const std::string& text);

  // Back to the start-up state (tests).
  static void ResetShared();

  engine::Canvas* canvasScaler() const { return _scaler.get(); }

 private:
  static engine::Vec2 scaledResolution(engine::Canvas* scaler);
  engine::Canvas* FindScaler();

  engine::Ref<engine::Canvas> _scaler;

  static inline engine::Vec2 _defaultResolution{0};
  static inline engine::Vec2 _scaledResolution{0};
  static inline engine::Vec2 _shiftValue{-1, -1};
  static inline engine::Vec2 _screenScale{0};
};

}  // namespace game
