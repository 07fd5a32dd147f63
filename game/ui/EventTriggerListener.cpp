/*
 * Handles a button's drag through the event system's begin, drag and end calls. The start switches
 * the node's Button off, each move puts the node under the pointer in root canvas units, and the
 * release clamps it to the canvas and switches the Button back on. _buttonHeld spans these calls,
 * so a node disabled in mid-drag gets its Button back too.
 */
#include "game/ui/EventTriggerListener.h"

#include <algorithm>
#include <cstdio>

#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(EventTriggerListener);

namespace {
// The canvas the node is measured in; null outside any canvas.
engine::Canvas* RootCanvasOf(engine::Node* n) {
  auto* c = n ? n->GetComponentInParent<engine::Canvas>() : nullptr;
  return c ? c->rootCanvas() : nullptr;
}

// Input units (720 high) to the root canvas's units.
engine::Vec2 ToCanvas(engine::Node* n, engine::Vec2 input) {
  engine::Canvas* c = RootCanvasOf(n);
  const float k = c ? c->toInputUnits() : 1.0f;
  // k is input units per canvas unit: with k = 0.5 an input x of 360 becomes 720. A k of zero or
  // less leaves the input as it is.
  return k > 0 ? input / k : input;
}

engine::Vec2 ScreenSize(engine::Node* n) {
  engine::Canvas* c = RootCanvasOf(n);
  return c ? c->size() : engine::Screen::canvasSize();
}
}  // namespace

void EventTriggerListener::SetButtonEnabled(bool on) {
  _buttonHeld = !on;
  if (auto* b = node()->GetComponent<engine::Button>()) b->SetEnabled(on);
}

void EventTriggerListener::OnBeginDrag(engine::PointerEventData&) { SetButtonEnabled(false); }

void EventTriggerListener::OnDisable() {
  if (_buttonHeld) SetButtonEnabled(true);
}

void EventTriggerListener::OnDrag(engine::PointerEventData& e) {
  node()->SetPosition(engine::Vec3(ToCanvas(node(), e.position), 0));
}

void EventTriggerListener::OnEndDrag(engine::PointerEventData&) {
  engine::Node* n = node();
  const engine::Vec2 size = [&] {
    auto* rt = n->GetComponent<engine::RectTransform>();
    return rt ? rt->size() : engine::Vec2(0);
  }();
  const engine::Vec2 screen = ScreenSize(n);
  const engine::Vec3 now = n->position();
  // min before max: a button wider than the screen ends at its left limit instead of asserting.
  float x = std::max(std::min(now.x, screen.x - size.x / 2), size.x / 2);
  const float y = std::max(std::min(now.y, screen.y - size.y / 2), size.y / 2);
  // Tested after the clamp: on a canvas 2400 wide, a 100 wide button dropped at 2390 is first held
  // to 2350, which is past 1800, so it lands at 1080.
  if (x > kFarRightX) x = kReturnX;
  const engine::Vec3 pos(x, y, 0);
  n->SetPosition(pos);
  char line[96];
  std::snprintf(line, sizeof line, "pos(%.1f, %.1f, %.1f)", pos.x, pos.y, pos.z);
  Debug::Log(line);
  SetButtonEnabled(true);
}

}  // namespace game
