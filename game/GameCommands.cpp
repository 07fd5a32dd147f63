#include "game/GameCommands.h"

namespace game {
void RegisterGameCommands() {}
}  // namespace game
