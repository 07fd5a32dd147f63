#pragma once
// The intro scene's start script, the first thing the program runs: it brings up the managers
// with the saved records, clears the view stack and, once the intro picture has been seen, asks
// the scene loader for the lobby.
#include "engine/Component.h"
#include "engine/Routine.h"

namespace game {

class IntroScene : public engine::Component {
  CURBSIDE_COMPONENT(IntroScene)
 public:
  static const char* GetScenePath() { return "Scene/Intro"; }
  // Real seconds the intro picture stays before the switch (0: at once).
  float _holdTime = 1.5f;

  void Fields(engine::FieldIO& io) override { io("_holdTime", _holdTime); }
  void Awake() override;

 private:
  engine::Routine Leave();
  bool _started = false;
};

// Loads the intro scene, as the program does at start. False when its template is missing.
bool StartIntro();

}  // namespace game
