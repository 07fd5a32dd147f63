/*
 * Keeps the open views in a list and the closed ones in a map by name. Show takes a view from the
 * map, or has ViewBase::Create build one, shows it and puts it on the stack; Hide takes it off
 * again and either keeps or destroys it. Update offers the top view first to the focus navigator
 * and then to the back key. Entries are refs that may have gone null, so lookups test each one
 * before using it.
 */
#include "game/ui/UIManager.h"

#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Template.h"
#include "game/ui/ResourceManager.h"
#include "game/vehicle/ParticleGenerator.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(UIManager);

void UIManager::Initialize() {
  FindUIRoot();
  _viewStack.clear();
  _cachedViews.clear();
}

void UIManager::Update() {
  _focus.Update(PeekViewStack());
  // The gamepad's B is the back key too.
  if (!engine::Input::GetKeyDown("escape") && !engine::Input::GetKeyDown("pad_b")) return;
  // The top is read after the focus update and only once, so one press reaches at most one view,
  // even if that view closes itself.
  if (ViewBase* top = PeekViewStack()) top->BackKeyAction();
}

engine::Node* UIManager::FindUIRoot() {
  engine::Node* root = engine::Scene::FindIncludingInactive("UIRoot");
  if (!root) {
    root = engine::Instantiate("UI/UIRoot", nullptr);
    // The copy gets the exact name searched for above, so a later search finds it instead of
    // making a second root.
    if (root) root->SetName("UIRoot");
  }
  _uiRootTransform = root;
  return root;
}

engine::Node* UIManager::uiRootTransform() {
  // A root already waiting for destruction counts as gone, so new views are not attached to a node
  // about to disappear.
  if (engine::Node* n = _uiRootTransform.get(); n && !n->destroyPending()) return n;
  return FindUIRoot();
}

bool UIManager::IsTopView(const std::string& viewName) const {
  if (_viewStack.empty()) return false;
  const ViewBase* top = _viewStack.front().get();
  // This compares the class name, while GetView and RemoveViewStack compare _viewName, which comes
  // from the template name. Both tests agree only when a template is named after its view class.
  return top && viewName == top->ClassName();
}

ViewBase* UIManager::GetView(const std::string& viewName) const {
  for (const auto& v : _viewStack)
    if (ViewBase* view = v.get(); view && view->_viewName == viewName) return view;
  return nullptr;
}

void UIManager::PushViewStack(ViewBase* view) { _viewStack.insert(_viewStack.begin(), engine::Ref<ViewBase>(view)); }

ViewBase* UIManager::PopViewStack() {
  if (_viewStack.empty()) return nullptr;
  ViewBase* top = _viewStack.front().get();
  _viewStack.erase(_viewStack.begin());
  return top;
}

ViewBase* UIManager::PeekViewStack() const { return _viewStack.empty() ? nullptr : _viewStack.front().get(); }

void UIManager::RemoveViewStack(const std::string& viewName) {
  std::vector<engine::Ref<ViewBase>> kept;
  for (auto& v : _viewStack) {
    ViewBase* view = v.get();
    // Drops every entry of that name, not just the first; null entries stay.
    if (view && view->_viewName == viewName) continue;
    kept.push_back(v);
  }
  _viewStack = std::move(kept);
}

std::vector<std::string> UIManager::StackNames() const {
  std::vector<std::string> out;
  for (auto& v : _viewStack) out.push_back(v.get() ? v.get()->_viewName : std::string("(destroyed)"));
  return out;
}

ViewBase* UIManager::Show(const std::string& viewName, const Options& options) {
  // Null is returned here as well as on failure, so a caller cannot read it as "not open".
  if (IsTopView(viewName)) {
    Debug::Log("UIManager Show() : already exists " + viewName);
    return nullptr;
  }
  ViewBase* view = nullptr;
  // The map entry stays while the view is open; a null ref falls through to a new copy.
  if (auto it = _cachedViews.find(viewName); it != _cachedViews.end()) view = it->second.get();
  if (!view) view = ViewBase::Create(viewName);
  if (!view) {
    Debug::Log("UIManager Show() : prefab cannot be found " + viewName);
    return nullptr;
  }
  // Show runs the view's Initialize before the push, so during Initialize the previous view is
  // still the top one.
  view->Show(options);
  if (view->node()) view->node()->SetAsLastSibling();
  PushViewStack(view);
  return view;
}

void UIManager::Hide(const std::string& viewName, bool isDestory) {
  ViewBase* view = nullptr;
  if (IsTopView(viewName)) {
    view = PopViewStack();
  } else {
    view = GetView(viewName);
    if (!view) return;
    RemoveViewStack(viewName);
  }
  if (!view) return;
  view->Hide();
  if (!isDestory) {
    if (!_cachedViews.count(viewName)) _cachedViews[viewName] = view;
  } else {
    _cachedViews.erase(viewName);
    if (view->node()) engine::Node::Destroy(view->node());
  }
}

void UIManager::Cleanse() {
  const size_t n = _viewStack.size();
  // The count is taken beforehand because each pop shortens the stack: with four views, testing
  // the live size would stop after two.
  for (size_t i = 0; i < n; ++i)
    if (ViewBase* v = PopViewStack()) v->Hide();
  for (auto& [name, v] : _cachedViews)
    if (ViewBase* view = v.get(); view && view->node()) engine::Node::Destroy(view->node());
  _cachedViews.clear();
}

ParticleGenerator* UIManager::SetParticleGenerator(engine::Node* parent, const std::string& particleName,
                                                   ViewBase* viewBase, engine::Vec4 rect) {
  auto tpl = ResourceManager::Instance()->Load<engine::Template>("Prefabs/Particle/ParticleGenerator", true);
  if (!tpl || !parent) {
    Debug::Log("UIManager SetParticleGenerator() : cannot make a generator for " + particleName);
    return nullptr;
  }
  engine::Node* n = engine::Instantiate(*tpl, parent);
  if (!n) return nullptr;
  n->SetLocalPosition(engine::Vec3(0, 0, -50));
  auto* gen = n->GetComponent<ParticleGenerator>();
  // A template without the component still works, as one is added before the fields are filled.
  if (!gen) gen = n->AddComponent<ParticleGenerator>();
  gen->particle = "Prefabs/Particle/" + particleName;
  gen->viewBase = viewBase;
  gen->viewRect = rect;
  return gen;
}

}  // namespace game
