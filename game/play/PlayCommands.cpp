// The `play` and `ghost` console commands: one JSON line with the state of the running play, and
// of its ghost.
#include <cmath>

#include "engine/Console.h"
#include "engine/Json.h"
#include "engine/Startup.h"
#include "game/data/FileManager.h"
#include "game/data/MainManager.h"
#include "game/play/GameView.h"
#include "game/play/GhostObject.h"
#include "game/vehicle/CameraControlButton.h"

namespace game {

namespace {
// Clock values to the 1/100 s the play works in, without float noise in the printout.
double Seconds(float v) { return std::round(static_cast<double>(v) * 100.0) / 100.0; }
}  // namespace

std::string GameView::PlayStateJson() const {
  const CameraControlButton* cam = _btnCameraCon.get();
  engine::Json j = engine::Json::object();
  j["phase"] = ToString(_gP);
  j["mode"] = ToString(_gameMode);
  j["stage"] = _stageNumber;
  j["lives"] = GetLives();
  j["crashCount"] = _crashCount;
  j["missionsRemaining"] = _remainMissionCount;
  j["missionsAtStart"] = _remainMissionCountMax;
  j["missionsCleared"] = _missionClearCount;
  j["continueCount"] = _continueCount;
  j["playTime"] = Seconds(_playTime);
  j["itemTime"] = Seconds(_itemTime);
  j["starTaken"] = _isGetStar;
  j["tutorial"] = _isTutorial;
  j["cameraType"] = cam ? cam->GetCameraType() : MainManager::Instance()->GetHardWareInfo().cameraType;
  j["onParkingArea"] = _isOnParkingArea;
  j["ghostFrame"] = _ghostFrame;
  j["ghostStatus"] = _ghostStatus;
  if (!_startError.empty()) j["startError"] = _startError;
  return engine::DumpJson(j);
}

namespace {
void Play(const engine::Console::Args& a) {
  // `play seed <n>`: the next plays draw their parked cars from this seed (repeatable challenges).
  int seed = 0;
  if (a.size() == 2 && a[0] == "seed" && engine::Console::ParseInt(a[1], seed) && seed >= 0) {
    GameView::Random().seed(static_cast<std::uint32_t>(seed));
    return engine::Console::Print(engine::DumpJson(engine::Json{{"seed", seed}}));
  }
  if (!a.empty()) return engine::Console::PrintUsage("play");
  const GameView* view = GameView::Find();
  if (!view) return engine::Console::Print("play: no play running (start one with `stage`)");
  engine::Console::Print(view->PlayStateJson());
}

engine::Json Rounded(const engine::Vec3& v) {
  auto r = [](float x) { return std::round(static_cast<double>(x) * 100.0) / 100.0; };
  return engine::Json::array({r(v.x), r(v.y), r(v.z)});
}

void Ghost(const engine::Console::Args& a) {
  GameView* view = GameView::Find();
  GhostObject* ghost = view ? view->_ghost.get() : nullptr;
  if (!ghost) return engine::Console::Print("ghost: no ghost in this play (a multi match has one)");
  // `ghost track <k>`: the shipped track k of this map instead of the drawn one, before the start.
  int k = 0;
  if (a.size() == 2 && a[0] == "track" && engine::Console::ParseInt(a[1], k)) {
    if (view->_gP == GP_PLAYING || view->_gP == GP_GAMEEND)
      return engine::Console::Print("ghost track: only before the play starts");
    ::Consts::RecordCar track = FileManager::Instance()->ReadRecordCar(view->_stageNumber, k);
    const std::int32_t car = track.carIndex;
    view->GiveGhostTrack(std::move(track), car);
  } else if (!a.empty()) {
    return engine::Console::PrintUsage("ghost");
  }
  const ::Consts::RecordCar& t = ghost->GetRecordCar();
  engine::Json j = engine::Json::object();
  j["carIndex"] = ghost->_carIndex;
  j["car"] = ghost->_carObject.get() ? ghost->_carObject.get()->name() : "";
  j["frames"] = t.listPosition.size();
  j["gameClearFrame"] = t.gameClearFrame;
  j["gameOverFrame"] = t.gameOverFrame;
  j["status"] = view->_ghostStatus;
  j["position"] = Rounded(ghost->node()->position());
  j["eulerAngles"] = Rounded(ghost->node()->eulerAngles());
  j["moveDistance"] = std::round(static_cast<double>(ghost->_moveDistance) * 100.0) / 100.0;
  engine::Console::Print(engine::DumpJson(j));
}
}  // namespace

}  // namespace game

CURBSIDE_STARTUP(PlayCommands, 100) {
  engine::Console::Register("play", "play [seed <n>]", game::Play);
  engine::Console::Register("ghost", "ghost [track <k>]", game::Ghost);
}
