/*
 * Supplies the life cycle that views share: Create builds a named copy under the UI root, Show
 * activates it and passes the options on, and Hide only deactivates it, so the same object can be
 * shown again.
 */
#include "game/ui/ViewBase.h"

#include "engine/Template.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/ResourceManager.h"
#include "game/ui/UIManager.h"

namespace game {

void ViewBase::Awake() {
  if (_isAwake) return;
  _isAwake = true;
  transform = node();
}

void ViewBase::Show(const Options& options) {
  if (!node()) return;
  node()->SetLocalScale(engine::Vec3(1));
  node()->SetActive(true);
  // Runs on each Show, including that of a reused view, so an override must reset whatever the
  // last showing left behind.
  Initialize(options);
}

void ViewBase::Hide() {
  if (node() && !destroyed()) node()->SetActive(false);
}

bool ViewBase::CanHandleInput() const {
  // The class name stands in for a view that did not come from Create and so has no _viewName.
  return !_lockButton && UIManager::Instance()->IsTopView(_viewName.empty() ? ClassName() : _viewName);
}

ViewBase* ViewBase::Create(const std::string& viewName) {
  auto* rm = ResourceManager::Instance();
  std::shared_ptr<engine::Template> tpl;
  // The first folder with a match wins, so a template in "UI/" hides one of the same name in the
  // other two.
  for (const char* folder : {"UI/", "UI/Popup/", "UI/View/"}) {
    tpl = rm->Load<engine::Template>(folder + viewName, false);
    if (tpl) break;
  }
  if (!tpl) return nullptr;
  engine::Node* copy = engine::Instantiate(*tpl, nullptr);
  if (!copy) return nullptr;
  // Keep the template's layout whatever the root's transform.
  const engine::Vec3 pos = copy->localPosition();
  const engine::Quat rot = copy->localRotation();
  const engine::Vec3 scale = copy->localScale();
  auto* rect = copy->GetComponent<engine::RectTransform>();
  engine::Vec2 anchored{0}, offMin{0}, offMax{0};
  if (rect) {
    anchored = rect->anchoredPosition();
    offMin = rect->offsetMin();
    offMax = rect->offsetMax();
  }
  copy->SetParent(UIManager::Instance()->uiRootTransform(), false);
  copy->SetName(viewName);
  copy->SetLocalPosition(pos);
  copy->SetLocalRotation(rot);
  copy->SetLocalScale(scale);
  if (rect) {
    rect->SetAnchoredPosition(anchored);
    rect->SetOffsetMin(offMin);
    rect->SetOffsetMax(offMax);
  }
  ViewBase* view = copy->GetComponent<ViewBase>();
  if (!view) {
    // A template without a ViewBase is no view; its copy is removed at once instead of staying
    // under the root.
    engine::Node::DestroyImmediate(copy);
    return nullptr;
  }
  // Set after instantiation, so code that runs during Instantiate does not see this name yet.
  view->_viewName = viewName;
  return view;
}

}  // namespace game
