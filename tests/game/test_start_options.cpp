// The desktop program's --size option: the window's (or the offscreen picture's) size.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "host/desktop/App.h"

namespace {

using curbside::desktop::AppOptions;
using curbside::desktop::ParseAppOptions;

// Checks how the desktop program takes --size, first by calling ParseAppOptions in this process
// and then, where CURBSIDE_BINARY is defined, by running the built program through the shell. The
// table test compares the return value, the stored width and height and the exact error text. The
// second test reads exit codes and printed text back from a temporary folder. Its three runs share
// that folder, and each run overwrites the captured output of the one before.
bool Parse(std::vector<std::string> args, AppOptions& out, std::string& error) {
  args.insert(args.begin(), "curbside");
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so they are taken after the program name is
  // inserted, which moves the strings. Nothing may be added to args from here on.
  for (auto& a : args) argv.push_back(a.data());
  return ParseAppOptions(static_cast<int>(argv.size()), argv.data(), out, error);
}

TEST(StartOptions, SizeIsWidthByHeightWithinTheWindowLimits) {
  struct Case {
    const char* text;
    int width, height;  // 0: refused
    const char* error;
  } cases[] = {
      {"1280x720", 1280, 720, ""},
      {"720x720", 720, 720, ""},
      {"2560X1080", 2560, 1080, ""},
      {"320x180", 320, 180, ""},
      {"8192x8192", 8192, 8192, ""},
      {"319x720", 0, 0, "--size 319x720: the width must be 320 to 8192 and the height 180 to 8192 pixels"},
      {"1280x179", 0, 0, "--size 1280x179: the width must be 320 to 8192 and the height 180 to 8192 pixels"},
      {"8193x720", 0, 0, "--size 8193x720: the width must be 320 to 8192 and the height 180 to 8192 pixels"},
      {"99999999999x720", 0, 0, "--size 99999999999x720: expected WIDTHxHEIGHT in pixels, e.g. 1280x720"},
      {"1280", 0, 0, "--size 1280: expected WIDTHxHEIGHT in pixels, e.g. 1280x720"},
      {"1280x", 0, 0, "--size 1280x: expected WIDTHxHEIGHT in pixels, e.g. 1280x720"},
      {"-1280x720", 0, 0, "--size -1280x720: expected WIDTHxHEIGHT in pixels, e.g. 1280x720"},
      {"1280x720x2", 0, 0, "--size 1280x720x2: expected WIDTHxHEIGHT in pixels, e.g. 1280x720"},
      {"12.5x720", 0, 0, "--size 12.5x720: expected WIDTHxHEIGHT in pixels, e.g. 1280x720"},
      {" 1280x720", 0, 0, "--size  1280x720: expected WIDTHxHEIGHT in pixels, e.g. 1280x720"},
  };
  for (const Case& c : cases) {
    // Fresh options for each case, so a refused size must leave both fields at 0: with 319x720 the
    // height alone is within limits, yet it must not be stored.
    AppOptions opt;
    std::string error;
    const bool ok = Parse({"--headless", "--size", c.text}, opt, error);
    EXPECT_EQ(ok, c.width > 0) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_EQ(opt.width, c.width) << c.text;
    EXPECT_EQ(opt.height, c.height) << c.text;
  }
  AppOptions opt;
  std::string error;
  EXPECT_FALSE(Parse({"--size"}, opt, error));
  EXPECT_EQ(error, "--size needs a value");
  // opt is the one the failed parse above was given, so the width of 0 below covers both calls.
  EXPECT_TRUE(Parse({"--headless"}, opt, error));
  EXPECT_EQ(opt.width, 0) << "no --size keeps the default size";
}

#ifdef CURBSIDE_BINARY
// The program with --size: the picture it draws has that size, in a window (on the offscreen
// video driver) and headless, and the one-off size is not saved as the player's window size.
TEST(StartOptions, SizeReachesTheWindowAndScreenshotAndIsNotSaved) {
  namespace fs = std::filesystem;
  // The process id keeps test processes that run at the same time apart; remove_all clears what an
  // earlier process with the same id may have left.
  const fs::path tmp = fs::temp_directory_path() / ("curbside-size-" + std::to_string(::getpid()));
  fs::remove_all(tmp);
  fs::create_directories(tmp / "data");
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // before the program starts.
  std::ofstream(tmp / "data" / "window.json") << R"({"width":800,"height":600,"fullscreen":false})";
  auto run = [&](const std::string& args) {
    const std::string cmd = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + std::string(CURBSIDE_BINARY) +
                            " --data-dir " + (tmp / "data").string() + " " + args + " > " + (tmp / "out").string() +
                            " 2>&1";
    const int rc = std::system(cmd.c_str());
    std::ifstream in(tmp / "out");
    std::stringstream ss;
    ss << in.rdbuf();
    // std::system returns a wait status, not the exit code. A program ended by a signal gives -1,
    // which matches none of the expected codes.
    return std::make_pair(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, ss.str());
  };
  const std::string shot = (tmp / "shot.png").string();
  // The escaped quotes keep the semicolons inside the --exec value; without them the shell would
  // end the command at the first one.
  auto [rc, out] = run("--size 1024x768 --exec \"frames 1; screenshot " + shot + "; quit\"");
  EXPECT_EQ(rc, 0) << out;
  EXPECT_NE(out.find("ok screenshot " + shot + " 1024x768"), std::string::npos) << out;
  std::ifstream saved(tmp / "data" / "window.json");
  std::stringstream kept;
  kept << saved.rdbuf();
  // Compared as text, so a rewrite of the same values in another layout fails as well.
  EXPECT_EQ(kept.str(), R"({"width":800,"height":600,"fullscreen":false})") << "the player's own size stays";

  std::tie(rc, out) = run("--headless --size 720x720 --exec \"screenshot " + shot + "\"");
  EXPECT_EQ(rc, 0) << out;
  EXPECT_NE(out.find("ok screenshot " + shot + " 720x720"), std::string::npos) << out;

  // A refused size ends the program with code 2, and the parser's message reaches the output.
  std::tie(rc, out) = run("--headless --size 720 --exec quit");
  EXPECT_EQ(rc, 2);
  EXPECT_NE(out.find("--size 720: expected WIDTHxHEIGHT in pixels, e.g. 1280x720"), std::string::npos) << out;
  fs::remove_all(tmp);
}
#endif

}  // namespace
