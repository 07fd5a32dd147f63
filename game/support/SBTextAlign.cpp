/*
 * Scrolls a long list of texts through a few labels that are refilled as they leave the view.
 * OnEnable finds the labels and the window rectangle and starts refreshScroll, a loop that glides
 * the content, springs it back at the ends and shifts _realIndex, the list index shown in slot 0.
 * resetTextBox writes the texts for that index and stacks the slots by height. The pointer
 * handlers share _deltaValue and _isDrag with the loop, which picks them up on its next pass.
 */
#include "game/support/SBTextAlign.h"

#include <algorithm>

#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/NodePath.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(SBTextAlign);

void SBTextAlign::Fields(engine::FieldIO& io) {
  io("_texts", _texts);
  io("_txtLabels", _txtLabels);
  io("_viewPort", _viewPort);
  io("_isSpring", _isSpring);
  io("_springValue", _springValue);
}

void SBTextAlign::ResolveSlots() {
  _slots.clear();
  for (size_t i = 0; i < kSlotCount; ++i) {
    engine::Node* n = i < _txtLabels.size() ? engine::ResolveNodePath(node(), _txtLabels[i]) : nullptr;
    engine::Label* label = n ? n->GetComponent<engine::Label>() : nullptr;
    if (!label || !label->rectTransform())
      Debug::Log("SBTextAlign " + node()->Path() + ": no label in slot " + std::to_string(i) + ", slot left empty");
    // A missing label still takes an entry, a null one, so slot i always stands for text
    // _realIndex + i.
    _slots.emplace_back(label && label->rectTransform() ? label : nullptr);
  }
  engine::Node* w = engine::ResolveNodePath(node(), _viewPort);
  _window = w ? w->GetComponent<engine::RectTransform>() : nullptr;
  if (!_window) Debug::Log("SBTextAlign " + node()->Path() + ": no window rectangle at " + _viewPort);
}

void SBTextAlign::OnEnable() {
  rectTransform = node()->GetComponent<engine::RectTransform>();
  if (!rectTransform) rectTransform = node()->AddComponent<engine::RectTransform>();
  _content = rectTransform;
  ResolveSlots();
  const int count = static_cast<int>(_texts.size());
  if (count < kSlotCount)
    Debug::Log("SBTextAlign " + node()->Path() + ": needs " + std::to_string(kSlotCount) + " texts, has " +
               std::to_string(count) + "; the rest stay empty");
  // The last index at which every slot still has a text: with three slots, ten texts give 7, and
  // three or fewer give 0.
  _maxIndex = std::max(0, count - kSlotCount);
  // The index survives a disable, so the list reopens where it was, clamped in case there are
  // fewer texts now.
  _realIndex = std::clamp(_realIndex, 0, _maxIndex);
  _applyIndex = _realIndex;
  _routine = engine::Routines::Start(node(), refreshScroll());
}

void SBTextAlign::OnDisable() {
  engine::Routines::Stop(_routine);
  _routine = 0;
  // A release that happens while disabled is not seen here, and a drag left on would block the
  // glide after the next enable.
  _isDrag = false;
}

engine::Label* SBTextAlign::slot(int i) const {
  return i >= 0 && i < static_cast<int>(_slots.size()) ? _slots[static_cast<size_t>(i)].get() : nullptr;
}

// Returns a reference, so an index outside the list gets a static empty string rather than a
// temporary.
const std::string& SBTextAlign::TextAt(int index) const {
  static const std::string kNone;
  return index >= 0 && index < static_cast<int>(_texts.size()) ? _texts[static_cast<size_t>(index)] : kNone;
}

float SBTextAlign::SlotHeight(int i) const {
  engine::Label* l = slot(i);
  return l ? l->rectTransform()->size().y : 0.0f;
}

float SBTextAlign::ViewHeight() const {
  engine::RectTransform* w = _window.get();
  return w ? w->size().y : 0.0f;
}

// Divides an input movement by the canvas factor and the parent's scale: with 2 and 1.5, a move of
// 30 becomes 10 content units. A product of zero leaves the value as it is.
float SBTextAlign::ToContentUnits(float inputDelta) const {
  engine::Node* n = node();
  auto* canvas = n->GetComponentInParent<engine::Canvas>();
  const float perUnit = canvas ? canvas->toInputUnits() : 1.0f;
  const float parentScale = n->parent() ? n->parent()->lossyScale().y : 1.0f;
  const float k = perUnit * parentScale;
  return k != 0 ? inputDelta / k : inputDelta;
}

void SBTextAlign::resetTextBox() {
  engine::RectTransform* content = _content.get();
  if (!content) return;
  // Positions run downwards as negative y. Heights of 40, 60 and 50 put the slots at 0, -40 and
  // -100 and make the content 150 high; an empty slot takes no room.
  float y = 0;
  for (int i = 0; i < kSlotCount; ++i) {
    engine::Label* label = slot(i);
    if (!label) continue;
    engine::RectTransform* rt = label->rectTransform();
    rt->SetAnchoredPosition(engine::Vec2(0, y));
    label->SetText(TextAt(_realIndex + i));
    // The wrapped height depends on the width: take the width from the anchors first.
    rt->SetSizeDelta(engine::Vec2(0, rt->sizeDelta().y));
    const float h = label->preferredHeight();
    rt->SetSizeDelta(engine::Vec2(0, h));
    y -= h;
  }
  content->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, -y);
}

