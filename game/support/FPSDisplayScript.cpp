#include "game/support/FPSDisplayScript.h"

#include <algorithm>
#include <cstdio>

#include "engine/Console.h"
#include "engine/Startup.h"
#include "engine/Time.h"
#include "engine/platform/Screen.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"
#include "game/data/MetaInfo.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(FPSDisplayScript);

void FPSDisplayScript::Fields(engine::FieldIO& io) {
  io("deltaTime", deltaTime);
  io("style", style);
  io("rect", rect);
  io("msec", msec);
  io("fps", fps);
  io("worstFps", worstFps);
  io("text", text);
}

void FPSDisplayScript::Initialize() {
  const int w = engine::Screen::width(), h = engine::Screen::height() * 4 / 100;
  rect = engine::Vec4(0, 0, static_cast<float>(w), static_cast<float>(h));
  style.alignment = engine::TextAnchor::UpperLeft;
  style.fontSize = h;
  style.textColor = engine::Vec4(0, 1, 1, 1);
  engine::Routines::Stop(_resetRoutine);
  _resetRoutine = engine::Routines::Start(node(), ResetWorstFps());
}

engine::Routine FPSDisplayScript::ResetWorstFps() {
  // Real time: the game clock stands still on most screens, the frame rate does not.
  while (true) {
    co_await engine::WaitRealSeconds{kWorstFpsSeconds};
    worstFps = kWorstFpsStart;
  }
}

void FPSDisplayScript::Update() { deltaTime += (engine::Time::unscaledDeltaTime - deltaTime) * kSmoothing; }

void FPSDisplayScript::UpdateText() {
  msec = deltaTime * 1000.0f;
  // Before the first frame there is no rate to show, and none to count as the worst.
  fps = deltaTime > 0 ? 1.0f / deltaTime : 0.0f;
  if (deltaTime > 0) worstFps = std::min(worstFps, fps);
  char line[128];
  std::snprintf(line, sizeof line, "%.1fms (%.1f) //worst : %.1f QLevel : %d", msec, fps, worstFps,
                engine::RenderSettings::qualityLevel);
  text = line;
}

void FPSDisplayScript::OnGUI() {
  UpdateText();
  engine::Renderer::DrawDebugText(rect, text, static_cast<float>(style.fontSize), style.textColor);
}

// After the renderer's commands (100): this `fps` replaces the renderer's built-in overlay.
CURBSIDE_STARTUP(FPSDisplayScript, 110) {
  engine::Renderer::AddGUIHandler([] {
    if (!FPSDisplayScript::HasInstance()) return;
    FPSDisplayScript* overlay = FPSDisplayScript::Instance();
    if (overlay->isActiveAndEnabled()) overlay->OnGUI();
  });
  engine::Console::Register("fps", "fps on|off", [](const engine::Console::Args& a) {
    if (a.size() != 1 || (a[0] != "on" && a[0] != "off")) return engine::Console::PrintUsage("fps");
    engine::Renderer::SetFpsOverlay(false);
    if (a[0] == "on") {
      FPSDisplayScript::Instance()->SetEnabled(true);
    } else if (FPSDisplayScript::HasInstance()) {
      FPSDisplayScript* overlay = FPSDisplayScript::Instance();
      overlay->SetEnabled(false);  // gone from the very next frame drawn, before the node goes
      overlay->Destroy();
    }
    engine::Console::Print("fps " + a[0]);
  });
  if (Consts::MetaInfo::debugFrame) FPSDisplayScript::Instance();
}

}  // namespace game
