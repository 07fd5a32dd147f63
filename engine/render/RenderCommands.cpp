// Console commands of the renderer: screenshot, fps, renderstats.
#include "engine/Console.h"
#include "engine/Json.h"
#include "engine/Startup.h"
#include "engine/platform/Screen.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"

namespace engine {

// Startup code that hands the console three handlers, which run only when their command is
// entered. Each checks its arguments first and answers a wrong call with the usage text, leaving
// the renderer untouched.
CURBSIDE_STARTUP(RenderCommands, 100) {
  Console::Register("screenshot", "screenshot <file.png>", [](const Console::Args& a) {
    // The count is tested first, so a[0] is read only when it exists.
    if (a.size() != 1 || a[0].empty()) return Console::PrintUsage("screenshot");
    if (!Renderer::Screenshot(a[0])) return Console::Print("screenshot: no picture written to " + a[0] + " (see log)");
    Console::Print("ok screenshot " + a[0] + " " + std::to_string(Screen::width()) + "x" + std::to_string(Screen::height()));
  });
  Console::Register("fps", "fps on|off", [](const Console::Args& a) {
    if (a.size() != 1 || (a[0] != "on" && a[0] != "off")) return Console::PrintUsage("fps");
    // The check above leaves only "on" and "off", so anything but "on" here means off.
    Renderer::SetFpsOverlay(a[0] == "on");
    Console::Print(std::string("fps ") + a[0]);
  });
  Console::Register("renderstats", "renderstats", [](const Console::Args& a) {
    if (!a.empty()) return Console::PrintUsage("renderstats");
    const auto& s = Renderer::lastStats();
    Json j = Json::object();
    // A renderer that is not ready does not stop the command; the flag travels with the numbers
    // instead.
    j["ready"] = Renderer::ready();
    j["cameras"] = s.cameras;
    j["drawCalls"] = s.drawCalls;
    j["shadowDrawCalls"] = s.shadowDrawCalls;
    j["instances"] = s.instances;
    j["triangles"] = s.triangles;
    j["triangleBudget"] = RenderSettings::triangleBudget;
    // Strictly greater: a count equal to the budget still reports false.
    j["overBudget"] = s.triangles > RenderSettings::triangleBudget;
    j["particles"] = s.particles;
    j["programChanges"] = s.programChanges;
    j["cpuMs"] = static_cast<float>(s.cpuMilliseconds);
    Console::Print(DumpJson(j));
  });
}

}  // namespace engine
