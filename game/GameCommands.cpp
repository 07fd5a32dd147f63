/*
 * Adds two console commands: one starts a numbered stage in a chosen mode, the other prints the
 * scene under GameRoot as a map document and then has a controller rebuild its objects. The work
 * happens inside the callbacks, when a command is typed, and both answer through the console.
 */
#include "game/GameCommands.h"

#include "engine/Console.h"
#include "engine/Scene.h"
#include "game/play/GameController.h"
#include "game/play/GameScene.h"

namespace game {

void RegisterGameCommands() {
  engine::Console::Register("stage", "stage <stage|challenge|multi> <number>", [](const engine::Console::Args& a) {
    int number = 0;
    GameMode mode = GM_STAGE;
    if (a.size() != 2 || !engine::Console::ParseInt(a[1], number)) return engine::Console::PrintUsage("stage");
    if (a[0] == "stage") mode = GM_STAGE;
    else if (a[0] == "challenge") mode = GM_CHALLENGE;
    else if (a[0] == "multi") mode = GM_MULTI;
    else return engine::Console::PrintUsage("stage");
    std::string why;
    // A refusal returns here with its reason, so the ok line is printed only after StartStage has
    // succeeded.
    if (!StartStage(mode, number, Options(), &why)) return engine::Console::Print("stage: " + why + "; nothing changed");
    engine::Console::Print("ok " + a[0] + " " + std::to_string(number));
  });
  engine::Console::Register("harness", "harness", [](const engine::Console::Args& a) {
    if (!a.empty()) return engine::Console::PrintUsage("harness");
    engine::Node* root = engine::Scene::Find("GameRoot");
    if (!root) return engine::Console::Print("no GameRoot");
    // What the editing harness writes, then its rebuild from that document.
    engine::Console::Print(WriteMapDocument(GameController::CaptureDocument(root)));
    GameController harness;
    harness.RefreshObject();
  });
}

}  // namespace game
