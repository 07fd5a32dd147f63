#include "game/ui/SceneLoader.h"

#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "game/data/MetaInfo.h"
#include "game/play/GameScene.h"
#include "game/support/AudioManager.h"
#include "game/ui/LoadingPopup.h"
#include "game/ui/UIManager.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(SceneLoader);

namespace {
// Counts a switch as running for as long as its routine lives, however it ends.
struct RunningSwitch {
  engine::Ref<SceneLoader> loader;
  int* count;
  RunningSwitch(SceneLoader* l, int* c) : loader(l), count(c) { ++*count; }
  ~RunningSwitch() {
    if (loader) --*count;
  }
};
}  // namespace

void SceneLoader::SceneLoad(const std::string& path, std::int32_t sceneNumber, GameMode gm, bool delay,
                            const Options& option) {
  AudioManager::Instance()->StopSFXAll();
  if (!node()) return;
  engine::Routines::Start(node(), LoadRoutine(path, sceneNumber, gm, delay, option));
}

engine::Routine SceneLoader::LoadRoutine(std::string path, std::int32_t sceneIndex, GameMode gm, bool delay,
                                         Options option) {
  engine::Ref<SceneLoader> self(this);
  RunningSwitch running(this, &_running);
  // Real time: the game clock may already stand still when an interstitial is due.
  if (delay) co_await engine::WaitRealSeconds{Consts::MetaInfo::adsFullSceneChangeDelayTime};
  if (!self) co_return;

  if (!engine::Resources::Exists(path)) {
    Debug::Log("SceneLoader SceneLoad(): scene cannot be found: " + path + "; staying in " +
               (engine::Scene::currentPath().empty() ? std::string("(none)") : engine::Scene::currentPath()));
    co_return;
  }

  UIManager::Instance()->Show(LoadingPopup::GetViewName(), Options());
  engine::Time::timeScale = 0;
  // One frame with the cover up before the old scene goes. Our scenes come in whole in one step,
  // so there is no partly loaded scene to hold back behind an activation gate.
  co_await engine::NextFrame{};
  if (!self) co_return;
  const bool loaded = engine::Scene::Load(path);
  engine::Time::timeScale = 1;
  if (!loaded) {
    Debug::Log("SceneLoader SceneLoad(): scene cannot be loaded: " + path);
    co_return;
  }
  if (path == GameScene::GetScenePath()) StartSetStage(node(), gm, sceneIndex, option);
}

}  // namespace game
