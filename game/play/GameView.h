#pragma once
// The in-game view: the HUD and the rules of one play. The stage builder opens it with the
// options "gameMode" and "stageNumber" and hands it the built stage through SetChild2().
//
// The stage objects report to it through RefreshMission, AddCrashCount and GetItem; those keep
// the play's counts here, and Refresh() is where the HUD redraw and the end check hang.
#include <cstdint>

#include "engine/Math.h"
#include "game/data/GameTypes.h"
#include "game/ui/ViewBase.h"
#include "game/vehicle/ItemObject.h"

namespace game {

class PlayerController;

class GameView : public ViewBase {
  CURBSIDE_COMPONENT(GameView)
 public:
  static const char* GetViewName() { return "GameView"; }
  // The in-game view as stage objects and controls find it: on an ancestor of `from`, then the
  // open view, then the node "GameView". Null when there is none.
  static GameView* Find(const engine::Node* from = nullptr);

  engine::NodeRef _missionObject;
  GamePhase _gP = GP_INIT;
  GameMode _gameMode = GM_STAGE;
  std::int32_t _crashCount = 0;
  std::int32_t _remainMissionCount = 0;
  std::int32_t _remainMissionCountMax = 0;
  std::int32_t _stageNumber = 0;
  // Seconds of shield left; exactly 0 when no shield is up.
  float _itemTime = 0;
  bool _isGetStar = false;
  bool _isOnParkingArea = false;
  bool _isTutorial = false;
  engine::Ref<PlayerController> _player;
  bool _isRealMulti = false;
  std::string _name1, _nation1, _name2, _nation2;
  // Set once the builder has handed over the stage.
  bool _isStageBuilt = false;

  void Fields(engine::FieldIO& io) override {
    io("_gP", _gP);
    io("_gameMode", _gameMode);
    io("_crashCount", _crashCount);
    io("_remainMissionCount", _remainMissionCount);
    io("_remainMissionCountMax", _remainMissionCountMax);
    io("_stageNumber", _stageNumber);
    io("_itemTime", _itemTime);
    io("_isGetStar", _isGetStar);
    io("_isOnParkingArea", _isOnParkingArea);
  }

  void Initialize(const Options& options) override;
  // Start of the play once the stage is built.
  virtual void SetChild2();

  // A bay reports the car's presence (clearMission false) or a mission is done (true).
  virtual void RefreshMission(bool pIsOnParkingArea, bool clearMission);
  // The car reports a counted crash at a world position.
  virtual void AddCrashCount(const engine::Vec3& crashPoint);
  // A pickup was taken.
  virtual void GetItem(ItemObject::ItemType type, std::int32_t itemIndex);
  std::int32_t GetCrashCount() const { return _crashCount; }
  // Redraws the HUD and runs the end check after every change of the play state.
  virtual void Refresh();

  // The car of the stage: `_player`, or the controller on the first child of "Player".
  PlayerController* FindPlayer();
};

}  // namespace game
