#pragma once
// One button of the catalogue screen: a game (frame, icon, installed badge), the screen's own
// more button, or its start button, which leaves the screen for the lobby.
#include <cstdint>
#include <string>

#include "engine/Component.h"
#include "engine/Node.h"

namespace game {

class MoreButton : public engine::Component {
  CURBSIDE_COMPONENT(MoreButton)
 public:
  enum MOREBUTTON_TYPE : std::int32_t { GAME = 0, MORE = 1, START = 2 };

  std::int32_t _type = GAME;
  engine::NodeRef _imgShadow, _imgIcon, _imgGotIt;
  std::string packageInfo;

  void Fields(engine::FieldIO& io) override { io("_type", _type); }
  // Finds the parts and binds the node's Button to OnClick.
  void Awake() override;
  void OnClick();
};

}  // namespace game
