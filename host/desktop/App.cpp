#include "host/desktop/App.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "engine/Console.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Storage.h"
#include "game/Game.h"

namespace curbside::desktop {

namespace {
const char* kUsage =
    "usage: curbside [--headless] [--data-dir DIR] [--assets-overlay DIR] [--assets DIR]\n"
    "                [--exec \"cmd; cmd; ...\"] [--exec-file FILE]\n";
}

bool ParseAppOptions(int argc, char** argv, AppOptions& out, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::string& dst) {
      if (i + 1 >= argc) {
        error = a + " needs a value";
        return false;
      }
      dst = argv[++i];
      return true;
    };
    if (a == "--headless") {
      out.headless = true;
    } else if (a == "--help" || a == "-h") {
      out.showHelp = true;
    } else if (a == "--data-dir") {
      if (!value(out.dataDir)) return false;
    } else if (a == "--assets-overlay") {
      if (!value(out.assetsOverlay)) return false;
    } else if (a == "--assets") {
      if (!value(out.assetsDir)) return false;
    } else if (a == "--exec") {
      if (!value(out.exec)) return false;
    } else if (a == "--exec-file") {
      if (!value(out.execFile)) return false;
    } else {
      error = "unknown option " + a;
      return false;
    }
  }
  return true;
}

int RunApp(int argc, char** argv) {
  AppOptions opt;
  std::string error;
  if (!ParseAppOptions(argc, argv, opt, error)) {
    std::fprintf(stderr, "%s\n%s", error.c_str(), kUsage);
    return 2;
  }
  if (opt.showHelp) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (!opt.assetsDir.empty()) engine::Resources::SetAssetsRoot(opt.assetsDir);
  if (!opt.assetsOverlay.empty()) engine::Resources::SetOverlay(opt.assetsOverlay);
  if (!opt.dataDir.empty()) engine::Storage::SetRoot(opt.dataDir);

  engine::Engine::headless = true;
  engine::RegisterEngineCommands();
  game::Boot();

  if (!opt.execFile.empty()) {
    std::ifstream in(opt.execFile);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", opt.execFile.c_str());
      return 2;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    engine::Console::ExecuteScript(ss.str());
  }
  if (!opt.exec.empty() && !engine::Console::quitRequested()) engine::Console::ExecuteScript(opt.exec);
  if (opt.exec.empty() && opt.execFile.empty()) {
    // Interactive console on stdin until quit or end of input.
    std::string line;
    std::fputs("curbside console: type help\n", stdout);
    while (!engine::Console::quitRequested() && std::getline(std::cin, line)) engine::Console::ExecuteScript(line);
  }
  game::Shutdown();
  return 0;
}

}  // namespace curbside::desktop
