#pragma once
// The root of a UI tree, its scaling to the screen, and the components that act on a whole
// subtree: CanvasGroup (alpha, interactable, raycast blocking) and RectMask (clipping).
//
// Units. A root canvas sizes itself to the screen in canvas units: the scale factor (screen pixels
// per canvas unit) matches the reference resolution's height by default, so a 1280 x 720 reference
// gives a canvas 720 units high and 720 x aspect wide. The canvas drives its own node: world
// position at its centre, no rotation, unit scale, so a UI node's world position is its place in
// canvas units with the origin at the bottom-left corner of the screen.
//
// The screen is engine::Screen (engine/platform/Screen.h; the window sets it, tests may). Input
// fingers (engine/Input.h) and the UI draw list use its canvas units: 720 high, origin bottom-left.
// A canvas with another reference resolution converts through screen pixels.
//
// A Canvas below another one is a nested canvas: it lays out like any rectangle, and switching its
// component off hides its subtree from drawing and from pointer events.
#include "engine/Component.h"
#include "engine/Math.h"

#include <vector>

namespace engine {

class RectTransform;

class Canvas : public Component {
  CURBSIDE_COMPONENT(Canvas)
 public:
  Vec2 referenceResolution{1280, 720};
  float matchWidthOrHeight = 1;  // 0 matches the width, 1 the height, in between blends
  int sortingOrder = 0;          // root canvases draw in ascending order, then in scene order

  void Fields(FieldIO& io) override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  // Every enabled canvas in the scene, without walking the scene.
  static const std::vector<Canvas*>& Enabled();

  bool isRootCanvas() const;
  Canvas* rootCanvas();
  // Screen pixels per canvas unit (root canvases; a nested canvas answers its root's).
  float scaleFactor();
  // Canvas units.
  Vec2 size();
  // Root canvases: fit the node's rectangle and pose to the screen (run by the layout pass).
  void Drive();
  RectTransform* rectTransform();

  // Draw-list units per canvas unit of this canvas's root (1 for the default reference).
  float toInputUnits();
};

class CanvasGroup : public Component {
  CURBSIDE_COMPONENT(CanvasGroup)
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

  void Fields(FieldIO& io) override;

  // Over the enabled groups on `node` and its ancestors (up to one that ignores its parents).
  static float EffectiveAlpha(const class Node* node);
  static bool IsInteractable(const class Node* node);
  static bool BlocksRaycasts(const class Node* node);
};

// Clips the drawing and the pointer hits of its descendants to its own rectangle (axis-aligned
// bounds in canvas units; nested masks intersect).
class RectMask : public Component {
  CURBSIDE_COMPONENT(RectMask)
 public:
  void Awake() override;
};

}  // namespace engine
