#pragma once
// The editing harness: turns the hand-arranged content of the category nodes into a map document
// and rebuilds them from it, so a designer sees exactly what a stage build would place.
#include "engine/Node.h"
#include "game/data/GameTypes.h"
#include "game/play/MapDocument.h"

namespace game {

class GameView;

class GameController : public engine::Component {
  CURBSIDE_COMPONENT(GameController)
 public:
  GameMode gameMode = GM_STAGE;
  bool refreshObject = true;
  engine::NodeRef _carControl;
  engine::Ref<GameView> _gameView;
  engine::NodeRef _missionObject;

  void Fields(engine::FieldIO& io) override {
    io("gameMode", gameMode);
    io("refreshObject", refreshObject);
  }
  // Runs once the whole scene exists (its "GameRoot" may come after this node in the file).
  void Start() override;
  void RefreshObject();
  // The document of the current category nodes (the writer half of RefreshObject).
  static GSE_MainClass CaptureDocument(engine::Node* gameRoot);
};

}  // namespace game