engine::Routine SBTextAlign::refreshScroll() {
  // Real time: the box also shows in popups opened while the game clock is stopped.
  co_await engine::WaitRealSeconds{0.1f};
  resetTextBox();
  co_await engine::NextFrame{};
  while (true) {
    engine::RectTransform* content = _content.get();
    if (!content) co_return;
    // y is how far the content has moved up: 0 shows its top, C - V its bottom. With C = 300 and V
    // = 200 the range is 0 to 100.
    float y = content->anchoredPosition().y;
    const float V = ViewHeight();
    float C = content->size().y;
    const float h0 = SlotHeight(0), h1 = SlotHeight(1);

    // 1. The primary pointer, wherever it is: a touch stops the glide, a release lets it go.
    if (const engine::Finger* f = engine::Input::GetFinger(0); f && f->pressedThisFrame) {
      _isDrag = true;
      _deltaValue = 0;
      _isSpringBackZero = _isSpringBackMax = false;
    } else if (f && f->releasedThisFrame) {
      _isDrag = false;
    }
    // 2. Glide.
    if (!_isDrag) {
      // While dragging, OnDrag moves the content itself, so adding _deltaValue here too would
      // count the movement twice.
      y += _deltaValue;
      _deltaValue *= kFriction;
    }
    // 3. A spring-back ends at its end.
    if (_isSpringBackZero && y >= 0) {
      _deltaValue = 0;
      y = 0;
      _isSpringBackZero = false;
    }
    if (_isSpringBackMax && y <= C - V) {
      _deltaValue = 0;
      y = C - V;
      _isSpringBackMax = false;
    }
    // 4. Move the three-slot window over the list once a slot has left the view.
    if (_realIndex < _maxIndex && y > h0 + h1 + SCROLL_SHIFT_OFFSET) {
      // At most one text per pass, forward or back.
      ++_realIndex;
      y -= h1;
    } else if (_realIndex >= 1 && y < h0 - SCROLL_SHIFT_OFFSET) {
      --_realIndex;
      y += h1;
    }
    _realIndex = std::clamp(_realIndex, 0, _maxIndex);
    // 5. Refill the slots and keep the texts where they were.
    if (_realIndex != _applyIndex) {
      const bool back = _realIndex < _applyIndex;
      y -= back ? h0 + h1 + SCROLL_SHIFT_OFFSET : h0 - SCROLL_SHIFT_OFFSET;
      resetTextBox();
      // Measured again because the refill put other texts, with other heights, into the slots.
      const float k0 = SlotHeight(0), k1 = SlotHeight(1);
      y += back ? k0 + k1 : k0;
      _applyIndex = _realIndex;
      // Placed now as well, so the frame drawn before the wait ends shows the new slots in place.
      content->SetAnchoredPosition(engine::Vec2(0, y));
      co_await engine::EndOfFrame{};
      // The content may have been destroyed during the wait, so the reference is read again. Its
      // height has changed with the new texts, and the end checks below need the new C.
      content = _content.get();
      if (!content) co_return;
      C = content->size().y;
    }
    // 6. The ends: spring back, or stop there.
    if (y < 0) {
      if (!_isSpring) y = 0;
      else if (!_isSpringBackZero && !_isDrag) {
        // The flag keeps the push from being renewed on each frame; step 3 clears it once y is
        // back at the end. No spring starts during a drag.
        _isSpringBackZero = true;
        _deltaValue = _springValue;
      }
    } else if (C <= V) {
      // Content no taller than the window has nothing to scroll and rests at the top.
      if (y > 0) y = 0;
    } else if (y > C - V) {
      if (!_isSpring) y = C - V;
      else if (!_isSpringBackMax && !_isDrag) {
        _isSpringBackMax = true;
        _deltaValue = -_springValue;
      }
    }
    // 7.
    content->SetAnchoredPosition(engine::Vec2(0, y));
    co_await engine::NextFrame{};
  }
}

void SBTextAlign::OnPointerDown(engine::PointerEventData&) {
  _deltaValue = 0;
  _isDrag = true;
  _isSpringBackZero = _isSpringBackMax = false;
}

void SBTextAlign::OnPointerUp(engine::PointerEventData&) { _isDrag = false; }

void SBTextAlign::OnDrag(engine::PointerEventData& e) {
  engine::RectTransform* content = _content.get();
  if (!content) return;
  const float dy = ToContentUnits(e.delta.y);
  const engine::Vec2 p = content->anchoredPosition();
  content->SetAnchoredPosition(engine::Vec2(p.x, p.y + dy));
  // The last movement of the drag becomes the speed of the glide after release.
  _deltaValue = dy;
}

}  // namespace game
