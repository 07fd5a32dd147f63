#pragma once
// A button that asks the host to show its own more-games page, through the advertising channel.
#include "engine/Component.h"
#include "engine/Node.h"

namespace game {

class More : public engine::Component {
  CURBSIDE_COMPONENT(More)
 public:
  engine::NodeRef button;

  // Keeps its node across scenes and binds its button (its own node's, else a child "btnMore").
  void Awake() override;
  void OnClick();
};

}  // namespace game
