/*
 * Replaces both sides of the picture size together, or neither.
 */
#include "engine/platform/Screen.h"

namespace engine {

void Screen::SetSize(int w, int h) {
  if (w < 1 || h < 1) return;
  width_ = w;
  height_ = h;
}

}  // namespace engine
