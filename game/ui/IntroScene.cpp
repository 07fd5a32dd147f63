#include "game/ui/IntroScene.h"

#include <cmath>

#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Scene.h"
#include "game/data/MainManager.h"
#include "game/ui/MainScene.h"
#include "game/ui/SceneLoader.h"
#include "game/ui/UIManager.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(IntroScene);

void IntroScene::Awake() {
  if (_started || !node()) return;
  _started = true;
  MainManager::Instance();  // loads the saved records and applies the device settings
  UIManager::Instance()->Cleanse();
  if (!std::isfinite(_holdTime) || _holdTime < 0 || _holdTime > 10) {
    Debug::Log("IntroScene Awake(): hold time " + std::to_string(_holdTime) + " is out of range; using 1.5 s");
    _holdTime = 1.5f;
  }
  // On the intro's own node: a scene switch made meanwhile (the console's `stage`) ends the wait
  // with the intro, and the program stays where it was sent.
  engine::Routines::Start(node(), Leave());
}

engine::Routine IntroScene::Leave() {
  engine::Ref<IntroScene> self(this);
  if (_holdTime > 0) co_await engine::WaitRealSeconds{_holdTime};
  if (!self) co_return;
  SceneLoader::Instance()->SceneLoad(MainScene::GetScenePath(), 0, GM_STAGE, false);
}

bool StartIntro() { return engine::Scene::Load(IntroScene::GetScenePath()); }

}  // namespace game
