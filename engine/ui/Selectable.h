#pragma once
// Controls the pointer presses: Button (click listeners), Toggle (on/off with a check mark, in an
// optional ToggleGroup of which exactly one is on). A control tints its target graphic by state:
// normal, pressed (a finger down on it and still over it) and disabled (not interactable, itself
// or through a CanvasGroup above it). A control that is not interactable swallows the press and
// does nothing.
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Node.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class Graphic;
class ToggleGroup;

class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
 public:
  Vec4 normalColor{1, 1, 1, 1};
  Vec4 pressedColor{0.784f, 0.784f, 0.784f, 1};
  Vec4 disabledColor{0.784f, 0.784f, 0.784f, 0.502f};
  // The tint while the keyboard or gamepad focus is on it.
  Vec4 selectedColor{1.0f, 0.93f, 0.72f, 1};
  // The graphic tinted, by path from this node ("" = the graphic on this node).
  std::string targetGraphic;

  void FieldsSelectable(FieldIO& io);

  bool interactable() const { return interactable_; }
  void SetInteractable(bool on);
  // Interactable here and in every CanvasGroup above.
  bool IsInteractable() const;
  bool isPressed() const { return pointerDown_ && pointerInside_; }
  Graphic* GetTargetGraphic() const;

  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override { RefreshState(); }
  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnPointerEnter(PointerEventData& e) override;
  void OnPointerExit(PointerEventData& e) override;
  // Applies the state's tint now (also done after every frame's Update).
  void RefreshState();
  // Enter or the gamepad's A on the focused control: what a click does.
  virtual void OnSubmit() {}
  bool isSelected() const;

 protected:
  bool interactable_ = true;
  bool pointerDown_ = false;
  bool pointerInside_ = false;

 private:
  // What the tint needs from the tree, looked up again only when the tree's structure or the
  // target path changed: a frame's refresh of a hundred controls then costs no searches.
  void LookUpTree() const;
  mutable std::uint64_t lookedUp_ = 0;
  mutable std::string lookedUpPath_;
  mutable Ref<Graphic> target_;
  mutable bool groupsAbove_ = true;
};

class Button : public Selectable, public IPointerClickHandler {
  CURBSIDE_COMPONENT(Button)
 public:
  UIEvent<> onClick;

  void Fields(FieldIO& io) override;
  void OnPointerClick(PointerEventData& e) override;
  // What a click does, for code that presses the button itself.
  void Press();
  void OnSubmit() override { Press(); }
};

class Toggle : public Selectable, public IPointerClickHandler {
  CURBSIDE_COMPONENT(Toggle)
 public:
  UIEvent<bool> onValueChanged;
  // The check mark shown while on, by path ("" = none).
  std::string graphic;
  // The node carrying the ToggleGroup, by path ("" = none).
  std::string group;

  void Fields(FieldIO& io) override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Start() override { ShowGraphic(); }
  void LateUpdate() override;
  void OnPointerClick(PointerEventData& e) override;
  void OnSubmit() override;

  bool isOn() const { return isOn_; }
  // Sets the value and runs the listeners (a toggle in a group that must keep one on refuses to
  // switch off the last one; the listeners still hear it).
  void SetIsOn(bool on) { Set(on, true); }
  void SetIsOnWithoutNotify(bool on) { Set(on, false); }
  ToggleGroup* GetGroup() const;
  void SetGroup(ToggleGroup* g);

 private:
  friend class ToggleGroup;
  void Set(bool on, bool notify);
  void ShowGraphic();
  void ResolveGroup();
  bool isOn_ = false;
  Ref<ToggleGroup> group_;
  bool groupResolved_ = false;
};

class ToggleGroup : public Component {
  CURBSIDE_COMPONENT(ToggleGroup)
 public:
  bool allowSwitchOff = false;

  void Fields(FieldIO& io) override;
  void Start() override { EnsureValidState(); }
  void OnEnable() override { EnsureValidState(); }

  bool AnyTogglesOn() const;
  std::vector<Toggle*> ActiveToggles() const;
  Toggle* GetFirstActiveToggle() const;
  void SetAllTogglesOff(bool notify = true);
  // Without switch-off: turns the first toggle on when none is, and keeps only one on.
  void EnsureValidState();
  const std::vector<Ref<Toggle>>& toggles() const { return toggles_; }

 private:
  friend class Toggle;
  void Register(Toggle* t);
  void Unregister(Toggle* t);
  void NotifyToggleOn(Toggle* t, bool notify);
  std::vector<Ref<Toggle>> toggles_;
};

}  // namespace engine
