/*
 * Turns the frame's fingers into pointer events on UI nodes, and keeps the selected node for focus
 * navigation and submit. Process brings the layout up to date, then takes each finger through
 * Press, Move and Release, whose state lives in a map by finger id until the finger lets go. These
 * find their node by raycast and share HandleEnterExit to keep the hovered chain in step. Handlers
 * run in the middle of all this and may destroy nodes, so nodes are kept as NodeRef and looked up
 * again after calls. Selection is separate from the pointers.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/Input.h"
#include "engine/Time.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UISystem.h"

namespace engine {
namespace {

struct Pointer {
  PointerEventData data;
  bool down = false;
};

std::map<int, Pointer>& Pointers() {
  static std::map<int, Pointer> p;
  return p;
}

// A negative width means no clipping. Otherwise the clip is x, y, width, height, with its edges
// counted as inside.
bool InClip(const Vec4& clip, Vec2 p) {
  return clip.z < 0 || (p.x >= clip.x && p.y >= clip.y && p.x <= clip.x + clip.z && p.y <= clip.y + clip.w);
}

bool Contains(const std::vector<NodeRef>& v, Node* n) {
  return std::any_of(v.begin(), v.end(), [n](const NodeRef& r) { return r.get() == n; });
}

// Exit for nodes no longer under the pointer (deepest first), enter for new ones (outermost
// first). Handlers may destroy nodes at once, so everything is held weakly between calls.
void HandleEnterExit(PointerEventData& e, Node* target) {
  // The target and all its ancestors. Going from one button to another in the same panel exits the
  // first and enters the second, while the panel, being in both chains, gets neither event.
  std::vector<NodeRef> chain;
  for (Node* n = target; n; n = n->parent()) chain.emplace_back(n);
  const NodeRef targetRef = target;
  auto inChain = [&](Node* n) { return Contains(chain, n); };
  // A copy, because handlers receive `e` and could change its list during the loop. It is stored
  // outermost first, hence the reverse walk for exits.
  auto old = e.hovered;
  for (auto it = old.rbegin(); it != old.rend(); ++it) {
    Node* n = it->get();
    if (!n || inChain(n)) continue;
    EventSystem::Execute<IPointerExitHandler>(n, [&](IPointerExitHandler& h) { h.OnPointerExit(e); });
  }
  std::vector<NodeRef> now;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    Node* n = it->get();
    if (!n) continue;
    if (!Contains(old, n))
      EventSystem::Execute<IPointerEnterHandler>(n, [&](IPointerEnterHandler& h) { h.OnPointerEnter(e); });
    // Looked up again: the enter handler may have just destroyed this node.
    if (it->get()) now.push_back(*it);
  }
  e.hovered = std::move(now);
  e.pointerEnter = targetRef.get();
}

Node* HitNode(Vec2 position) {
  Graphic* g = EventSystem::Raycast(position);
  return g ? g->node() : nullptr;
}

void Press(PointerEventData& e, Vec2 position) {
  e.position = e.pressPosition = position;
  e.delta = Vec2(0);
  e.eligibleForClick = true;
  e.dragging = false;
  // Set before any handler runs, so a handler of this press can clear it to make the drag start on
  // the first movement.
  e.useDragThreshold = true;
  e.used = false;
  const NodeRef hit = HitNode(position);
  e.pointerCurrentRaycast = hit;
  e.pointerPressRaycast = hit;
  HandleEnterExit(e, hit.get());
  const NodeRef previous = e.pointerPress;
  NodeRef pressed = EventSystem::ExecuteHierarchy<IPointerDownHandler>(
      hit.get(), [&](IPointerDownHandler& h) { h.OnPointerDown(e); });
  // A node that handles clicks but not presses still has to become pointerPress, because Release
  // clicks only when the click handler under the finger is that same node.
  if (!pressed) pressed = EventSystem::GetEventHandler<IPointerClickHandler>(hit.get());
  const float now = Time::unscaledTime;
  if (pressed && pressed == previous && now - e.clickTime < EventSystem::doubleClickTime)
    ++e.clickCount;
  else
    e.clickCount = 1;
  e.clickTime = now;
  e.pointerPress = pressed;
  e.rawPointerPress = hit;
  e.pointerDrag = EventSystem::GetEventHandler<IDragHandler>(hit.get());
  if (Node* d = e.pointerDrag.get())
    EventSystem::Execute<IInitializePotentialDragHandler>(
        d, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(e); });
}

void Move(PointerEventData& e, Vec2 position) {
  e.delta = position - e.position;
  e.position = position;
  Node* hit = HitNode(position);
  e.pointerCurrentRaycast = hit;
  if (hit != e.pointerEnter.get()) HandleEnterExit(e, hit);
  if (!e.pointerDrag) return;
  const bool moving = e.delta != Vec2(0);
  // The distance is measured from the press position, not from the last frame, so a slow drag
  // still adds up to the threshold.
  if (!e.dragging && moving &&
      (!e.useDragThreshold || glm::length(e.position - e.pressPosition) >= EventSystem::dragThreshold)) {
    EventSystem::Execute<IBeginDragHandler>(e.pointerDrag.get(), [&](IBeginDragHandler& h) { h.OnBeginDrag(e); });
    e.dragging = true;
  }
  // pointerDrag is tested again since OnBeginDrag may have destroyed it. The movement that starts
  // a drag also delivers its first OnDrag.
  if (!e.dragging || !moving || !e.pointerDrag) return;
  // A drag takes the press over: the pressed node is let go and will not be clicked.
  if (e.pointerPress && e.pointerPress.get() != e.pointerDrag.get()) {
    EventSystem::Execute<IPointerUpHandler>(e.pointerPress.get(), [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
    e.eligibleForClick = false;
    // Cleared so that Release does not send a second OnPointerUp. When the dragged node is also
    // the pressed one, this block is skipped and the press stays.
    e.pointerPress = nullptr;
    e.rawPointerPress = nullptr;
  }
  if (Node* d = e.pointerDrag.get()) EventSystem::Execute<IDragHandler>(d, [&](IDragHandler& h) { h.OnDrag(e); });
}

// The order is up, click, end of drag, exit. The fields are cleared only after the first three, so
// OnEndDrag still sees `dragging` set; the null target then sends exit to every node still
// hovered.
void Release(PointerEventData& e, bool allowClick) {
  e.pointerCurrentRaycast = HitNode(e.position);
  e.delta = Vec2(0);
  if (Node* pressed = e.pointerPress.get())
    EventSystem::Execute<IPointerUpHandler>(pressed, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
  Node* clickHandler = EventSystem::GetEventHandler<IPointerClickHandler>(e.pointerCurrentRaycast.get());
  if (Node* pressed = e.pointerPress.get(); allowClick && pressed && pressed == clickHandler && e.eligibleForClick)
    EventSystem::Execute<IPointerClickHandler>(pressed, [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
  if (Node* drag = e.pointerDrag.get(); drag && e.dragging)
    EventSystem::Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(e); });
  e.eligibleForClick = false;
  e.pointerPress = nullptr;
  e.rawPointerPress = nullptr;
  e.dragging = false;
  e.pointerDrag = nullptr;
  HandleEnterExit(e, nullptr);
}

}  // namespace

std::vector<Graphic*> EventSystem::RaycastAll(Vec2 position) {
  std::vector<Graphic*> hits;
  if (!std::isfinite(position.x) || !std::isfinite(position.y)) return hits;
  UI::ForEachGraphic(true, [&](Graphic& g, const UIPaintContext& ctx) {
    if (!g.raycastTarget || !InClip(ctx.clip, position)) return;
    const Vec4 local = glm::inverse(ctx.toList) * Vec4(position, 0, 1);
    // A graphic scaled to zero has no usable inverse; the non-finite result counts as a miss.
    if (!std::isfinite(local.x) || !std::isfinite(local.y)) return;
    if (g.HitTest(Vec2(local))) hits.push_back(&g);
  });
  // The last graphic visited comes first, and that is the one Raycast returns.
  std::reverse(hits.begin(), hits.end());
  return hits;
}

Graphic* EventSystem::Raycast(Vec2 position) {
  auto hits = RaycastAll(position);
  return hits.empty() ? nullptr : hits.front();
}

void EventSystem::Process() {
  if (!enabled) return;
  UI::UpdateLayout();
  auto& ptrs = Pointers();
  const std::vector<Finger> fingers = Input::Fingers();
  for (const Finger& f : fingers) {
    Pointer& p = ptrs[f.id];
    p.data.pointerId = f.id;
    if (f.pressedThisFrame) {
      // A new press while the old one is still held means its release was not seen: let go without
      // a click.
      if (p.down) Release(p.data, false);
      // Starts where the finger landed, and the code below then catches up. Pressed at (100, 100)
      // and now at (130, 100), it gets a Press and a Move by (30, 0) in one update.
      Press(p.data, f.pressPosition);
      p.down = true;
    }
    // A finger whose press was not seen here, for example after Reset, is ignored until it presses
    // again.
    if (!p.down) {
      ptrs.erase(f.id);
      continue;
    }
    if (f.position != p.data.position) Move(p.data, f.position);
    else if (Node* hit = HitNode(p.data.position); hit != p.data.pointerEnter.get()) {
      // The UI moved under a resting finger.
      p.data.pointerCurrentRaycast = hit;
      HandleEnterExit(p.data, hit);
    }
    // Not an else of the press, so a tap that begins and ends within one frame still gets both
    // down and up.
    if (f.releasedThisFrame || !f.down) {
      Release(p.data, true);
      ptrs.erase(f.id);
    }
  }
  // Fingers that vanished without a release (input reset): let go, no click.
  for (auto it = ptrs.begin(); it != ptrs.end();) {
    if (!Input::GetFinger(it->first)) {
      if (it->second.down) Release(it->second.data, false);
      it = ptrs.erase(it);
    } else {
      ++it;
    }
  }
}

// The result points into the pointer map, so it must not be kept: the entry is erased when the
// finger lets go.
const PointerEventData* EventSystem::GetPointer(int fingerId) {
  auto& ptrs = Pointers();
  auto it = ptrs.find(fingerId);
  return it != ptrs.end() && it->second.down ? &it->second.data : nullptr;
}

bool EventSystem::IsPointerOverUI(int fingerId) {
  const Finger* f = Input::GetFinger(fingerId);
  return f && f->down && Raycast(f->position) != nullptr;
}

// Drops the pointers without sending up or exit events. The selection is left as it is.
void EventSystem::Reset() { Pointers().clear(); }

namespace {
NodeRef& Selected() {
  static NodeRef n;
  return n;
}

// Only the centre is tested, so a half-clipped node passes while its middle shows. The walk starts
// at the parent: a mask on the node itself does not limit it.
bool InsideMasks(Node* node, const Rect& r) {
  const Vec2 c = r.center();
  for (Node* n = node->parent(); n; n = n->parent()) {
    if (!n->GetComponent<RectMask>()) continue;
    auto* rt = n->GetComponent<RectTransform>();
    if (rt && !rt->WorldRect().Contains(c)) return false;
  }
  return true;
}
}  // namespace

Node* EventSystem::selected() { return Selected().get(); }

void EventSystem::SetSelected(Node* node) {
  Node* old = Selected().get();
  if (old == node) return;
  // Stored before the refresh, so a Selectable that asks for selected() gets the new node. Null
  // clears the selection.
  Selected() = node;
  for (Node* n : {old, node})
    if (auto* s = n ? n->GetComponent<Selectable>() : nullptr) s->RefreshState();
}

bool EventSystem::CanFocus(Node* root, Node* node) {
  if (!node || !root || !node->activeInHierarchy() || node->destroyPending()) return false;
  if (node != root && !node->IsChildOf(root)) return false;
  auto* s = node->GetComponent<Selectable>();
  if (!s || !s->isActiveAndEnabled() || !s->IsInteractable()) return false;
  auto* rt = node->GetComponent<RectTransform>();
  if (!rt) return false;
  const Rect r = rt->WorldRect();
  if (r.width <= 0 || r.height <= 0) return false;
  // Inside the screen and every mask above it, and under no CanvasGroup that ignores pointers.
  const Vec2 screen = Screen::canvasSize();
  const Vec2 c = r.center();
  if (c.x < 0 || c.y < 0 || c.x > screen.x || c.y > screen.y) return false;
  // The groups are asked for `interactable` only; blocksRaycasts has no say in focus.
  return InsideMasks(node, r) && CanvasGroup::IsInteractable(node);
}

// The lowest cost wins, and sideways distance counts double. Going right, a node at (100, 20)
// costs 140 and loses to one at (130, 0), which costs 130. With a zero `dir` the nearest node
// wins; on a tie the first found stays.
Node* EventSystem::FindNavigationTarget(Node* root, Vec2 from, Vec2 dir, Node* except) {
  if (!root) return nullptr;
  std::vector<Selectable*> all;
  root->GetComponentsInChildren(all, false);
  const float len = glm::length(dir);
  const Vec2 d = len > 0 ? dir / len : Vec2(0);
  Node* best = nullptr;
  float bestCost = 0;
  for (Selectable* s : all) {
    Node* n = s->node();
    if (n == except || !CanFocus(root, n)) continue;
    // The rectangle needs no null check because CanFocus has already required one.
    const Vec2 to = n->GetComponent<RectTransform>()->WorldRect().center() - from;
    float cost = 0;
    if (len > 0) {
      const float ahead = glm::dot(to, d);
      // Leaves out nodes behind the start or level with it.
      if (ahead <= 1) continue;
      const float side = std::fabs(to.x * d.y - to.y * d.x);
      // Within a 60-degree cone only, so a step never jumps to the far side.
      if (side > ahead * 1.8f) continue;
      cost = ahead + 2 * side;
    } else {
      cost = glm::length(to);
    }
    if (!best || cost < bestCost) {
      best = n;
      bestCost = cost;
    }
  }
  return best;
}

bool EventSystem::Submit() {
  Node* n = Selected().get();
  auto* s = n ? n->GetComponent<Selectable>() : nullptr;
  // Checked again here, as the node may have been disabled since it was selected.
  if (!s || !s->isActiveAndEnabled() || !s->IsInteractable()) return false;
  s->OnSubmit();
  return true;
}

}  // namespace engine
