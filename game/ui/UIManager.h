#pragma once
// The view stack: opens and closes views by name, keeps closed views for reuse, answers which
// view is on top and routes the back key (Escape) to it.
#include <map>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "game/ui/FocusNavigator.h"
#include "game/ui/MonoSingleton.h"
#include "game/ui/Options.h"
#include "game/ui/ViewBase.h"

namespace game {

class ParticleGenerator;

class UIManager : public MonoSingleton<UIManager> {
  CURBSIDE_COMPONENT(UIManager)
 public:
  void Initialize() override;
  void Update() override;

  ViewBase* Show(const std::string& viewName, const Options& options = Options());
  template <class T>
  T* Show(const Options& options = Options()) {
    return dynamic_cast<T*>(Show(T::GetViewName(), options));
  }
  void Hide(const std::string& viewName, bool isDestory);
  bool IsTopView(const std::string& viewName) const;
  ViewBase* GetView(const std::string& viewName) const;
  template <class T>
  T* GetView() const {
    return dynamic_cast<T*>(GetView(T::GetViewName()));
  }
  void Cleanse();

  void PushViewStack(ViewBase* view);
  ViewBase* PopViewStack();
  ViewBase* PeekViewStack() const;
  void RemoveViewStack(const std::string& viewName);
  size_t stackSize() const { return _viewStack.size(); }
  // Names of the views on the stack, top first (console and tests).
  std::vector<std::string> StackNames() const;

  const FocusNavigator& focus() const { return _focus; }

  engine::Node* FindUIRoot();
  engine::Node* uiRootTransform();

  // A target-marker effect spawner under `parent`; `rect` (x, y, w, h) limits where on screen it
  // may stand, zero means anywhere.
  ParticleGenerator* SetParticleGenerator(engine::Node* parent, const std::string& particleName, ViewBase* viewBase,
                                          engine::Vec4 rect = engine::Vec4(0));

 private:
  std::vector<engine::Ref<ViewBase>> _viewStack;  // index 0 is the top
  std::map<std::string, engine::Ref<ViewBase>> _cachedViews;
  engine::NodeRef _uiRootTransform;
  FocusNavigator _focus;
};

}  // namespace game
