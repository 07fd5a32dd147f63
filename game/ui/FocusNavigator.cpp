/*
 * Turns key and gamepad presses into focus moves and presses inside the top view, and draws a
 * frame around the focused control. Update runs once per frame: it reads the input, asks Focused
 * or Default for the current control, moves or submits, remembers the result per view, and hands
 * the control to PlaceFrame. The engine's EventSystem holds the selection itself; this class keeps
 * only the memory of it and whether the frame is shown.
 */
#include "game/ui/FocusNavigator.h"

#include "engine/Input.h"
#include "engine/platform/Screen.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/UIManager.h"
#include "game/ui/ViewBase.h"

namespace game {

namespace {
bool AnyKeyDown(std::initializer_list<const char*> keys) {
  for (const char* k : keys)
    if (engine::Input::GetKeyDown(k)) return true;
  return false;
}

engine::Vec2 CentreOf(engine::Node* n) {
  auto* rt = n ? n->GetComponent<engine::RectTransform>() : nullptr;
  return rt ? rt->WorldRect().center() : engine::Vec2(0);
}
}  // namespace

// The selection is global and may lie in another view, so it counts only if it can take the focus
// under this view's node.
engine::Node* FocusNavigator::Focused(ViewBase* top) const {
  engine::Node* n = engine::EventSystem::selected();
  if (!top || !top->node()) return nullptr;
  return engine::EventSystem::CanFocus(top->node(), n) ? n : nullptr;
}

// Tries the control last focused in this view, then the view's own DefaultFocus, then the nearest
// one. Needs a non-null top with a node, which Update has checked.
engine::Node* FocusNavigator::Default(ViewBase* top) const {
  engine::Node* root = top->node();
  if (auto it = _lastFocus.find(top->_viewName); it != _lastFocus.end())
    if (engine::EventSystem::CanFocus(root, it->second.get())) return it->second.get();
  if (engine::Node* n = top->DefaultFocus(); engine::EventSystem::CanFocus(root, n)) return n;
  // The one nearest to where the focus last was in this view, else to the screen's centre.
  const engine::Vec2 from = _lastView == top->_viewName ? _lastPoint : engine::Screen::canvasSize() * 0.5f;
  return engine::EventSystem::FindNavigationTarget(root, from, engine::Vec2(0));
}

void FocusNavigator::Update(ViewBase* top) {
  // Comes before the early return, so a touch also counts in views that keep the arrow keys for
  // themselves.
  if (const engine::Finger* f = engine::Input::GetFinger(0); f && f->pressedThisFrame) _shown = false;
  if (!top || !top->node() || !top->KeyNavigation()) {
    PlaceFrame(nullptr);
    return;
  }
  engine::Vec2 dir(0);
  // Later tests win: left and up pressed in the same frame give (0, 1), so a move is never
  // diagonal.
  if (AnyKeyDown({"left", "pad_dpleft"})) dir = engine::Vec2(-1, 0);
  if (AnyKeyDown({"right", "pad_dpright"})) dir = engine::Vec2(1, 0);
  if (AnyKeyDown({"up", "pad_dpup"})) dir = engine::Vec2(0, 1);
  if (AnyKeyDown({"down", "pad_dpdown"})) dir = engine::Vec2(0, -1);
  const bool submit = AnyKeyDown({"return", "pad_a"});
  engine::Node* focus = Focused(top);
  if (dir != engine::Vec2(0) || submit) {
    if (!focus || !_shown) {
      // The first key shows where the focus is; it moves or presses from the next one on.
      focus = Default(top);
      engine::EventSystem::SetSelected(focus);
      _shown = focus != nullptr;
    } else if (dir != engine::Vec2(0)) {
      // With no control in that direction the focus stays where it is.
      if (engine::Node* next = engine::EventSystem::FindNavigationTarget(top->node(), CentreOf(focus), dir, focus)) {
        focus = next;
        engine::EventSystem::SetSelected(focus);
      }
    } else {
      engine::EventSystem::Submit();
      // The press may have opened or closed a view.
      focus = Focused(top);
    }
  }
  // Remembered even while the frame is hidden. _lastPoint is only meaningful together with
  // _lastView, so both are set here.
  if (focus) {
    _lastFocus[top->_viewName] = focus;
    _lastPoint = CentreOf(focus);
    _lastView = top->_viewName;
  }
  PlaceFrame(_shown ? focus : nullptr);
}

void FocusNavigator::PlaceFrame(engine::Node* target) {
  engine::Node* frame = _frame.get();
  engine::Node* root = UIManager::Instance()->uiRootTransform();
  // A frame that is being destroyed or hangs under a former UI root is given up, and a new one is
  // made below when needed.
  if (frame && (frame->destroyPending() || frame->parent() != root)) frame = nullptr;
  if (!target) {
    if (frame) frame->SetActive(false);
    return;
  }
  if (!frame && root) {
    frame = engine::Node::Create(kFrameName, root);
    frame->SetLayer(root->layer());
    auto* rt = frame->AddComponent<engine::RectTransform>();
    rt->SetAnchors(engine::Vec2(0), engine::Vec2(0));
    auto* image = frame->AddComponent<engine::Image>();
    image->sprite = kFrameSprite;
    image->type = engine::Image::Type::Sliced;
    image->border = engine::Vec4(30, 30, 30, 30);
    image->pixelsPerUnitMultiplier = 1.4f;
    // The frame lies on top of the control and would otherwise catch the pointer meant for it.
    image->raycastTarget = false;
    _frame = frame;
  }
  if (!frame) return;
  frame->SetActive(true);
  // Repeated at every placing, so that siblings added under the root since then do not cover the
  // frame.
  frame->SetAsLastSibling();
  auto* rt = frame->GetComponent<engine::RectTransform>();
  auto* target_rt = target->GetComponent<engine::RectTransform>();
  if (!rt || !target_rt) return;
  const engine::Rect r = target_rt->WorldRect();
  // 26 units more than the control, 13 on each side: a 200 x 80 button gets a 226 x 106 frame.
  rt->SetSizeDelta(r.size() + engine::Vec2(26, 26));
  rt->SetAnchoredPosition(r.center());
}

}  // namespace game
