#pragma once
// The size of the picture the game draws, in pixels: the window's drawable area (high-DPI
// pixels) or, headless, 1280 x 720 unless a test or the host sets another. The UI canvas is the
// 1280 x 720 reference scaled to it by height: one canvas unit is height / 720 pixels, so the
// canvas is 720 units high and width * 720 / height units wide, origin bottom-left.
#include "engine/Math.h"

namespace engine {

class Screen {
 public:
  static constexpr float kReferenceWidth = 1280.0f;
  static constexpr float kReferenceHeight = 720.0f;

  static int width() { return width_; }
  static int height() { return height_; }
  // Ignores sizes below 1 pixel.
  static void SetSize(int w, int h);
  // Pixels per canvas unit.
  static float canvasScale() { return static_cast<float>(height_) / kReferenceHeight; }
  static Vec2 canvasSize() { return Vec2(static_cast<float>(width_) / canvasScale(), kReferenceHeight); }
  // The part of the picture clear of notches and rounded corners: (x, y, width, height) in pixels
  // from the bottom-left. A desktop window has none, so it is the whole picture.
  static Vec4 safeArea() { return Vec4(0, 0, static_cast<float>(width_), static_cast<float>(height_)); }

  // Frames a second the window's loop aims at (headless runs step 1/60 s whatever it says);
  // 0 or less: as fast as the display's refresh allows.
  static inline int targetFrameRate = 60;
  // Keeps the display from dimming or locking while the game runs (the window applies it).
  static void SetNeverSleep(bool on) { neverSleep_ = on; }
  static bool neverSleep() { return neverSleep_; }

  // A point in pixels with the origin at the top-left (window events) to canvas units.
  static Vec2 PixelToCanvas(const Vec2& topLeftPixel) {
    return Vec2(topLeftPixel.x, static_cast<float>(height_) - topLeftPixel.y) / canvasScale();
  }

 private:
  static inline int width_ = 1280;
  static inline int height_ = 720;
  static inline bool neverSleep_ = false;
};

}  // namespace engine
