/*
 * Binds one button click to a request on the advertising channel; a missing button or a missing
 * channel is logged and the press does nothing more.
 */
#include "game/bridge/More.h"

#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/ui/Selectable.h"
#include "game/bridge/AdsManagerInfo.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(More);

void More::Awake() {
  node()->DontDestroyOnLoad();
  engine::Node* target = node()->GetComponent<engine::Button>() ? node() : node()->Find("btnMore");
  button = target;
  if (auto* b = target ? target->GetComponent<engine::Button>() : nullptr)
    b->onClick.AddListener([this] { OnClick(); });
  else Debug::Log("More: no button on " + node()->name() + "; nothing to bind");
}

void More::OnClick() {
  // Looked up at each press and not kept from Awake, so a channel node that appears later is still
  // found.
  engine::Node* n = engine::Scene::Find(AdsManagerInfo::kNodeName);
  auto* ads = n ? n->GetComponent<AdsManagerInfo>() : nullptr;
  if (!ads) {
    Debug::Log("More.OnClick: no advertising channel on \"ADSManager\"");
    return;
  }
  ads->MoreGame();
}

}  // namespace game
