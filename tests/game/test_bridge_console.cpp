// The host's messages played through the game binary's console (tests/data/bridge), as a tester
// would: a fresh data folder with a German locale, each message type, then malformed ones.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Json.h"
#include "game/data/FileManager.h"
#include "game/data/MetaInfo.h"

#ifdef CURBSIDE_BINARY
namespace {

const std::string kScript = std::string(CURBSIDE_TEST_DATA) + "/bridge/host_messages.txt";

// Runs the game to its end through the shell and returns what it printed, stdout and stderr merged
// in one list. `env` is handed to the env tool as it stands, so it may hold both assignments and
// "-u NAME" options. `args` is not quoted either: callers put quotes round an --exec script,
// because its semicolons would otherwise end the shell command.
std::vector<std::string> RunGame(const std::string& env, const std::filesystem::path& data, const std::string& args) {
  // The capture lies beside the data folder, not in it: for dir_/data it is dir_/data.out, so the
  // game does not find a foreign file among its own.
  const auto out = data.parent_path() / (data.filename().string() + ".out");
  const std::string cmd = "env " + env + " SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + CURBSIDE_BINARY +
                          " --headless --data-dir " + data.string() + " " + args + " > " + out.string() + " 2>&1";
  // std::system returns a wait status, not an exit code, so it has to be unpacked. A bad exit
  // marks the test failed, but the lines are still returned for the later checks.
  const int rc = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << cmd;
  std::ifstream in(out);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::filesystem::remove(out);
  return lines;
}

// The lines after the n-th one that starts with `marker`.
size_t After(const std::vector<std::string>& lines, const std::string& marker, int n = 1) {
  // rfind from position 0 is a prefix test, and n goes down on a match alone. A marker also fits
  // longer lines: "ok frame 1" would match "ok frame 10", so the first hit has to be the wanted
  // one.
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind(marker, 0) == 0 && --n == 0) return i + 1;
  // The size is returned as an index past the end: State then reports "(end)", and out.at throws
  // instead of reading beyond the list.
  ADD_FAILURE() << "no line " << marker;
  return lines.size();
}

// Parses one printed line as a state object. A line that is missing or does not parse is recorded
// as a failure and gives an empty object, so the test can carry on to its next checks.
engine::Json State(const std::vector<std::string>& lines, size_t at) {
  auto j = at < lines.size() ? engine::ParseJson(lines[at]) : std::nullopt;
  EXPECT_TRUE(j && j->is_object()) << (at < lines.size() ? lines[at] : "(end)");
  return j ? *j : engine::Json::object();
}

class BridgeConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("curbside-bridge-console-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(BridgeConsole, EachMessageTypeActsAndMalformedOnesChangeNothing) {
  const auto data = dir_ / "data";
  // LC_ALL and LC_MESSAGES outrank LANG in the locale lookup, so both are removed. Otherwise the
  // tester's own settings could hide the German locale.
  const auto out = RunGame("-u LC_ALL -u LC_MESSAGES LANG=de_DE.UTF-8", data, "--exec-file " + kScript);

  // The desktop host's reports on a fresh folder: German from the locale, no store.
  size_t at = After(out, "ok frame 1");
  engine::Json start = State(out, at);
  EXPECT_EQ(start["language"], "DE");
  EXPECT_EQ(start["nation"], "de");
  EXPECT_EQ(start["appName"], "Curbside");
  EXPECT_EQ(start["InAppPriceList"], engine::Json(std::vector<std::string>(6, "unavailable")));
  // The expected texts come from the game's own language tables, so a reworded line needs no
  // change here. The sizes are asserted before any indexing; 12 is the highest index used on the
  // Japanese table.
  const auto german = game::FileManager::Instance()->ReadText(Consts::LANGUAGE::DE);
  const auto japanese = game::FileManager::Instance()->ReadText(Consts::LANGUAGE::JA);
  ASSERT_GT(german.size(), 11u);
  ASSERT_GT(japanese.size(), 12u);
  EXPECT_EQ(out.at(at + 1), german[7]);
  // The advertising channel hands over its listener and, with no switch server configured, sends
  // its set-up at once without a forced exit; then the host's reports.
  EXPECT_EQ(out.at(at + 2), "setListener(listener)");
  EXPECT_EQ(out.at(at + 3), R"(receiveQuenxMessage("{\"cmd\":\"2\",\"exit\":\"0\"}"))");
  EXPECT_EQ(out.at(at + 4), R"(host AdaptManager.AdaptReceiveString("0|Curbside"))");

  // Each type with a good message.
  at = After(out, "ok frame 2");
  engine::Json good = State(out, at);
  EXPECT_EQ(good["appVersion"], "2.0.1");
  EXPECT_EQ(good["language"], "JA");
  EXPECT_EQ(good["nation"], "kr");
  EXPECT_EQ(good["InAppPriceList"][5], "$49.99");
  EXPECT_EQ(good["signIn"], true);
  EXPECT_EQ(good["adsVideoReady2"], false) << "ready (7), then watched (8)";
  EXPECT_EQ(good["multiEnemyDisconnect"], true);
  EXPECT_EQ(good["multiPlaying"], false);
  // The video and purchase amounts are taken from the game's constants and follow them when they
  // change; 100 and 25 are fixed here.
  const int gold = 100 + Consts::MetaInfo::adsVideoGold + Consts::MetaInfo::InAppGoldList[1] + 25;
  EXPECT_EQ(out.at(at + 1), std::to_string(gold));
  EXPECT_EQ(out.at(at + 2), japanese[7]);
  // The rest of the output is searched without regard to order, and `has` needs a whole line to
  // match. The recv(27) line below is matched by its start, which leaves its arguments open.
  const std::vector<std::string> journal(out.begin() + static_cast<long>(at + 3), out.end());
  const auto has = [&](const std::string& line) { return std::find(journal.begin(), journal.end(), line) != journal.end(); };
  EXPECT_TRUE(has(R"(recv(21, ")" + japanese[11] + "\")")) << "the rematch toast";
  EXPECT_TRUE(has(R"(recv(21, ")" + japanese[12] + "\")")) << "the opponent left";
  EXPECT_TRUE(has("recv(30, 0, 0, 0)"));
  bool mapIndex = false;
  for (const auto& l : journal) mapIndex = mapIndex || l.rfind("recv(27, ", 0) == 0;
  EXPECT_TRUE(mapIndex);

  // Malformed: one line each, the same state and gold after.
  at = After(out, "ok frame 3");
  // Whole objects are compared, so a malformed message that touches any reported field fails here.
  EXPECT_EQ(State(out, at), good);
  EXPECT_EQ(out.at(at + 1), std::to_string(gold));
  const std::vector<std::string> dropped(out.begin() + static_cast<long>(at + 2), out.end());
  EXPECT_EQ(dropped.size(), 13u);
  for (const auto& l : dropped)
    EXPECT_TRUE(l.find("message dropped") != std::string::npos || l.find("RestoreSavedGame") != std::string::npos) << l;
}

TEST_F(BridgeConsole, ProgressComesBackFromTheCloudCopyWhenTheRecordsAreGone) {
  const auto data = dir_ / "data";
  RunGame("LANG=C", data, "--exec \"frames 1; call ClearStage 1 3; call ClearStage 2 2; quit\"");
  ASSERT_TRUE(std::filesystem::exists(data / "Host/savedGame.json"));
  // With the Json folder gone, savedGame.json is what can still supply the stars: 3 for stage 1
  // and 2 for stage 2 make the total of 5 expected below.
  std::filesystem::remove_all(data / "Json");
  const auto out = RunGame("LANG=C", data, "--exec \"frames 1; call GetTotalStar; call GetStageStar 2; hoststate\"");
  const size_t at = After(out, "ok frame 1");
  EXPECT_EQ(out.at(at), "5");
  EXPECT_EQ(out.at(at + 1), "2");
  EXPECT_EQ(State(out, at + 2)["language"], "EN") << "the C locale gives English";
}

TEST_F(BridgeConsole, TheLanguageChoiceOutlivesTheRun) {
  const auto data = dir_ / "data";
  RunGame("LANG=de_DE.UTF-8", data, "--exec \"frames 1; send SendLanguage ru; frames 1\"");
  // The locale is German again, so RU can come only from what the first run left in the data
  // folder.
  const auto out = RunGame("LANG=de_DE.UTF-8", data, "--exec \"frames 1; hoststate\"");
  EXPECT_EQ(State(out, After(out, "ok frame 1"))["language"], "RU");
}

}  // namespace
#endif
