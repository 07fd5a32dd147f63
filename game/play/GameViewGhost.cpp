// The ghost side of a play: setting up the opponent's ghost, the clock's ghost tick, the window
// of this car's track sent to the opponent and the windows received from it.
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/Template.h"
#include "engine/physics/Rigidbody.h"
#include "game/bridge/AdaptManager.h"
#include "game/data/FileManager.h"
#include "game/data/MetaInfo.h"
#include "game/play/GameView.h"
#include "game/play/GhostObject.h"
#include "game/vehicle/PlayerController.h"

namespace game {

namespace {
constexpr const char* kGhostTemplate = "Prefabs/InGame/Player/Ghost";
constexpr float kClockTick = GhostObject::kFrameLength;
// The window sent to the opponent: the last few ticks, so a lost message is mended by the next.
constexpr size_t kSendWindow = 5;
// Track values travel as tenths.
constexpr float kTextScale = 10.0f;
}  // namespace

// _ghost is assigned only once a GhostObject is certain to be there. If the template does not
// load, the method returns before touching it, and the other methods here test the reference
// before using it.
void GameView::SetUpGhost() {
  engine::Node* players = engine::Scene::FindIncludingInactive("Player");
  engine::Node* node = engine::Instantiate(kGhostTemplate, players);
  if (!node) {
    Debug::Log(std::string("GameView SetChild2() : no ") + kGhostTemplate + "; the match runs without a ghost");
    return;
  }
  auto* ghost = node->GetComponent<GhostObject>();
  if (!ghost) {
    Debug::Log(std::string("GameView SetChild2() : ") + kGhostTemplate + " has no GhostObject; one is added");
    ghost = node->AddComponent<GhostObject>();
  }
  _ghost = ghost;
  if (_isRealMulti) {
    // The opponent's car is not told: every real opponent shows the first car.
    GiveGhostTrack(::Consts::RecordCar{}, 0);
  } else {
    ::Consts::RecordCar track = FileManager::Instance()->ReadRecordCar(_stageNumber);
    // Copied out first, because the call below moves the track away and the order in which its
    // arguments are evaluated is not fixed.
    const std::int32_t carIndex = track.carIndex;
    GiveGhostTrack(std::move(track), carIndex);
  }
}

// Needs both the ghost and the player's car, and returns false with nothing changed if one is
// missing. True means the track was handed over. It does not tell whether SetCar found the car's
// template.
bool GameView::GiveGhostTrack(::Consts::RecordCar track, std::int32_t carIndex) {
  GhostObject* ghost = _ghost.get();
  PlayerController* player = _player.get();
  if (!ghost || !player) return false;
  engine::Node* car = player->node();
  engine::Node* node = ghost->node();
  ghost->SetRecordCar(std::move(track));
  ghost->SetCar(carIndex);
  // This has to follow SetCar, which builds a new model and spares its "Shadow" child while
  // removing the other extras.
  if (engine::Node* model = node->GetChild(0))
    if (engine::Node* shadow = model->Find("Shadow")) engine::Node::DestroyImmediate(shadow);
  // Frame 0 is this player's own start: both cars leave from the same place.
  ghost->GetRecordCar().SetData(car->position(), car->eulerAngles(), 0);
  node->SetPosition(car->position());
  node->SetEulerAngles(car->eulerAngles());
  node->SetLocalScale(car->localScale());
  return true;
}

// Returns true once the ghost has finished or failed, and such a tick sends nothing. The player's
// sample is stored before the ghost moves, so this last tick is still in _myRecord. Without a
// ghost, _ghostStatus keeps its earlier value.
bool GameView::GhostTick() {
  if (PlayerController* p = _player.get()) {
    _myRecord.listPosition.push_back(p->node()->position());
    _myRecord.listEulerAngles.push_back(p->node()->eulerAngles());
    _myRecord.length = static_cast<std::int32_t>(_myRecord.listPosition.size());
  }
  if (GhostObject* ghost = _ghost.get()) _ghostStatus = ghost->SetAnimation(_ghostFrame, kClockTick);
  if (_ghostStatus == GhostObject::kFinished || _ghostStatus == GhostObject::kFailed) return true;
  if (_gameMode == GM_MULTI) SendGhostData();
  return false;
}

void GameView::SendGhostData() {
  if (PlayerController* p = _player.get()) {
    _mySendRecord.listPosition.push_back(p->node()->position() * kTextScale);
    _mySendRecord.listEulerAngles.push_back(p->node()->eulerAngles() * kTextScale);
  }
  _mySendRecord.carIndex = _myRecord.carIndex;
  // In this record length is the frame number of the window's first entry, not a count. Starting
  // from 0, the seventh tick leaves frames 2 to 6 in the list and length at 2, which is where
  // RecvGhostData on the other side writes them.
  if (_mySendRecord.listPosition.size() > kSendWindow) {
    _mySendRecord.listPosition.erase(_mySendRecord.listPosition.begin());
    ++_mySendRecord.length;
  }
  if (_mySendRecord.listEulerAngles.size() > kSendWindow)
    _mySendRecord.listEulerAngles.erase(_mySendRecord.listEulerAngles.begin());
  _lastGhostPayload = ::Consts::ToTrackText(_mySendRecord);
  SendGhostData(_lastGhostPayload);
}

// The text is built and kept in _lastGhostPayload in either case, but it leaves the device only
// when the opponent is real.
void GameView::SendGhostData(const std::string& str) {
  if (_isRealMulti) AdaptManager::SendGameCrossData(str);
}

void GameView::RecvGhostData(const std::string& str) {
  GhostObject* ghost = _ghost.get();
  if (!ghost) {
    Debug::Log("GameView RecvGhostData() : no ghost in this play; the payload is dropped");
    return;
  }
  ::Consts::RecordCar window;
  std::string why;
  if (!::Consts::ParseTrackText(str, window, why)) {
    Debug::Log("GameView RecvGhostData() : the payload " + why + "; the ghost's track is unchanged");
    return;
  }
  // 64 bits wide, so that adding a start frame close to the 32-bit limit cannot overflow before
  // the range test.
  const auto frames = static_cast<std::int64_t>(window.listPosition.size());
  // The end is exclusive: a window starting at 10 with 5 frames covers 10 to 14 and gives 15 here,
  // which may equal kMaxFrames but not exceed it.
  if (window.length + frames > ::Consts::RecordCar::kMaxFrames) {
    Debug::Log("GameView RecvGhostData() : the payload's frames " + std::to_string(window.length) + " to " +
               std::to_string(window.length + frames - 1) + " reach past the longest track; the ghost's track is unchanged");
    return;
  }
  // Undoes the scaling of SendGhostData. It must come before the copy, since SetAnimation uses the
  // stored values directly as world positions and angles.
  window.Divide(kTextScale);
  ::Consts::RecordCar& track = ghost->GetRecordCar();
  track.SetData(window.listPosition, window.listEulerAngles, window.length);
  // SetAnimation ends the ghost at these frames and reads -1 as not set. Each accepted window
  // overwrites both.
  track.gameClearFrame = window.gameClearFrame;
  track.gameOverFrame = window.gameOverFrame;
}

}  // namespace game
