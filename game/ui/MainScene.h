#pragma once
// The lobby scene's start script: clears what the scene file left under its node and the view
// stack, then opens the lobby view.
#include "engine/Component.h"

namespace game {

class MainScene : public engine::Component {
  CURBSIDE_COMPONENT(MainScene)
 public:
  static const char* GetScenePath() { return "Scene/Main"; }
  void Awake() override;
};

}  // namespace game
