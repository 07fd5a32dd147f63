#include "host/desktop/App.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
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

namespace curbside::desktop {

namespace {
const char* kUsage =
    "usage: curbside [--headless] [--data-dir DIR] [--assets-overlay DIR] [--assets DIR]\n"
    "                [--exec \"cmd; cmd; ...\"] [--exec-file FILE]\n";

// What a window without commands starts with.
constexpr const char* kFirstPlay = "stage stage 1; drive";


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
      out.dataDirGiven = true;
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
  // The save folder is checked before anything reads or writes it: a bad --data-dir must never
  // fall back to the player's real saves.
  std::filesystem::path dataDir = opt.dataDirGiven ? std::filesystem::path(opt.dataDir) : engine::Storage::DefaultRoot();
  if (opt.dataDirGiven && !opt.dataDir.empty() && dataDir.is_relative()) {
    std::error_code ec;
    dataDir = std::filesystem::absolute(dataDir, ec);
    if (ec) dataDir = opt.dataDir;
  }
  std::string why;
  if (opt.dataDirGiven && opt.dataDir.empty()) {
    std::fputs("curbside: no data folder: --data-dir was given an empty path\n", stderr);
    return 2;
  }
  if (!engine::Storage::PrepareRoot(dataDir, why)) {
    std::fprintf(stderr, "curbside: %s%s\n", why.c_str(), opt.dataDirGiven ? " (--data-dir)" : "");
    return 2;
  }
  engine::Storage::SetRoot(dataDir);

  if (!opt.headless) {
    if (!engine::Window::Open(engine::WindowOptions{}, &why)) {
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
  if (!opt.headless && opt.exec.empty() && opt.execFile.empty()) {
    // No lobby yet: a plain start opens the first stage with the driving controls in hand.
    engine::Console::ExecuteScript(kFirstPlay);
  }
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
