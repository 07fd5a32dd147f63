// Console commands of the lobby: `focus` (the control holding the keyboard focus, one JSON line)
// and `page` (the stage list's centre page and its page objects, one JSON line).
#include "engine/Console.h"
#include "engine/Json.h"
#include "engine/Startup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "game/ui/MainView.h"
#include "game/ui/ScrollItem.h"
#include "game/ui/ScrollList.h"
#include "game/ui/UIManager.h"

namespace game {
namespace {

// Tests HasInstance before Instance, because Instance creates the manager when there is none and a
// query should not do that. With no view on the stack, view and focus print as null and shown as
// false.
void FocusCommand(const engine::Console::Args& a) {
  if (!a.empty()) return engine::Console::PrintUsage("focus");
  engine::Json j = engine::Json::object();
  ViewBase* top = UIManager::HasInstance() ? UIManager::Instance()->PeekViewStack() : nullptr;
  j["view"] = top ? engine::Json(top->_viewName) : engine::Json(nullptr);
  engine::Node* focus = top ? UIManager::Instance()->focus().Focused(top) : nullptr;
  j["focus"] = focus ? engine::Json(focus->Path()) : engine::Json(nullptr);
  j["shown"] = focus && UIManager::Instance()->focus().frameShown();
  engine::Console::Print(engine::DumpJson(j));
}

// Works only while the lobby view and its list can be found; otherwise it prints a plain sentence
// instead of JSON, which a caller parsing the output must expect.
void PageCommand(const engine::Console::Args& a) {
  if (!a.empty()) return engine::Console::PrintUsage("page");
  MainView* lobby = UIManager::HasInstance() ? UIManager::Instance()->GetView<MainView>() : nullptr;
  ScrollList* list = lobby ? lobby->scrollList() : nullptr;
  if (!list) return engine::Console::Print("page: no stage list open");
  engine::Json j = engine::Json::object();
  j["page"] = list->GetCenterIndex();
  j["pages"] = list->_indexCount;
  j["scrollPoint"] = list->_scrollPoint;
  j["delta"] = list->_deltaPoint;
  j["active"] = list->ActivePageCount();
  j["objects"] = list->PageObjectCount();
  j["pool"] = static_cast<int>(list->_stackItem.size());
  engine::Json shown = engine::Json::array();
  for (const auto& [k, p] : list->GetItemPosList()) shown.push_back(k);
  j["visible"] = shown;
  // The centre page's stage buttons: the sprite each shows and whether it takes a press.
  engine::Json buttons = engine::Json::array();
  // The list's node can also hold children without a ScrollItem, inactive pages and pages other
  // than the centre one, so all of those are skipped.
  for (auto& k : list->node()->children()) {
    auto* item = k->GetComponent<ScrollItem>();
    if (!item || !k->activeSelf() || item->_index != list->GetCenterIndex()) continue;
    // Bounded by the child count as well, so GetChild stays in range on a page with fewer children
    // than kButtons.
    for (size_t b = 0; b < static_cast<size_t>(ScrollItem::kButtons) && b < k->childCount(); ++b) {
      engine::Node* n = k->GetChild(b);
      if (!n->activeSelf()) continue;
      auto* image = n->GetComponent<engine::Image>();
      auto* button = n->GetComponent<engine::Button>();
      std::string sprite = image ? image->sprite : std::string();
      // Keeps what follows the last slash: "Sprites/00_main/title_en" would become "title_en". A
      // name without a slash stays whole.
      if (const size_t slash = sprite.rfind('/'); slash != std::string::npos) sprite = sprite.substr(slash + 1);
      // A node with no Button counts as off too, and one with no Image adds an empty name.
      buttons.push_back(sprite + (button && button->interactable() ? "" : " off"));
    }
  }
  j["buttons"] = buttons;
  engine::Console::Print(engine::DumpJson(j));
}

}  // namespace

CURBSIDE_STARTUP(LobbyCommands, 60) {
  engine::Console::Register("focus", "focus", FocusCommand);
  engine::Console::Register("page", "page", PageCommand);
}

}  // namespace game
