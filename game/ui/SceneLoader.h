#pragma once
// Switches scenes behind the loading popup: stops the game clock while the new scene comes in
// and, for the game scene, starts the stage builder on the loader's own node, which outlives
// the switch.
#include <cstdint>
#include <string>

#include "engine/Routine.h"
#include "game/data/GameTypes.h"
#include "game/ui/MonoSingleton.h"
#include "game/ui/Options.h"

namespace game {

class SceneLoader : public MonoSingleton<SceneLoader> {
  CURBSIDE_COMPONENT(SceneLoader)
 public:
  // Returns at once; the switch runs as a routine on the loader's node. `sceneNumber`, `gm` and
  // `option` matter only for the game scene. `delay`: an interstitial is due, so the switch first
  // waits MetaInfo.adsFullSceneChangeDelayTime of real time.
  void SceneLoad(const std::string& path, std::int32_t sceneNumber, GameMode gm, bool delay,
                 const Options& option = Options());

  // Switches started and not yet done (console and tests).
  int runningSwitches() const { return _running; }

 private:
  engine::Routine LoadRoutine(std::string path, std::int32_t sceneIndex, GameMode gm, bool delay, Options option);
  int _running = 0;
};

}  // namespace game
