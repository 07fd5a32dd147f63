#pragma once
// Pointer events for the UI, one pointer per finger of engine::Input (the mouse is finger 0).
//
// Each frame (engine system, Phase::BeforeFrame, order 100: after the window's event pump and the
// console's queued input, before any Update) the event system lays the UI out, finds the top-most
// raycast target under each finger (active, enabled, raycastTarget set, inside its rectangle and
// every RectMask above it, under a CanvasGroup that blocks raycasts, in a canvas that is on), and
// delivers, as the usual engines do:
//   press    enter to the hit and its ancestors; pointer-down to the first node from the hit upwards
//            with a handler (that node becomes `pointerPress`, or the first click handler when no
//            node takes pointer-down); the drag target is the first drag handler from the hit up
//   move     enter/exit as the hit changes; once the finger has moved `dragThreshold` units from
//            where it went down, begin-drag then drag to the drag target; when the drag target is
//            not the pressed node, that node gets pointer-up first and will not be clicked
//   release  pointer-up to the pressed node; click when the node under the finger now resolves to
//            the same click handler and no drag took the press over; end-drag; exit
// A handler is every enabled component on the node implementing the interface. Positions are in
// input units (engine/Input.h: canvas units, origin bottom-left).
#include <map>
#include <vector>

#include "engine/Math.h"
#include "engine/Node.h"

namespace engine {

class Graphic;

struct PointerEventData {
  int pointerId = 0;
  Vec2 position{0};
  Vec2 delta{0};  // since the previous event of this pointer
  Vec2 pressPosition{0};
  NodeRef pointerCurrentRaycast;  // the node under the pointer now (top-most raycast target)
  NodeRef pointerPressRaycast;    // the node that was under it when it went down
  NodeRef pointerEnter;           // the node the pointer last entered
  NodeRef pointerPress;           // the node that took the press
  NodeRef rawPointerPress;        // the node hit by the press
  NodeRef pointerDrag;            // the drag target
  std::vector<NodeRef> hovered;   // nodes with pointer-enter delivered
  bool eligibleForClick = false;
  bool dragging = false;
  bool useDragThreshold = true;  // a begin-drag handler may clear it to drag at once
  int clickCount = 0;
  float clickTime = 0;  // unscaled time of the last press
  bool used = false;

  Node* hit() const { return pointerCurrentRaycast.get(); }
  Node* pressed() const { return pointerPress.get(); }
  void Use() { used = true; }
};

struct IPointerEnterHandler {
  virtual ~IPointerEnterHandler() = default;
  virtual void OnPointerEnter(PointerEventData& e) = 0;
};
struct IPointerExitHandler {
  virtual ~IPointerExitHandler() = default;
  virtual void OnPointerExit(PointerEventData& e) = 0;
};
struct IPointerDownHandler {
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& e) = 0;
};
struct IPointerUpHandler {
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& e) = 0;
};
struct IPointerClickHandler {
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& e) = 0;
};
struct IInitializePotentialDragHandler {
  virtual ~IInitializePotentialDragHandler() = default;
  virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
struct IBeginDragHandler {
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& e) = 0;
};
struct IDragHandler {
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& e) = 0;
};
struct IEndDragHandler {
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& e) = 0;
};

class EventSystem {
 public:
  static inline bool enabled = true;
  // Input units a pressed finger must travel before a drag begins.
  static inline float dragThreshold = 10;
  // Two presses within this many seconds count as a double click (clickCount 2).
  static inline float doubleClickTime = 0.3f;

  // One frame of pointer events (the engine runs it; tests may call it directly).
  static void Process();
  // Raycast targets under `position` (input units), top-most first; Raycast gives the first.
  static std::vector<Graphic*> RaycastAll(Vec2 position);
  static Graphic* Raycast(Vec2 position);
  // The pointer state of a finger that is down (null otherwise).
  static const PointerEventData* GetPointer(int fingerId);
  // True when the finger is down over a raycast target.
  static bool IsPointerOverUI(int fingerId);
  // Forgets every pointer without delivering anything.
  static void Reset();

  // Keyboard and gamepad focus: the selectable that Enter or the A button presses.
  static Node* selected();
  static void SetSelected(Node* node);
  // A selectable under `root` that can take the focus now: active, interactable, with a size, and
  // inside the screen and every RectMask above it.
  static bool CanFocus(Node* root, Node* node);
  // The best focus target under `root` from the point `from` (canvas units) in direction `dir`
  // (x right, y up): the nearest one ahead, side steps costing double; null when none is ahead.
  // A zero `dir` gives the one nearest to `from`.
  static Node* FindNavigationTarget(Node* root, Vec2 from, Vec2 dir, Node* except = nullptr);
  // Presses the focused selectable as a click would; false when there is none to press.
  static bool Submit();

  // The first node from `from` upwards with an enabled component implementing H.
  template <class H>
  static Node* GetEventHandler(Node* from);
  // Calls `fn` on every enabled component of `target` implementing H; false when there was none.
  template <class H, class Fn>
  static bool Execute(Node* target, Fn&& fn);
  // Execute on the first node from `from` upwards that has an H; returns that node.
  template <class H, class Fn>
  static Node* ExecuteHierarchy(Node* from, Fn&& fn);
};

// ---- template definitions

template <class H>
Node* EventSystem::GetEventHandler(Node* from) {
  for (Node* n = from; n; n = n->parent())
    for (auto& c : n->components())
      if (!c->destroyed() && c->isActiveAndEnabled() && dynamic_cast<H*>(c.get())) return n;
  return nullptr;
}

template <class H, class Fn>
bool EventSystem::Execute(Node* target, Fn&& fn) {
  if (!target) return false;
  // Handlers may add or remove components: take the list first, re-check each before the call.
  std::vector<Ref<Component>> targets;
  for (auto& c : target->components())
    if (!c->destroyed() && c->isActiveAndEnabled() && dynamic_cast<H*>(c.get())) targets.emplace_back(c.get());
  bool any = false;
  for (auto& r : targets) {
    Component* c = r.get();
    if (!c || !c->isActiveAndEnabled()) continue;
    if (auto* h = dynamic_cast<H*>(c)) {
      any = true;
      fn(*h);
    }
  }
  return any;
}

template <class H, class Fn>
Node* EventSystem::ExecuteHierarchy(Node* from, Fn&& fn) {
  // A handler may destroy the node at once: hold it weakly.
  NodeRef target = GetEventHandler<H>(from);
  if (Node* t = target.get()) Execute<H>(t, fn);
  return target.get();
}

}  // namespace engine
