// The rules of one play: the start, missions, crashes, pickups, the shield countdown, the play
// clock and the parked cars. The HUD is in GameViewHud.cpp, the game actions in GameActions.cpp.
#include "game/play/GameView.h"

#include <algorithm>
#include <cmath>

#include "engine/Fields.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/Template.h"
#include "engine/Time.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "game/data/MainManager.h"
#include "game/data/MetaInfo.h"
#include "game/play/ParkingArea.h"
#include "game/support/AudioManager.h"
#include "game/support/TextManager.h"
#include "game/ui/UIManager.h"
#include "game/vehicle/CameraControlButton.h"
#include "game/vehicle/GearButton.h"
#include "game/vehicle/ParticleGenerator.h"
#include "game/vehicle/PlayerController.h"

namespace game {

// Takes one play from a built stage to its end, with the phase in _gP deciding which calls still
// act. SetChild2 checks the stage, wires the car, mirrors and bays, freezes game time and opens a
// start popup. The popup's exit reaches StartAction, on stages 1 and 3 by way of TutorialStart,
// and StartAction lets time run and starts a clock where the mode has one. After that, crashes,
// pickups, finished missions and the two timer routines change the shared counters and call
// Refresh. The children of "MissionObject" are the missions left, so parked cars go under "Object"
// instead.
CURBSIDE_REGISTER_COMPONENT(GameView);

using Consts::MetaInfo;

namespace {
constexpr const char* kCrashEffect = "Prefabs/Particle/Particle_Crash";
// A quarter is exact in binary floating point, so repeated subtraction from the play time adds no
// rounding drift.
constexpr float kClockTick = 0.25f;
// A tenth is not exact in binary, so the countdown tests for zero or below and then stores a true
// 0.
constexpr float kShieldStep = 0.1f;
// Out of sight while the start popup shows the stage.
const engine::Vec3 kHiddenPlace(3000, 3000, 3000);

// The stage's category nodes sit right under "GameRoot", which the scene holds first: a walk of the
// whole scene for one of them would pass every placed object on the way. A scene laid out
// otherwise still finds them by that walk.
engine::Node* Category(const char* name) {
  if (engine::Node* root = engine::Scene::FindIncludingInactive("GameRoot"))
    if (engine::Node* c = root->Find(name)) return c;
  return engine::Scene::FindIncludingInactive(name);
}
}  // namespace

// One generator serves all views and is seeded on the first call. Seeding it again before a stage
// is built makes the choice of spots, models and directions repeatable.
std::mt19937& GameView::Random() {
  static std::mt19937 rng(std::random_device{}());
  return rng;
}

// Looks from the nearest source outwards: the ancestors of the given node, then the view the UI
// manager holds, then a scene node with the view's name. The result can be null.
GameView* GameView::Find(const engine::Node* from) {
  if (from)
    if (auto* v = from->GetComponentInParent<GameView>()) return v;
  if (UIManager::HasInstance())
    if (auto* v = UIManager::Instance()->GetView<GameView>()) return v;
  engine::Node* n = engine::Scene::Find(GetViewName());
  return n ? n->GetComponent<GameView>() : nullptr;
}

// Lists plain play state only. Node and component references, the start pose, the ghost records
// and _clockRunning are not in it.
void GameView::Fields(engine::FieldIO& io) {
  io("_gP", _gP);
  io("_gameMode", _gameMode);
  io("_crashCount", _crashCount);
  io("_remainMissionCount", _remainMissionCount);
  io("_remainMissionCountMax", _remainMissionCountMax);
  io("_continueCount", _continueCount);
  io("_stageNumber", _stageNumber);
  io("_itemTime", _itemTime);
  io("_playTime", _playTime);
  io("_ghostFrame", _ghostFrame);
  io("_isGetStar", _isGetStar);
  io("_isOnParkingArea", _isOnParkingArea);
  io("_isTutorial", _isTutorial);
  io("_missionClearCount", _missionClearCount);
}

// Only stores the two values. SetChild2 branches on them for the ghost, the parked cars and the
// start popup, so they must be in place before it runs.
void GameView::SetStage(GameMode gm, std::int32_t stageNumber) {
  _gameMode = gm;
  _stageNumber = stageNumber;
}

// Lives are derived from the crash count, not stored, so a life pickup works by lowering that
// count. With a limit of 3, two crashes leave 1 life and five leave 0.
std::int32_t GameView::GetLives() const {
  std::int32_t max = MetaInfo::stageCrashCountMax;
  if (_gameMode == GM_CHALLENGE) max = MetaInfo::challengeCrashCountMax;
  else if (_gameMode == GM_MULTI) max = MetaInfo::multiCrashCountMax;
  return std::max(max - _crashCount, 0);
}

// ---- start of the play

bool GameView::CheckStage() {
  // The first child of "Player" is taken as the car, here and in SetChild2. SetChild2 uses the car
  // and its PlayerController without null tests because this check has passed.
  engine::Node* players = Category("Player");
  engine::Node* car = players ? players->GetChild(0) : nullptr;
  if (!car) {
    FailStart("the stage has no player car (\"Player\" is empty: a missing or unknown player template)");
    return false;
  }
  if (!car->GetComponent<PlayerController>()) {
    FailStart("the player entry \"" + car->name() + "\" is not a car (no PlayerController)");
    return false;
  }
  engine::Node* missions = Category("MissionObject");
  if (!missions || missions->childCount() == 0) {
    FailStart("the stage has no missions (\"MissionObject\" has no children)");
    return false;
  }
  return true;
}

void GameView::FailStart(const std::string& why) {
  _startError = why;
  Debug::Log("GameView SetChild2() : the play does not start: " + why);
  // No play: no HUD either, only the message over the stage.
  node()->SetLocalPosition(kHiddenPlace);
  // The way back: a message whose OK leaves the play as the exit does.
  Options o;
  o.Set("type", MP_TYPE_OK);
  o.Set("msg", TextManager::Instance()->GetText(TextList::STAGE_BROKEN));
  o.Set("ads", false);
  // The message can outlast the view, so the callback holds a Ref and does nothing if the view is
  // gone by the time OK is pressed.
  engine::Ref<GameView> self(this);
  o.Set("ok", LambdaFunc([self] {
          if (GameView* v = self.get()) v->RunGameAction(GA_EXIT);
        }));
  // With no popup there would be no OK to press, so the exit runs at once.
  if (!UIManager::Instance()->Show("MessagePopup", o)) RunGameAction(GA_EXIT);
}

void GameView::SetChild2() {
  _isStageBuilt = true;
  _missionObject = Category("MissionObject");
  if (!CheckStage()) return;
  if (CameraControlButton* cam = _btnCameraCon.get()) cam->SetCamera();

  engine::Node* car = Category("Player")->GetChild(0);
  _player = car->GetComponent<PlayerController>();
  // A missing mirror camera is logged and leaves its reference null; the play still starts.
  auto camera = [car](const char* name) -> engine::Camera* {
    engine::Node* n = car->FindDeep(name);
    auto* c = n ? n->GetComponent<engine::Camera>() : nullptr;
    if (!c) Debug::Log(std::string("GameView SetChild2() : no mirror camera ") + name);
    return c;
  };
  _leftCamera = camera("LeftCamera");
  _rightCamera = camera("RightCamera");
  _backCamera = camera("BackCamera");
  _player->SetButton();
  // The bays (and turntables) watch this car and complete on this lever.
  std::vector<ParkingArea*> bays;
  // The search starts at the parent of "MissionObject", so bays placed under its sibling
  // categories are found too.
  engine::Node* gameRoot = _missionObject->parent() ? _missionObject->parent() : _missionObject.get();
  gameRoot->GetComponentsInChildren<ParkingArea>(bays, true);
  for (ParkingArea* bay : bays) bay->SetPartners(car, _btnGear.get());

  if (_gameMode == GM_MULTI || MetaInfo::debugRecord) SetUpGhost();
  // The start pose is saved before play because RefreshMission puts the car back there after each
  // cleared bay. Cars are parked before the first RefreshMission below, so that the spots they use
  // up are not counted as missions.
  if (_gameMode == GM_CHALLENGE) {
    startPos = car->position();
    startRotate = car->eulerAngles();
    PlaceChallengeCars();
  }
  if (_gameMode == GM_MULTI) _myRecord.carIndex = MainManager::Instance()->GetCarIndex();

  RefreshMission(false, false);
  // Must be set before OpenStartPopup: if the popup is missing, its exit runs inside that call,
  // and StartAction and TutorialStart return in any phase but GP_START.
  _gP = GP_START;
  engine::Time::timeScale = 0;
  // RefreshMission has just left one mission active outside challenge mode. All are shown again
  // for the preview, and the RefreshMission at the real start hides the later ones.
  if (engine::Node* missions = _missionObject.get())
    for (auto& child : missions->children()) child->SetActive(true);
  // Done before the popup opens, because a start without a popup moves the view back to the origin
  // at once and must have the last word.
  node()->SetLocalPosition(kHiddenPlace);
  OpenStartPopup();
}

void GameView::PlaceChallengeCars() {
  engine::Node* missions = _missionObject.get();
  if (!missions) return;
  std::int32_t cars = MetaInfo::challengeCarCount;
  const auto entries = static_cast<std::int32_t>(missions->childCount());
  // At least one entry must remain as a target. If 7 cars are wanted and the map has 5 entries, 4
  // cars are parked and 1 entry is left; with no entries the count is -1 and the loop does not
  // run.
  if (entries <= cars) {
    cars = entries - 1;
    Debug::Log("GameView SetChild2() : the challenge map has only " + std::to_string(entries) +
               " mission entries; parks cars on " + std::to_string(cars) + " and keeps one as the target");
  }
  for (std::int32_t i = 0; i < cars; ++i) {
    std::uniform_int_distribution<size_t> pick(0, missions->childCount() - 1);
    engine::Node* spot = missions->GetChild(pick(Random()));
    SetCar(spot->position(), spot->eulerAngles(), false);
    // Removed at once, so childCount shrinks before the next draw and no spot is picked twice. The
    // pose has to be read before this.
    engine::Node::DestroyImmediate(spot);
  }
}

void GameView::OpenStartPopup() {
  engine::Ref<GameView> self(this);
  LambdaFunc start = [self] {
    if (GameView* v = self.get()) v->StartAction();
  };
  // Both paths end in StartAction; the tutorial only goes in between.
  LambdaFunc exit = start;
  if (_gameMode == GM_STAGE && (_stageNumber == 1 || _stageNumber == 3))
    exit = [self] {
      if (GameView* v = self.get()) v->TutorialStart();
    };
  Options o;
  o.Set("exit", exit);
  const char* popup = _gameMode == GM_MULTI ? "MultiStartPopup" : "CameraMovePopup";
  if (!UIManager::Instance()->Show(popup, o)) {
    Debug::Log(std::string("GameView SetChild2() : no ") + popup + "; the play starts at once");
    exit();
  }
}

void GameView::TutorialStart() {
  // The phase stays GP_START and time stays frozen during the tutorial, so the StartAction that
  // its exit runs still passes its own phase test.
  if (_gP != GP_START) return;
  RefreshMission(false, false);
  node()->SetLocalPosition(engine::Vec3(0));
  const engine::Node* target = node()->Find(_stageNumber == 1 ? "btnCameraControl" : "btnHand");
  Options o;
  o.Set("stageNum", _stageNumber);
  o.Set("targetPos", target ? target->localPosition() : engine::Vec3(0));
  engine::Ref<GameView> self(this);
  o.Set("exit", LambdaFunc([self] {
          if (GameView* v = self.get()) v->StartAction();
        }));
  if (!UIManager::Instance()->Show("TutorialPopup", o)) {
    Debug::Log("GameView TutorialStart() : no TutorialPopup; the play starts at once");
    StartAction();
  }
}

void GameView::StartAction() {
  // A start popup that runs its exit twice must not start a second clock.
  if (_gP != GP_START) return;
  _gP = GP_PLAYING;
  engine::Time::timeScale = 1;
  AudioManager::Instance()->PlaySFX("Sounds/SFX/Sn24");
  // A negative value means no clock. An ordinary stage keeps it unless debugRecord is on, which
  // borrows the challenge time.
  float clock = -1;
  if (_gameMode == GM_CHALLENGE) clock = MetaInfo::challengeTime;
  else if (_gameMode == GM_MULTI) clock = MetaInfo::multiGameTime;
  else if (MetaInfo::debugRecord) clock = MetaInfo::challengeTime;
  if (clock >= 0) {
    _clockRunning = true;
    engine::Routines::Start(node(), TimerUpdate(clock));
  }
  RefreshMission(false, false);
  node()->SetLocalPosition(engine::Vec3(0));
}

// ---- missions, crashes, pickups

void GameView::RefreshMission(bool pIsOnParkingArea, bool clearMission) {
  _isOnParkingArea = pIsOnParkingArea;
  if (clearMission) _isTutorial = false;
  engine::Node* missions = _missionObject.get();
  if (!missions) {
    missions = Category("MissionObject");
    _missionObject = missions;
  }
  const std::int32_t count = missions ? static_cast<std::int32_t>(missions->childCount()) : 0;
  // Zero means not yet taken, so the first call that finds missions fixes the maximum. With 10
  // entries and 7 used for parked cars it becomes 3, and later calls leave it alone.
  if (_remainMissionCountMax == 0) _remainMissionCountMax = count;

  if (clearMission && _gameMode == GM_CHALLENGE)
    if (PlayerController* p = _player.get()) {
      ++_missionClearCount;
      engine::Node* car = p->node();
      // Read before the car moves, since the copy has to stand where the player parked.
      const engine::Vec3 pos = car->position(), rot = car->eulerAngles();
      car->SetPosition(startPos);
      car->SetEulerAngles(startRotate);
      // Without this the car would carry its speed from the bay over to the start pose.
      if (engine::Rigidbody* rb = p->body()) {
        rb->SetVelocity(engine::Vec3(0));
        rb->SetAngularVelocity(engine::Vec3(0));
      }
      SetCar(pos, rot, true);
      Debug::Log("GameView RefreshMission() : challenge bay " + std::to_string(_missionClearCount) +
                 " done; the car is back at its start and a copy stands at " + engine::DumpJson(engine::ToJsonValue(pos)));
    }

  if (missions && _gameMode != GM_CHALLENGE) {
    // Missions are taken one at a time, in document order, each with its target marker.
    for (size_t i = 0; i < missions->childCount(); ++i) {
      engine::Node* child = missions->GetChild(i);
      child->SetActive(i == 0);
      // This method runs several times per play, so the child's name marks a mission that already
      // has its marker and prevents a second one.
      if (child->Find("ParticleGenerator")) continue;
      ParticleGenerator* gen = UIManager::Instance()->SetParticleGenerator(child, "Particle_Point", this);
      if (!gen) continue;
      engine::Node* g = gen->node();
      g->SetName("ParticleGenerator");
      g->SetLocalPosition(engine::Vec3(0, 2, 0));
      g->SetEulerAngles(engine::Vec3(0));
      const engine::Vec3 s = child->lossyScale();
      // Cancels the mission's own scale so that markers look the same size: a scale of 2 gives
      // 0.5. A zero axis uses 1 to avoid dividing by zero.
      g->SetLocalScale(engine::Vec3(s.x != 0 ? 1 / s.x : 1, s.y != 0 ? 1 / s.y : 1, s.z != 0 ? 1 / s.z : 1));
    }
  }
  _remainMissionCount = count;
  Refresh();
}

void GameView::AddCrashCount(const engine::Vec3& crashPoint) {
  AudioManager::Instance()->PlaySFX("Sounds/SFX/Sn2");
  // Under a shield the sound still plays, but the crash is not counted and the car keeps its
  // speed.
  const bool shield = _itemTime != 0;
  if (!shield) {
    ++_crashCount;
    if (PlayerController* p = _player.get())
      if (engine::Rigidbody* rb = p->body()) rb->SetVelocity(engine::Vec3(0));
  }
  const CameraControlButton* cam = _btnCameraCon.get();
  const std::int32_t cameraType = cam ? cam->GetCameraType() : MainManager::Instance()->GetHardWareInfo().cameraType;
  // No effect for the crash that uses up the last life: the result follows at once.
  if (cameraType != 3 && _gameMode == GM_STAGE && _crashCount != MetaInfo::stageCrashCountMax && !shield)
    if (engine::Node* fx = engine::Instantiate(kCrashEffect, nullptr)) {
      fx->SetPosition(crashPoint);
      fx->SetRotation(engine::Quat(1, 0, 0, 0));
    }
  Refresh();
}

void GameView::GetItem(ItemObject::ItemType type, std::int32_t itemIndex) {
  switch (type) {
    case ItemObject::star:
      AudioManager::Instance()->PlaySFX("Sounds/SFX/Sn7");
      _isGetStar = true;
      break;
    case ItemObject::life:
      AudioManager::Instance()->PlaySFX("Sounds/SFX/Sn8");
      // Gives back one crash. With no crashes yet the count stays 0, so lives never rise above the
      // mode's limit.
      _crashCount = std::max(0, _crashCount - 1);
      break;
    case ItemObject::coin:
      AudioManager::Instance()->PlaySFX("Sounds/SFX/Sn7");
      MainManager::Instance()->GetStageCoinItem(_stageNumber, itemIndex);
      break;
    default:
      Debug::Log("GameView GetItem() : unknown item type " + std::to_string(static_cast<int>(type)));
      return;
  }
  Refresh();
}

// ---- shield and play clock

engine::Routine GameView::ItemTimerUpdate(std::int32_t addTimer) {
  const float old = _itemTime;
  _itemTime += static_cast<float>(addTimer);
  if (old != 0) {
    // The running countdown goes on, now longer.
    co_await engine::NextFrame{};
    Refresh();
    co_return;
  }
  while (true) {
    Refresh();
    co_await engine::WaitSeconds{kShieldStep};
    _itemTime -= kShieldStep;
    // Rounding can carry the last step just below zero. Exactly 0 is stored because AddCrashCount
    // and the next pickup test for it to tell whether a shield is up.
    if (!(_itemTime > 0)) {
      _itemTime = 0;
      Refresh();
      co_return;
    }
  }
}

// Zero still counts as running. A clock of 1 second passes 0.75, 0.5, 0.25 and 0, then ends on the
// fifth tick at -0.25.
engine::Routine GameView::TimerUpdate(float timer) {
  _playTime = timer;
  Refresh();
  co_await engine::WaitSeconds{kClockTick};
  while (true) {
    _playTime -= kClockTick;
    // GhostTick has side effects and is called once per tick, only in multi mode or with
    // debugRecord. When it returns true the clock ends early, without counting this tick in
    // _ghostFrame.
    if ((MetaInfo::debugRecord || _gameMode == GM_MULTI) && GhostTick()) {
      if ((_gameMode == GM_CHALLENGE || _gameMode == GM_MULTI) && _gP == GP_PLAYING) RunGameAction(GA_GAMECLEAR);
      _clockRunning = false;
      co_return;
    }
    ++_ghostFrame;
    if (_playTime >= 0) {
      Refresh();
      co_await engine::WaitSeconds{kClockTick};
      continue;
    }
    // The phase test keeps a play that has already ended from being settled again by its clock. A
    // stage timed only for debugRecord just stops.
    if ((_gameMode == GM_CHALLENGE || _gameMode == GM_MULTI) && _gP == GP_PLAYING) RunGameAction(GA_GAMECLEAR);
    _clockRunning = false;
    co_return;
  }
}

// ---- parked cars

engine::Node* GameView::SetCar(const engine::Vec3& pos, const engine::Vec3& rot, bool isPlayer) {
  std::string model;
  engine::Vec3 turn = rot;
  if (isPlayer) {
    std::int32_t index = MainManager::Instance()->GetCarIndex();
    // An index outside the car list falls back to the first model.
    if (index < 0 || index >= static_cast<std::int32_t>(MetaInfo::playerCarList.size())) index = 0;
    model = MetaInfo::playerCarList[static_cast<size_t>(index)];
  } else {
    // The bounds are inclusive, hence size() - 1, and the list must hold at least one model.
    std::uniform_int_distribution<size_t> pick(0, MetaInfo::objCarList.size() - 1);
    model = MetaInfo::objCarList[pick(Random())];
    // Half of the parked cars face the other way; a copy of the player's car keeps the exact
    // heading it was given.
    std::bernoulli_distribution flip(0.5);
    if (flip(Random())) turn += engine::Vec3(0, 180, 0);
  }
  engine::Node* objects = Category("Object");
  engine::Node* car = engine::Instantiate("Prefabs/Ingame/Object/" + model, objects);
  if (!car) {
    Debug::Log("GameView SetCar() : no car model " + model);
    return nullptr;
  }
  car->SetPosition(pos);
  car->SetEulerAngles(turn);
  return car;
}

// ---- back key

void GameView::BackKeyAction() {
  if (!CanHandleInput()) return;
  // Only a running play pauses: not during the start, a countdown or after the end.
  if (_gP != GP_PLAYING) return;
  // In multi mode the key does nothing here, so that play cannot be paused with it.
  if (_gameMode == GM_STAGE || _gameMode == GM_CHALLENGE) RunGameAction(GA_PAUSE);
}

}  // namespace game
