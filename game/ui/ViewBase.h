#pragma once
// Base of every screen and popup: a component on the view's top node, loaded by its class name
// from the view templates ("UI/", "UI/Popup/", "UI/View/").
#include <string>

#include "engine/Node.h"
#include "game/ui/Options.h"

namespace game {

class ViewBase : public engine::Component {
 public:
  std::string _viewName;
  // The view's own node, captured once.
  engine::Node* transform = nullptr;

  bool lockButton() const { return _lockButton; }
  void SetLockButton(bool locked) { _lockButton = locked; }

  virtual void SetChild() {}
  virtual void Initialize(const Options& options) { (void)options; }
  virtual void Show(const Options& options);
  virtual void Hide();
  virtual void BackKeyAction() {}
  // False for a view whose arrow keys are its own (the play's driving controls).
  virtual bool KeyNavigation() const { return true; }
  // The control the keyboard focus starts on (null: the one nearest the screen's centre).
  virtual engine::Node* DefaultFocus() { return nullptr; }

  // The handler convention: a click or back key acts only while this view is on top and unlocked.
  bool CanHandleInput() const;

  // A new view from its template, under the UI root; null when there is no template.
  static ViewBase* Create(const std::string& viewName);

  void Awake() override;

 protected:
  bool _lockButton = false;
  bool _isAwake = false;
};

}  // namespace game
