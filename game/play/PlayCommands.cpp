// The `play` console command: one JSON line with the state of the running play.
#include <cmath>

#include "engine/Console.h"
#include "engine/Json.h"
#include "engine/Startup.h"
#include "game/data/MainManager.h"
#include "game/play/GameView.h"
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
}  // namespace

}  // namespace game

CURBSIDE_STARTUP(PlayCommands, 100) { engine::Console::Register("play", "play [seed <n>]", game::Play); }
