#pragma once
// The UI's frame work: the layout pass, the draw list for the renderer and the walk over what is
// visible, shared by drawing and pointer hit-testing.
//
// Draw order is node order: root canvases by sortingOrder, then scene order; inside a canvas,
// depth first, a node's own graphics before its children, so a later sibling draws on top (and a
// view moved to the last sibling place draws above every other view).
#include <functional>
#include <vector>

#include "engine/ui/Canvas.h"
#include "engine/render/DrawList.h"
#include "engine/ui/Graphic.h"

namespace engine {

class UI {
 public:
  // Fits root canvases to the screen, brings every active rectangle in line with its anchors and
  // parent, and re-lays out grids that are out of date. Runs before the pointer events and before
  // drawing; call it when code needs world positions right after moving or resizing things.
  static void UpdateLayout();
  // Lays out and rebuilds the frame's draw list (input units: 720 high, origin bottom-left).
  // The renderer's UI provider; its Render system may call it every frame.
  static const UIDrawList& BuildDrawList();
  // The list last built.
  static const UIDrawList& drawList();
  // Active root canvases in draw order.
  static std::vector<Canvas*> RootCanvases();
  // Every visible graphic in draw order with its paint context. With `forRaycast`, subtrees whose
  // CanvasGroup does not block raycasts are left out.
  static void ForEachGraphic(bool forRaycast, const std::function<void(Graphic&, const UIPaintContext&)>& fn);
};

}  // namespace engine
