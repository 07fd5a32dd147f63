/*
 * Turns pointer and submit events into control state, a tint and listener calls. The pointer
 * handlers record flags and call RefreshState, which picks the colour; LateUpdate repeats that, so
 * changes of focus or of a CanvasGroup show without an event. Clicks and submits check that the
 * control is active and interactable, then reach Button::Press or Toggle::Set. Set and
 * ToggleGroup::NotifyToggleOn call each other, which works because a toggle stores its new value
 * before it tells the group.
 */
#include "engine/ui/Selectable.h"

#include <algorithm>

#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/NodePath.h"

namespace engine {

CURBSIDE_REGISTER_COMPONENT(Button);
CURBSIDE_REGISTER_COMPONENT(Toggle);
CURBSIDE_REGISTER_COMPONENT(ToggleGroup);

void Selectable::FieldsSelectable(FieldIO& io) {
  io("interactable", interactable_);
  io("normalColor", normalColor);
  io("pressedColor", pressedColor);
  io("disabledColor", disabledColor);
  io("targetGraphic", targetGraphic);
}

void Selectable::SetInteractable(bool on) {
  interactable_ = on;
  // Drops a press in progress, so switching the control back on does not show it pressed until a
  // new pointer down.
  if (!on) pointerDown_ = false;
  RefreshState();
}

void Selectable::LookUpTree() const {
  if (lookedUp_ == Node::structureVersion() && lookedUpPath_ == targetGraphic) return;
  lookedUp_ = Node::structureVersion();
  lookedUpPath_ = targetGraphic;
  Node* n = targetGraphic.empty() ? node() : ResolveNodePath(node(), targetGraphic);
  target_ = n ? n->GetComponent<Graphic>() : nullptr;
  groupsAbove_ = false;
  // Starts at this node itself and stops at the first group found. The flag records just that one
  // exists; IsInteractable asks the groups each time, as their state can change while the tree
  // does not.
  for (const Node* p = node(); p && !groupsAbove_; p = p->parent()) groupsAbove_ = p->GetComponent<CanvasGroup>() != nullptr;
}

bool Selectable::IsInteractable() const {
  if (!interactable_) return false;
  LookUpTree();
  return !groupsAbove_ || CanvasGroup::IsInteractable(node());
}

Graphic* Selectable::GetTargetGraphic() const {
  LookUpTree();
  return target_.get();
}

void Selectable::OnEnable() { RefreshState(); }

void Selectable::OnDisable() {
  pointerDown_ = pointerInside_ = false;
  // Refreshes stop while disabled, so a pressed or focused tint would otherwise remain on the
  // graphic.
  if (Graphic* g = GetTargetGraphic()) g->SetTint(normalColor);
}

void Selectable::OnPointerDown(PointerEventData&) {
  if (!IsInteractable()) return;
  pointerDown_ = true;
  RefreshState();
}

void Selectable::OnPointerUp(PointerEventData&) {
  // Cleared without an interactable check, so a press ends even if the control was switched off
  // under the finger.
  pointerDown_ = false;
  RefreshState();
}

void Selectable::OnPointerEnter(PointerEventData&) {
  pointerInside_ = true;
  RefreshState();
}

void Selectable::OnPointerExit(PointerEventData&) {
  pointerInside_ = false;
  RefreshState();
}

void Selectable::RefreshState() {
  Graphic* g = GetTargetGraphic();
  if (!g) return;
  // The order is the priority: disabled wins over pressed, and pressed over selected.
  g->SetTint(!IsInteractable() ? disabledColor
             : isPressed()     ? pressedColor
             : isSelected()    ? selectedColor
                               : normalColor);
}

bool Selectable::isSelected() const { return node() && EventSystem::selected() == node(); }

void Button::Fields(FieldIO& io) { FieldsSelectable(io); }

void Button::OnPointerClick(PointerEventData&) { Press(); }

void Button::Press() {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  onClick.Invoke();
}

void Toggle::Fields(FieldIO& io) {
  FieldsSelectable(io);
  io("isOn", isOn_);
  io("graphic", graphic);
  io("group", group);
  // The path may have changed, so the group is looked up again at its next use.
  if (io.reading()) groupResolved_ = false;
}

void Toggle::Awake() { ShowGraphic(); }

void Toggle::ResolveGroup() {
  if (groupResolved_) return;
  // Set before the lookup, so a path that finds nothing is not searched again; the group stays
  // null until the fields are read again or SetGroup is called.
  groupResolved_ = true;
  Node* n = ResolveNodePath(node(), group);
  group_ = n ? n->GetComponent<ToggleGroup>() : nullptr;
}

ToggleGroup* Toggle::GetGroup() const {
  const_cast<Toggle*>(this)->ResolveGroup();
  return group_.get();
}

void Toggle::SetGroup(ToggleGroup* g) {
  if (ToggleGroup* old = GetGroup()) old->Unregister(this);
  group_ = g;
  groupResolved_ = true;
  // A disabled toggle only remembers the group here; OnEnable registers it later.
  if (g && isActiveAndEnabled()) {
    g->Register(this);
    if (isOn_) g->NotifyToggleOn(this, true);
  }
}

void Toggle::OnEnable() {
  Selectable::OnEnable();
  if (ToggleGroup* g = GetGroup()) {
    g->Register(this);
    if (isOn_ && g->isActiveAndEnabled()) g->NotifyToggleOn(this, true);
  }
  ShowGraphic();
}

void Toggle::OnDisable() {
  Selectable::OnDisable();
  // Reads group_ directly, so shutting down does not start a path lookup.
  if (ToggleGroup* g = group_.get()) g->Unregister(this);
}

void Toggle::OnDestroy() {
  if (ToggleGroup* g = group_.get()) g->Unregister(this);
}

void Toggle::Set(bool on, bool notify) {
  // An unchanged value runs no listeners.
  if (isOn_ == on) return;
  isOn_ = on;
  ToggleGroup* g = GetGroup();
  if (g && g->isActiveAndEnabled() && isActiveAndEnabled()) {
    // isOn_ already holds the new value, so AnyTogglesOn counts this toggle as off when it is
    // being switched off. If A is on and B is set on, B's notice calls A.Set(false), which finds B
    // on and lets A go off. If A is the last one on and switch-off is not allowed, A returns to
    // true and its listeners receive true.
    if (isOn_ || (!g->AnyTogglesOn() && !g->allowSwitchOff)) {
      isOn_ = true;
      g->NotifyToggleOn(this, notify);
    }
  }
  ShowGraphic();
  if (notify) onValueChanged.Invoke(isOn_);
}

void Toggle::LateUpdate() {
  Selectable::LateUpdate();
  ShowGraphic();
}

void Toggle::ShowGraphic() {
  Node* n = ResolveNodePath(node(), graphic);
  // Fades the mark rather than deactivating its node, and resolves the path on each call, so a
  // mark added later is picked up.
  if (Graphic* g = n ? n->GetComponent<Graphic>() : nullptr) g->SetFadeAlpha(isOn_ ? 1.0f : 0.0f);
}

void Toggle::OnPointerClick(PointerEventData&) {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  SetIsOn(!isOn_);
}

void Toggle::OnSubmit() {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  SetIsOn(!isOn_);
}

void ToggleGroup::Fields(FieldIO& io) { io("allowSwitchOff", allowSwitchOff); }

void ToggleGroup::Register(Toggle* t) {
  // Dead references are dropped on the way, and a toggle already listed is not added twice.
  std::erase_if(toggles_, [](const Ref<Toggle>& r) { return !r.get(); });
  for (auto& r : toggles_)
    if (r.get() == t) return;
  toggles_.emplace_back(t);
}

void ToggleGroup::Unregister(Toggle* t) {
  std::erase_if(toggles_, [t](const Ref<Toggle>& r) { return !r.get() || r.get() == t; });
}

void ToggleGroup::NotifyToggleOn(Toggle* t, bool notify) {
  // Works on a copy because listeners run by Set may enable, disable or regroup toggles and so
  // change toggles_ during the loop.
  auto copy = toggles_;
  for (auto& r : copy) {
    Toggle* other = r.get();
    if (!other || other == t || !other->isOn()) continue;
    other->Set(false, notify);
  }
}

bool ToggleGroup::AnyTogglesOn() const {
  for (auto& r : toggles_)
    if (r.get() && r->isOn()) return true;
  return false;
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> out;
  for (auto& r : toggles_)
    if (r.get() && r->isOn()) out.push_back(r.get());
  return out;
}

Toggle* ToggleGroup::GetFirstActiveToggle() const {
  auto on = ActiveToggles();
  return on.empty() ? nullptr : on.front();
}

void ToggleGroup::SetAllTogglesOff(bool notify) {
  const bool keep = allowSwitchOff;
  // Without this, Set would turn the last toggle straight back on. The group's own setting is put
  // back after the loop.
  allowSwitchOff = true;
  auto copy = toggles_;
  for (auto& r : copy)
    if (Toggle* t = r.get()) t->Set(false, notify);
  allowSwitchOff = keep;
}

void ToggleGroup::EnsureValidState() {
  // Must come first: the front entry is dereferenced below without a null check.
  std::erase_if(toggles_, [](const Ref<Toggle>& r) { return !r.get(); });
  if (!allowSwitchOff && !AnyTogglesOn() && !toggles_.empty()) {
    Toggle* first = toggles_.front().get();
    first->SetIsOn(true);
    // Set skips the group while the group or the toggle is inactive, so the others are told here
    // as well.
    NotifyToggleOn(first, true);
  }
  auto on = ActiveToggles();
  // Keeps the first in registration order, even when switch-off is allowed: with three on, the
  // second and third go off. The first stays on, so Set does not turn them back on.
  for (size_t i = 1; i < on.size(); ++i) on[i]->SetIsOn(false);
}

}  // namespace engine
