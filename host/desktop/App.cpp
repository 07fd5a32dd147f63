#include "host/desktop/App.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "engine/Console.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Storage.h"
#include "engine/platform/Screen.h"
#include "engine/platform/Window.h"
#include "game/Game.h"
#include "game/ui/IntroScene.h"
#include "host/desktop/DesktopHost.h"

namespace curbside::desktop {

namespace {
const char* kUsage =
    "usage: curbside [--headless] [--data-dir DIR] [--assets-overlay DIR] [--assets DIR]\n"
    "                [--exec \"cmd; cmd; ...\"] [--exec-file FILE] [--size WxH]\n";


// Console lines typed while the window runs: stdin is polled, never waited on.
class StdinLines {
 public:
  explicit StdinLines(bool enabled) : open_(enabled) {}
  void Poll() {
    while (open_) {
      pollfd p{STDIN_FILENO, POLLIN, 0};
      if (::poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP))) return;
      char buf[4096];
      const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
      if (n <= 0) {
        open_ = false;
        return;
      }
      pending_.append(buf, static_cast<size_t>(n));
      for (size_t nl; (nl = pending_.find('\n')) != std::string::npos;) {
        const std::string line = pending_.substr(0, nl);
        pending_.erase(0, nl + 1);
        engine::Console::ExecuteScript(line);
        if (engine::Console::quitRequested()) return;
      }
    }
  }

 private:
  bool open_;
  std::string pending_;
};

// The real-time loop of the window: events, one frame of the measured length, present.
void RunWindowLoop(bool readStdin) {
  using Clock = std::chrono::steady_clock;
  StdinLines input(readStdin);
  auto last = Clock::now();
  while (!engine::Console::quitRequested()) {
    engine::Window::PollEvents();
    input.Poll();
    if (engine::Console::quitRequested()) break;
    const auto now = Clock::now();
    const float dt = std::chrono::duration<float>(now - last).count();
    last = now;
    engine::Engine::Frame(dt);
    engine::Window::Present();
    // Without vsync (or where the driver ignores it) the loop still keeps to the target rate.
    if (const int rate = engine::Screen::targetFrameRate; rate > 0) {
      const auto next = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
      if (Clock::now() < next) std::this_thread::sleep_until(next);
    }
  }
}
}

bool ParseSize(const std::string& text, int& width, int& height, std::string& error) {
  // The smallest window the game lays out in, the largest picture a GL driver is sure to give.
  constexpr int kMinW = 320, kMinH = 180, kMax = 8192;
  const size_t x = text.find_first_of("xX");
  int w = 0, h = 0;
  const auto whole = [](const std::string& s, int& out) {
    if (s.empty() || s.size() > 5 || s.find_first_not_of("0123456789") != std::string::npos) return false;
    out = std::stoi(s);
    return true;
  };
  if (x == std::string::npos || !whole(text.substr(0, x), w) || !whole(text.substr(x + 1), h)) {
    error = "--size " + text + ": expected WIDTHxHEIGHT in pixels, e.g. 1280x720";
    return false;
  }
  if (w < kMinW || h < kMinH || w > kMax || h > kMax) {
    error = "--size " + text + ": the width must be " + std::to_string(kMinW) + " to " + std::to_string(kMax) +
            " and the height " + std::to_string(kMinH) + " to " + std::to_string(kMax) + " pixels";
    return false;
  }
  width = w;
  height = h;
  return true;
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
    } else if (a == "--size") {
      std::string size;
      if (!value(size) || !ParseSize(size, out.width, out.height, error)) return false;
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

  if (opt.width > 0) engine::Screen::SetSize(opt.width, opt.height);
  if (!opt.headless) {
    std::string why;
    engine::WindowOptions window;
    if (opt.width > 0) {
      // Asked for: the size of the last run does not override it.
      window.width = opt.width;
      window.height = opt.height;
      window.restoreSaved = false;
    }
    if (!engine::Window::Open(window, &why)) {
      std::fprintf(stderr,
                   "curbside: cannot open a window (%s).\n"
                   "Run it with --headless to use the console without a display.\n",
                   why.c_str());
      return 1;
    }
  }
  engine::Engine::headless = opt.headless;
  engine::RegisterEngineCommands();
  game::Boot();
  // Every start, with or without commands, begins in the intro scene, which goes on by itself.
  if (!game::StartIntro()) Debug::Log("App: no intro scene; the console starts with an empty scene");
  // The host speaks first: its start-up reports arrive at the first frame.
  DesktopHost::Instance().Start();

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
  if (!opt.headless) {
    // Commands given on the command line ran first; the window then runs until closed or `quit`.
    if (!engine::Console::quitRequested()) RunWindowLoop(opt.exec.empty() && opt.execFile.empty());
  } else if (opt.exec.empty() && opt.execFile.empty()) {
    // Interactive console on stdin until quit or end of input.
    std::string line;
    std::fputs("curbside console: type help\n", stdout);
    while (!engine::Console::quitRequested() && std::getline(std::cin, line)) engine::Console::ExecuteScript(line);
  }
  game::Shutdown();
  engine::Window::Close();
  return 0;
}

}  // namespace curbside::desktop
