#pragma once
// The in-game view: the HUD and the rules of one play. The stage builder opens it with the
// options "gameMode" and "stageNumber" and hands it the built stage through SetChild2().
#include <cstdint>

#include "game/data/GameTypes.h"
#include "game/ui/ViewBase.h"

namespace game {

class GameView : public ViewBase {
  CURBSIDE_COMPONENT(GameView)
 public:
  static const char* GetViewName() { return "GameView"; }

  engine::NodeRef _missionObject;
  GamePhase _gP = GP_INIT;
  GameMode _gameMode = GM_STAGE;
  std::int32_t _remainMissionCount = 0;
  std::int32_t _remainMissionCountMax = 0;
  std::int32_t _stageNumber = 0;
  bool _isRealMulti = false;
  std::string _name1, _nation1, _name2, _nation2;
  // Set once the builder has handed over the stage.
  bool _isStageBuilt = false;

  void Fields(engine::FieldIO& io) override {
    io("_gP", _gP);
    io("_gameMode", _gameMode);
    io("_remainMissionCount", _remainMissionCount);
    io("_remainMissionCountMax", _remainMissionCountMax);
    io("_stageNumber", _stageNumber);
  }

  void Initialize(const Options& options) override;
  // Start of the play once the stage is built.
  virtual void SetChild2();
};

}  // namespace game
