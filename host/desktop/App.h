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
  // --size WxH: the window's size, or headless the offscreen picture's; 0 keeps the default.
  int width = 0;
  int height = 0;
};

// "WxH" in pixels, each side within the window's limits; false with a message in `error`.
bool ParseSize(const std::string& text, int& width, int& height, std::string& error);

// Parses argv; false (with a message in `error`) on an unknown or incomplete option.
bool ParseAppOptions(int argc, char** argv, AppOptions& out, std::string& error);
int RunApp(int argc, char** argv);

}  // namespace curbside::desktop
