// The console scripts of tests/data/scene run against the game program itself, as a tester runs
// them: a plain start (the intro, the loading cover, stage 1 with its start popup) and a pass over
// the small popups by finger and back key.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

#ifdef CURBSIDE_BINARY
// Runs the program headless on one script with a fresh save folder; its standard output by line.
std::vector<std::string> RunScript(const std::string& script) {
  const fs::path tmp = fs::temp_directory_path() / ("curbside-scene-play-" + std::to_string(::getpid()));
  fs::remove_all(tmp);
  fs::create_directories(tmp);
  const fs::path out = tmp / "out.txt";
  const std::string cmd = std::string("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ") + CURBSIDE_BINARY +
                          " --headless --data-dir " + (tmp / "data").string() + " --exec-file " +
                          (std::string(CURBSIDE_TEST_DATA) + "/scene/" + script) + " > " + out.string() + " 2>/dev/null";
  const int rc = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << cmd;
  std::ifstream in(out);
  std::vector<std::string> lines;
  // A first start reports the save files it did not find yet; that is not the script's output.
  for (std::string l; std::getline(in, l);)
    if (l != "The file could not be read:" && l.rfind("Could not find file", 0) != 0) lines.push_back(l);
  fs::remove_all(tmp);
  return lines;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  for (const auto& l : lines)
    if (l == line) return true;
  return false;
}

TEST(ScenePlayTest, APlainStartGoesFromTheIntroToTheLobby) {
  const auto out = RunScript("plainstart.txt");
  ASSERT_GE(out.size(), 15u);
  const std::vector<std::string> flow{
      "Scene/Intro", "[]", "ok frame 89", "Scene/Intro", "[]",              // the intro picture, 1.5 s
      "ok frame 90", "Scene/Intro", "[\"LoadingPopup\"]", "0.0",            // the cover, the clock stopped
      "ok frame 91", "Scene/Main", "ok frame 151", "[\"MainView\"]", "1.0",  // the lobby, the clock running
  };
  for (size_t i = 0; i < flow.size(); ++i) EXPECT_EQ(out[i], flow[i]) << "line " << i;
}

TEST(ScenePlayTest, ThePopupsAnswerFingersAndTheBackKey) {
  const auto out = RunScript("popups.txt");
  const std::vector<std::string> expected{
      "[\"MessagePopup\"]",
      "{\"tap\":\"UIRoot/MessagePopup/imgPopup/btnNo\",\"position\":[490.0,240.0],\"hit\":\"UIRoot/MessagePopup/imgPopup/btnNo\"}",
      "[]",
      "tap: refused MessagePopup/imgPopup/btnYes: it is hidden (UIRoot/MessagePopup/imgPopup/btnYes is switched off)",
      "false",  // the music switch, pressed off
      "{\"tap\":\"UIRoot/GameOptionPopup/btnBg\",\"position\":[640.0,360.0],\"hit\":\"UIRoot/GameOptionPopup/btnBg\"}",
      "open: no ran",
      "open: ok ran",
  };
  for (const auto& line : expected) EXPECT_TRUE(Has(out, line)) << line;
  EXPECT_FALSE(Has(out, "open: yes ran"));
  // Every popup is closed at the end: the last view list is empty.
  std::string last;
  for (const auto& l : out)
    if (!l.empty() && l[0] == '[') last = l;
  EXPECT_EQ(last, "[]");
}
#endif

}  // namespace
