/*
 * Null-tolerant helpers for views that look up their children by path: a missing child or
 * component makes the lookups return early or do nothing.
 */
#include "game/ui/PopupKit.h"

#include "engine/ui/Label.h"
#include "engine/ui/Selectable.h"
#include "game/support/Utils.h"

namespace game {

engine::Node* BindButton(engine::Node* root, const std::string& path, std::function<void()> handler) {
  engine::Node* n = root ? root->Find(path) : nullptr;
  auto* button = n ? n->GetComponent<engine::Button>() : nullptr;
  if (!button) return n;
  // Views bind again each time they are initialized; without this, one click would run a handler
  // once per binding.
  button->onClick.RemoveAllListeners();
  button->onClick.AddListener(std::move(handler));
  return n;
}

void ClickFeedback(engine::Node* button, const std::string& clip) {
  Utils::PlayClickAction(button);
  Utils::PlayClickSound(clip);
}

void SetShown(engine::Node* child, bool shown) {
  if (child) child->SetActive(shown);
}

void SetLabel(engine::Node* child, const std::string& text) {
  if (auto* label = child ? child->GetComponent<engine::Label>() : nullptr) label->text = text;
}

engine::Toggle* ToggleOf(engine::Node* child) { return child ? child->GetComponent<engine::Toggle>() : nullptr; }

}  // namespace game
