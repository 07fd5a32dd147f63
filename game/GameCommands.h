/*
 * Declares the function that adds the game's console commands.
 */
#pragma once
namespace game {
void RegisterGameCommands();
}
