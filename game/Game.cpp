/*
 * Registers the console commands, then runs the start-up blocks held by the engine.
 */
#include "game/Game.h"

#include "engine/Startup.h"
#include "game/GameCommands.h"

namespace game {

void Boot() {
  RegisterGameCommands();
  engine::Startup::RunAll();
}

void Shutdown() {}

}  // namespace game
