#include "game/Game.h"

#include "game/GameCommands.h"

namespace game {

void Boot() { RegisterGameCommands(); }

void Shutdown() {}

}  // namespace game
