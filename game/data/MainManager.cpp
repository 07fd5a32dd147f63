#include "game/data/MainManager.h"

#include "game/data/MetaInfo.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(MainManager);

void MainManager::Initialize() { stageCoinBits_.assign(static_cast<size_t>(Consts::MetaInfo::stageCount), 0); }

bool MainManager::GetStageCoinIsRemain(std::int32_t stageNumber, std::int32_t coinIndex) const {
  if (stageNumber < 1 || coinIndex < 0 || coinIndex >= 32) return true;
  const auto i = static_cast<size_t>(stageNumber - 1);
  if (i >= stageCoinBits_.size()) return true;
  return ((stageCoinBits_[i] >> coinIndex) & 1) == 0;
}

}  // namespace game
