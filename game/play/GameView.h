#pragma once
// The in-game view: the HUD and the rules of one play. The stage builder opens it with the
// options "gameMode" and "stageNumber" and hands it the built stage through SetChild2().
//
// Stage objects and the controls report to it through the PlayReport interface the builder hands
// them (crashes, missions, pickups, control changes). Every change of the play state ends in
// Refresh(): the HUD redraw, then the end check. The end of a play and everything the player
// chooses afterwards go through RunGameAction.
//
// The class is split by phase: GameView.cpp (the rules), GameViewHud.cpp (children, Refresh,
// arrow, buttons), GameActions.cpp (the game actions and their settlement).
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Node.h"
#include "engine/Routine.h"
#include "game/bridge/AdaptTargets.h"
#include "game/data/GameTypes.h"
#include "game/data/HardWareInfo.h"
#include "game/data/RecordCar.h"
#include "game/ui/Options.h"
#include "game/ui/ViewBase.h"
#include "game/vehicle/ItemObject.h"
#include "game/vehicle/PlayReport.h"

namespace engine {
class Button;
class Camera;
class GridLayout;
class Image;
class Label;
}  // namespace engine

namespace game {

class BreakAccelButton;
class CameraControlButton;
class GearButton;
class GhostObject;
class HandleButton;
class PlayerController;
class TutorialPointerImage;

class GameView : public ViewBase, public PlayReport, public AdaptGameTarget {
  CURBSIDE_COMPONENT(GameView)
 public:
  static const char* GetViewName() { return "GameView"; }
  // The open in-game view, or null (console commands and tests).
  static GameView* Find(const engine::Node* from = nullptr);
  // The draws of the parked cars (which spot, which model, which way round); tests may seed it.
  static std::mt19937& Random();

  // ---- play state, in declaration order
  engine::NodeRef _missionObject;
  ::Consts::HardWareInfo _info;  // kept from the design; not read
  GamePhase _gP = GP_INIT;
  GameMode _gameMode = GM_STAGE;
  std::int32_t _crashCount = 0;
  std::int32_t _remainMissionCount = 0;
  std::int32_t _remainMissionCountMax = 0;
  std::int32_t _continueCount = 0;
  std::int32_t _stageNumber = 0;
  // Seconds of shield left; exactly 0 when no shield is up.
  float _itemTime = 0;
  // Seconds left on the play clock.
  float _playTime = 0;
  // Play-clock ticks so far.
  std::int32_t _ghostFrame = 0;
  bool _isGetStar = false;
  bool _isOnParkingArea = false;
  bool _isTutorial = false;
  engine::Ref<PlayerController> _player;
  engine::Ref<engine::Camera> _leftCamera;
  engine::Ref<engine::Camera> _rightCamera;
  engine::Ref<engine::Camera> _backCamera;
  engine::Ref<GhostObject> _ghost;  // the opponent's ghost car, or none
  std::int32_t _ghostStatus = -1;
  std::int32_t _missionClearCount = 0;
  engine::Vec3 startPos{0};
  engine::Vec3 startRotate{0};
  bool _isRealMulti = false;
  std::string _name1, _nation1, _name2, _nation2;
  ::Consts::RecordCar _myRecord;
  ::Consts::RecordCar _mySendRecord;

  // ---- HUD, in declaration order
  engine::Ref<engine::Image> _imgFront;
  engine::NodeRef _pnlBtns;
  engine::Ref<engine::Button> _btnPause;
  engine::Ref<engine::Button> _btnItem;
  engine::Ref<engine::Label> _lblItem;
  engine::Ref<engine::Button> _btnCamera;
  engine::Ref<engine::GridLayout> _pnlItemTimer;
  std::vector<engine::Ref<engine::Image>> _imgItemTimer;
  engine::NodeRef _pnlParkingInfo;
  engine::Ref<engine::Image> _imgInfoBg1;
  engine::Ref<engine::Image> _imgInfoBg2;
  engine::NodeRef _pnlLife;
  std::vector<engine::Ref<engine::Image>> _imgLife;
  engine::Ref<engine::Image> _imgMission;
  engine::Ref<engine::Label> _lblMission;
  engine::Ref<BreakAccelButton> _btnBreakAccel;
  engine::Ref<engine::Image> _imgBreak;
  engine::Ref<engine::Image> _imgAccel;
  engine::Ref<GearButton> _btnGear;
  engine::Ref<HandleButton> _btnHand;
  engine::Ref<CameraControlButton> _btnCameraCon;
  engine::NodeRef _objDirection;
  engine::NodeRef _objItemEff;
  engine::Ref<engine::Label> _lblTimer;
  engine::NodeRef _pnlTutorial;
  engine::Ref<TutorialPointerImage> _imgTutoPointer;
  engine::NodeRef _backMirror;
  engine::NodeRef _leftMirror;
  engine::NodeRef _rightMirror;

