#pragma once
// The owner of the player's progress. (Interim: answers from a fresh progress record until the
// save records land.)
#include <cstdint>
#include <vector>

#include "game/ui/MonoSingleton.h"

namespace game {

class MainManager : public MonoSingleton<MainManager> {
  CURBSIDE_COMPONENT(MainManager)
 public:
  void Initialize() override;
  // True while coin `coinIndex` of stage `stageNumber` has not been collected.
  bool GetStageCoinIsRemain(std::int32_t stageNumber, std::int32_t coinIndex) const;

 private:
  std::vector<std::int32_t> stageCoinBits_;
};

}  // namespace game
