#pragma once
// The desktop application: command line, start-up of the game, and the console loop.
#include <string>

namespace curbside::desktop {

struct AppOptions {
  bool headless = false;
  bool showHelp = false;
  std::string dataDir;
  bool dataDirGiven = false;  // even as "": an empty folder name is refused, never the default
  std::string assetsOverlay;
  std::string assetsDir;
  std::string exec;
  std::string execFile;
};

// Parses argv; false (with a message in `error`) on an unknown or incomplete option.
bool ParseAppOptions(int argc, char** argv, AppOptions& out, std::string& error);
int RunApp(int argc, char** argv);

}  // namespace curbside::desktop
