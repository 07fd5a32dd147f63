/*
 * Fills one page of stage buttons from the player's record and starts the stage that is pressed.
 * SetData stores the page index and sets each button's picture, number and pressable state;
 * OnClick works out the stage from that same index, so a page can be given another index without
 * binding its buttons again.
 */
#include "game/ui/ScrollItem.h"

#include <string>

#include "engine/Log.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/Selectable.h"
#include "game/bridge/HostActivity.h"
#include "game/data/MainManager.h"
#include "game/data/MetaInfo.h"
#include "game/ui/SceneLoader.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(ScrollItem);

using Consts::MetaInfo;

void ScrollItem::Awake() { BindButtons(); }

void ScrollItem::BindButtons() {
  // Both Awake and SetData come here; the flag keeps a second listener from being added, which
  // would start a stage twice on one press.
  if (_bound || !node()) return;
  _bound = true;
  for (int b = 0; b < kButtons; ++b) {
    engine::Node* n = node()->GetChild(static_cast<size_t>(b));
    auto* button = n ? n->GetComponent<engine::Button>() : nullptr;
    if (!button) continue;
    engine::NodeRef ref(n);
    button->onClick.AddListener([this, ref, b] { OnClick(ref.get(), b); });
  }
}

void ScrollItem::SetData(std::int32_t index) {
  // Stored before the check, so a page set to -1 also ignores presses in OnClick.
  _index = index;
  if (index < 0 || !node()) return;
  BindButtons();
  MainManager* mm = MainManager::Instance();
  const std::int32_t stageCount = mm->GetStageCount();
  // The next stage to play; a record can hold no more cleared stages than there are.
  std::int32_t cleared = static_cast<std::int32_t>(mm->GetUserInfo().starList.size());
  if (cleared > stageCount) cleared = stageCount;
  for (int b = 0; b < kButtons; ++b) {
    engine::Node* n = node()->GetChild(static_cast<size_t>(b));
    if (!n) break;
    // Counted from 0, while labels and SceneLoad count from 1: with 20 per page, button 3 of page
    // 2 is s = 43 and shows 44.
    const std::int32_t s = b + index * MetaInfo::scrollItemCount;
    if (s >= stageCount) {
      n->SetActive(false);
      continue;
    }
    n->SetActive(true);
    auto* button = n->GetComponent<engine::Button>();
    auto* image = n->GetComponent<engine::Image>();
    std::string sprite;
    bool pressable = true;
    if (s > cleared) {
      sprite = "Sprites/00_main/stage_lock";
      pressable = MetaInfo::debugStageOpen;
    } else if (s == cleared) {
      sprite = "Sprites/00_main/stage_unlock";
    } else {
      const std::int32_t stars = mm->GetUserInfo().starList[static_cast<size_t>(s)];
      // Limited to 1 to 3 stars, which picks stage_clear0 to stage_clear2; a cleared stage
      // recorded with 0 stars shows as one star.
      const std::int32_t shown = stars < 1 ? 1 : stars > 3 ? 3 : stars;
      sprite = "Sprites/00_main/stage_clear" + std::to_string(shown - 1);
    }
    if (button) button->SetInteractable(pressable);
    if (image) image->SetSprite(sprite);
    if (engine::Node* l = n->GetChild(0))
      if (auto* label = l->GetComponent<engine::Label>()) label->text = std::to_string(s + 1);
  }
}

void ScrollItem::OnClick(engine::Node* go, std::int32_t btnIndex) {
  (void)go;
  if (_index < 0) return;
  const std::int32_t stage = _index * MetaInfo::scrollItemCount + btnIndex + 1;
  // The host is told first, and the scene switch is asked for only if it took the message.
  if (!HostActivity::Send("SelectGuan")) {
    Debug::Log("ScrollItem OnClick() : the host did not take SelectGuan; stage " + std::to_string(stage) +
               " not started");
    return;
  }
  Debug::Log("ScrollItem OnClick() : stage " + std::to_string(stage));
  SceneLoader::Instance()->SceneLoad("Scene/Game", stage, MetaInfo::debugRecord ? GM_MULTI : GM_STAGE, false);
}

}  // namespace game
