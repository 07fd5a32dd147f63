#pragma once
// Start-up and shutdown of the game inside a host.
namespace game {

// Registers the game's console commands and engine services. Call once, before any frame.
void Boot();
void Shutdown();

}  // namespace game
