#include "game/play/GameView.h"

#include "engine/Scene.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(GameView);

void GameView::Initialize(const Options& options) {
  options.TryGet("gameMode", _gameMode);
  options.TryGet("stageNumber", _stageNumber);
  options.TryGet("isRealMulti", _isRealMulti);
  options.TryGet("name1", _name1);
  options.TryGet("nation1", _nation1);
  options.TryGet("name2", _name2);
  options.TryGet("nation2", _nation2);
  SetChild();
}

void GameView::SetChild2() {
  engine::Node* missions = engine::Scene::Find("MissionObject");
  _missionObject = missions;
  _remainMissionCount = missions ? static_cast<std::int32_t>(missions->childCount()) : 0;
  if (_remainMissionCountMax == 0) _remainMissionCountMax = _remainMissionCount;
  _isStageBuilt = true;
}

}  // namespace game