  void Fields(engine::FieldIO& io) override;

  // ---- view base
  void Initialize(const Options& options) override;
  void SetChild() override;
  void SetChildManually() {}
  void BackKeyAction() override;
  // The arrow keys drive the car here.
  bool KeyNavigation() const override { return false; }
  void Update() override;  // the target arrow

  // ---- rules (GameView.cpp)
  // Start of the play once the stage is built.
  virtual void SetChild2();
  void RefreshMission(bool pIsOnParkingArea, bool clearMission) override;
  void AddCrashCount(const engine::Vec3& crashPoint) override;
  void GetItem(ItemObject::ItemType type, std::int32_t itemIndex) override;
  std::int32_t GetCrashCount() const override { return _crashCount; }
  void SetStage(GameMode gm, std::int32_t stageNumber);
  // The play clock (0.25 s ticks of game time) and the shield countdown (0.1 s steps).
  engine::Routine TimerUpdate(float timer);
  engine::Routine ItemTimerUpdate(std::int32_t addTimer);
  // Places a parked car (or, with isPlayer, a copy of the player's car) under "Object".
  engine::Node* SetCar(const engine::Vec3& pos, const engine::Vec3& rot, bool isPlayer);
  // Lives left: max(L - crashes, 0) with the mode's L.
  std::int32_t GetLives() const;
  // What the start popup's exit runs: the start action, or on stages 1 and 3 the tutorial start.
  void StartAction();
  void TutorialStart();

  // ---- HUD (GameViewHud.cpp)
  // Redraws everything, then runs the end check.
  void Refresh() override;
  void OnClickPause();
  void OnClickItem();
  void OnClickCamera();

  // ---- game actions (GameActions.cpp)
  void RunGameAction(GameAction action, const Options* pDic = nullptr);
  // The bridge's form (the two disconnects).
  void RunGameAction(GameAction action, const Options& options) override { RunGameAction(action, &options); }
  // Advert point type of the mode and stage for SetFullAds: 0, 1, 2 or -1 (none).
  static std::int32_t AdsPointType(GameMode gm, std::int32_t stageNumber);
  // ---- ghost (GameViewGhost.cpp)
  // Appends this tick's pose to the window for the opponent and hands its track text on.
  void SendGhostData();
  // The payload's way out: in a match against a real player, the bridge's cross-data message;
  // against a generated opponent nobody listens.
  void SendGhostData(const std::string& str);
  // Merges a window that arrived from the opponent into the ghost's track. A payload that is not
  // a track window (bad text, frames out of range) gets a log line and changes nothing.
  void RecvGhostData(const std::string& str) override;
  // Gives the ghost a track and builds its car; frame 0 becomes this car's pose (at the start of
  // the play, its start pose). False when the play has no ghost or no car.
  bool GiveGhostTrack(::Consts::RecordCar track, std::int32_t carIndex);
  // The last payload built by SendGhostData (tests and the console read it).
  const std::string& lastGhostPayload() const { return _lastGhostPayload; }

  // ---- PlayReport
  engine::Node* ReportNode() const override { return node(); }

  // Why the play could not start (no car, no missions, an unknown player template), "" when it
  // started; the console and tests read it.
  const std::string& startError() const { return _startError; }
  // Set once the builder has handed over the stage (SetChild2 ran).
  bool _isStageBuilt = false;
  // The play state as the `play` console command prints it (one JSON object).
  std::string PlayStateJson() const;

 private:
  void Layout(std::int32_t controlType);
  void RefreshItemTimer();
  void RefreshMissionLabel();
  void RefreshMirrors();
  void RefreshTutorialPointer();
  void PointAtLever(std::int32_t k);
  void EndCheck();
  void UpdateArrow();
  void PlaceChallengeCars();
  bool CheckStage();
  void OpenStartPopup();
  void FailStart(const std::string& why);
  LambdaFunc ActionCallback(GameAction a);
  void SettleStage();
  void SettleChallenge();
  void SettleMulti();
  void SetUpGhost();
  // One tick of the ghost: records this car, steps the ghost; true when the ghost has ended it.
  bool GhostTick();
  LambdaFunc SceneChangeTo(const std::string& path, std::int32_t stageNumber, GameMode gm, std::int32_t pointType,
                           bool withNames);
  engine::Node* Shield(const char* name) const;

  std::string _startError;
  // The clock label's backing box, shown with the label.
  engine::NodeRef _objTimer;
  // The camera's target node, whose heading turns the arrow (looked up once).
  engine::NodeRef _cameraTarget;
  std::string _lastMissionText;
  bool _clockRunning = false;
  std::string _lastGhostPayload;
};

}  // namespace game
