#include "game/bridge/MoreButton.h"

#include "engine/Log.h"
#include "engine/ui/Selectable.h"
#include "game/data/GameTypes.h"
#include "game/ui/SceneLoader.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(MoreButton);

void MoreButton::Awake() {
  _imgShadow = node()->Find("imgShadow");
  _imgIcon = node()->Find("imgIcon");
  _imgGotIt = node()->Find("imgGotIt");
  if (_type < GAME || _type > START) {
    Debug::Log("MoreButton: type " + std::to_string(_type) + " is none of GAME, MORE, START; taken as GAME");
    _type = GAME;
  }
  if (auto* button = node()->GetComponent<engine::Button>()) button->onClick.AddListener([this] { OnClick(); });
}

void MoreButton::OnClick() {
  // A game's page and the more page belong to the host's store, which this screen does not open.
  if (_type == START) SceneLoader::Instance()->SceneLoad("Scene/Main", 0, GM_STAGE, false);
}

}  // namespace game
