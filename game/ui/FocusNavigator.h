#pragma once
// Keyboard and gamepad control of every view: arrow keys and the d-pad move the focus between the
// controls of the top view, Enter and the A button press the focused one, and a frame shows where
// the focus is. A finger or the mouse going down hides the frame until the next key. Views that
// take the arrow keys for themselves (the play's driving controls) say so with KeyNavigation().
#include <map>
#include <string>

#include "engine/Math.h"
#include "engine/Node.h"

namespace game {

class ViewBase;

class FocusNavigator {
 public:
  static constexpr const char* kFrameName = "objFocusFrame";
  static constexpr const char* kFrameSprite = "Sprites/Common/focus_frame";

  // One frame of key handling for `top` (null: nothing open).
  void Update(ViewBase* top);
  // The focused control, when it belongs to `top` and can take the focus.
  engine::Node* Focused(ViewBase* top) const;
  bool frameShown() const { return _shown; }

 private:
  engine::Node* Default(ViewBase* top) const;
  void PlaceFrame(engine::Node* target);
  std::map<std::string, engine::NodeRef> _lastFocus;  // by view name
  engine::Vec2 _lastPoint{0};
  std::string _lastView;
  engine::NodeRef _frame;
  bool _shown = false;
};

}  // namespace game
