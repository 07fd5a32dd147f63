// The console scripts of tests/data/lobby run against the game program itself, through the
// player's inputs only (taps, fingers, keys, gamepad buttons): the first start in German, a stage
// won from the lobby and the progress after a restart, the stage list dragged past its end, the
// garage, the shop, a versus match against a made-up opponent, and the whole first path by
// keyboard and by gamepad.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/Json.h"

namespace {

namespace fs = std::filesystem;
using engine::Json;

#ifdef CURBSIDE_BINARY
// Drives the real program from outside: a test may seed a progress record, Run starts the binary
// on a console script, and the assertions read what it printed through With, Node, Field and
// Strings. Nothing is shared in memory with the game, so a value can be checked here once a script
// prints it.
class LobbyPlayTest : public ::testing::Test {
 protected:
  // The process id keeps test processes that run side by side out of one another's folder. Tests
  // inside one process get the same path, so SetUp has to wipe it.
  fs::path tmp = fs::temp_directory_path() / ("curbside-lobby-play-" + std::to_string(::getpid()));
  void SetUp() override {
    // A run that died before TearDown can leave a folder under a reused process id; its old record
    // would turn a first start into a continued game.
    fs::remove_all(tmp);
    // Seed opens its file with an ofstream, which creates no folders, so data/Json must exist
    // beforehand.
    fs::create_directories(tmp / "data" / "Json");
  }
  void TearDown() override { fs::remove_all(tmp); }

  // A progress record in the data folder: this much gold, this car and these stars.
  void Seed(int gold, int carIndex = 0, const std::string& starList = "[]") {
    // Call this before Run, as the program reads the record from its data folder. The temporary
    // stream closes at the end of the statement, so the file is complete by then. starList is
    // pasted in as raw text and must be a valid JSON array; the items start at 3, the count the
    // shop test builds on.
    std::ofstream(tmp / "data" / "Json" / "userInfo.json")
        << R"({"saveCount":1,"gold":)" << gold
        << R"(,"itemList":[3],"score":[0,0],"everydayEventIndex":0,"rewardScore":0,"reviewCount":0,)"
        << R"("lastAccessTimeReward":0,"carIndex":)" << carIndex
        << R"(,"carList":[true,false,false,false,false,false,false,)"
        << R"(false,false,false,false,false,false,false,false,false],"stageGoldList":[],"starList":)" << starList
        << "}";
  }

  // Runs the program headless on one script; its standard output by line.
  std::vector<std::string> Run(const std::string& script, const std::string& env = "LANG=C") {
    // A second Run in the same test overwrites this file but keeps the data folder, so it acts as
    // a restart with the progress saved so far. Lines returned earlier are copies and stay valid.
    const fs::path out = tmp / "out.txt";
    // LC_ALL and LC_MESSAGES outrank LANG, so both are removed to let the LANG in `env` decide.
    // The shell splits `env` at spaces, which lets a test pass several assignments, such as LANG
    // and USER together. Standard error is dropped and never reaches the parsed lines.
    const std::string cmd = "cd " + tmp.string() + " && env -u LC_ALL -u LC_MESSAGES " + env +
                            " SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + CURBSIDE_BINARY +
                            " --headless --data-dir " + (tmp / "data").string() + " --exec-file " +
                            (std::string(CURBSIDE_TEST_DATA) + "/lobby/" + script) + " > " + out.string() +
                            " 2>/dev/null";
    fs::create_directories(tmp / "build");
    const int rc = std::system(cmd.c_str());
    // std::system returns a wait status, not an exit code, hence the two macros. This has to be
    // EXPECT, since ASSERT cannot be used in a function that returns a value; after a failure the
    // lines printed so far are still handed back.
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << cmd;
    std::ifstream in(out);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
};

// Every JSON object line holding `key`, parsed.
std::vector<Json> With(const std::vector<std::string>& lines, const std::string& key) {
  // The output mixes JSON objects with scene names, view lists and log text, so lines without a
  // leading brace are skipped, as are those that do not parse. Order is kept: index 0 is the first
  // dump the script made and back() the last.
  std::vector<Json> out;
  for (const auto& l : lines) {
    if (l.empty() || l[0] != '{') continue;
    auto j = engine::ParseJson(l);
    if (j && j->is_object() && j->contains(key)) out.push_back(*j);
  }
  return out;
}

// The field `field` of the first component `cls` of a dumped node.
Json Field(const Json& dump, const std::string& cls, const std::string& field) {
  // A missing component or field gives a null Json, so comparing the result with an expected text
  // fails instead of passing unnoticed.
  for (const auto& c : dump["components"])
    if (c["class"] == cls) return c["fields"].value(field, Json());
  return Json();
}

// The dumped node named `name`, the last one when there are several.
Json Node(const std::vector<std::string>& lines, const std::string& name) {
  // Later dumps overwrite earlier ones, so this shows a node's state at its last dump. A test that
  // compares two moments of one node has to walk With itself. Without a match the result is null.
  Json found;
  for (const auto& j : With(lines, "name"))
    if (j["name"] == name) found = j;
  return found;
}

// rfind with position 0 tries the start of the line alone, so it is a starts-with test: "Scene/"
// finds "Scene/Main" but not a log line that mentions a scene further on.
std::vector<std::string> Strings(const std::vector<std::string>& lines, const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& l : lines)
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

// A page has 20 buttons; these are the 19 after the first one.
std::vector<std::string> LockedRest() { return std::vector<std::string>(19, "stage_lock off"); }

TEST_F(LobbyPlayTest, AFirstStartInGermanOpensTheLobbyWithNothingWonYet) {
  const auto out = Run("firststart.txt", "LANG=de_DE.UTF-8");
  const auto scenes = Strings(out, "Scene/");
  // ASSERT leaves the test here when lines are missing; the indexing below would otherwise read
  // past the end.
  ASSERT_GE(scenes.size(), 3u);
  EXPECT_EQ(scenes[0], "Scene/Intro");
  EXPECT_EQ(scenes[1], "Scene/Intro") << "the intro holds for its 1.5 s";
  EXPECT_EQ(scenes[2], "Scene/Main");
  EXPECT_EQ(With(out, "language")[0]["language"], "DE") << "the desktop's locale gives the language";
  // German is none of the three languages with their own title: the title in Latin letters.
  EXPECT_EQ(Field(Node(out, "imgTitle"), "Image", "sprite"), "Sprites/00_main/title_en");
  EXPECT_EQ(Field(Node(out, "lblGold"), "Label", "text"), "100");
  // The total follows from the list: 30 pages of 20 stages are 600 stages, at three stars apiece
  // 1800.
  EXPECT_EQ(Field(Node(out, "lblStar"), "Label", "text"), "0 / 1800");
  const Json page = With(out, "page")[0];
  EXPECT_EQ(page["page"], 0);
  EXPECT_EQ(page["pages"], 30);
  std::vector<std::string> buttons{"stage_unlock"};
  const auto rest = LockedRest();
  buttons.insert(buttons.end(), rest.begin(), rest.end());
  EXPECT_EQ(page["buttons"], Json(buttons)) << "stage 1 to play, 2 to 20 locked";
  // The back key asks in German whether to leave.
  std::ifstream table(std::string(CURBSIDE_SOURCE_ASSETS) + "/Json/textData.json");
  // The expected wording is read from the game's own text table, so a reworded translation needs
  // no change here.
  std::stringstream text;
  text << table.rdbuf();
  const auto doc = engine::ParseJson(text.str());
  ASSERT_TRUE(doc.has_value());
  EXPECT_EQ(Field(Node(out, "lblText"), "Label", "text"), (*doc)["de"][3]);
  // A view list starts with the topmost view, so an open popup stands before the view it covers.
  const auto views = Strings(out, "[");
  ASSERT_GE(views.size(), 3u);
  EXPECT_EQ(views[0], "[\"MainView\"]");
  EXPECT_EQ(views[1], "[\"ExitGamePopup\",\"MainView\"]");
  EXPECT_EQ(views[2], "[\"MainView\"]") << "\"no\" keeps the game";
}

TEST_F(LobbyPlayTest, StageOneWonFromTheLobbyShowsClearedAfterAWinAndARestart) {
  const auto out = Run("stage1.txt");
  const auto plays = With(out, "phase");
  ASSERT_FALSE(plays.empty());
  EXPECT_EQ(plays[0]["phase"], "GP_GAMEEND");
  EXPECT_EQ(plays[0]["stage"], 1);
  EXPECT_TRUE(plays[0]["starTaken"].get<bool>());
  const auto scenes = Strings(out, "Scene/");
  ASSERT_EQ(scenes.size(), 2u);
  EXPECT_EQ(scenes[0], "Scene/Game");
  EXPECT_EQ(scenes[1], "Scene/Main") << "the result's exit leads back to the lobby";
  // An ASSERT inside the lambda leaves just the lambda, so the restart is still checked when the
  // check after the win fails.
  auto check = [](const std::vector<std::string>& lines, const char* when) {
    const auto pages = With(lines, "page");
    ASSERT_FALSE(pages.empty()) << when;
    const Json& page = pages.back();
    EXPECT_EQ(page["page"], 0) << when;
    ASSERT_EQ(page["buttons"].size(), 20u) << when;
    EXPECT_EQ(page["buttons"][0], "stage_clear2") << when << ": three stars";
    EXPECT_EQ(page["buttons"][1], "stage_unlock") << when;
    EXPECT_EQ(page["buttons"][2], "stage_lock off") << when;
    EXPECT_EQ(Field(Node(lines, "lblStar"), "Label", "text"), "3 / 1800") << when;
    // A first start shows 100 gold, so more than that proves the win paid something, without
    // fixing the amount.
    EXPECT_GT(std::stoi(Field(Node(lines, "lblGold"), "Label", "text").get<std::string>()), 100) << when;
  };
  check(out, "after the win");
  // No record is seeded in between: the second process can know the win only from what the first
  // one saved.
  check(Run("restart.txt"), "after a restart");
}

TEST_F(LobbyPlayTest, TheStageListDraggedPastItsEndSnapsToTheLastPageAndKeepsFewPages) {
  const auto pages = With(Run("drag.txt"), "page");
  ASSERT_GT(pages.size(), 100u);
  // The maxima run over all the dumps, so a single moment with too many live pages or page objects
  // fails the test. Page numbers start at 0, which makes 29 the thirtieth page.
  int most = 0, objects = 0, active = 0;
  for (const auto& p : pages) {
    most = std::max(most, p["page"].get<int>());
    objects = std::max(objects, p["objects"].get<int>());
    active = std::max(active, p["active"].get<int>());
    for (const auto& k : p["visible"]) EXPECT_LE(k.get<int>(), 29) << "no page past 30 is shown";
  }
  EXPECT_GE(most, 29) << "the drags reach the end";
  EXPECT_LE(active, 2) << "only the pages in the window are alive";
  EXPECT_LE(objects, 3) << "page objects come from the pool";
  // Coasting past the end, then snapped back to the last page and stopped there.
  const Json& last = pages[pages.size() - 5];
  EXPECT_EQ(last["page"], 29);
  EXPECT_EQ(last["delta"], 0.0);
  // One page is 940 wide in scroll units, so the last page rests at 29 * 940 = 27260.
  EXPECT_NEAR(last["scrollPoint"].get<double>(), 29 * 940.0, 1.0);
  // A finger down anywhere stops the coasting at once.
  const Json& moving = pages[pages.size() - 4];
  const Json& touched = pages[pages.size() - 3];
  EXPECT_NE(moving["delta"], 0.0);
  EXPECT_EQ(touched["delta"], 0.0);
  EXPECT_EQ(pages.back()["page"], 29);
}

TEST_F(LobbyPlayTest, AGarageCarIsBoughtWithEnoughGoldRefusedWithoutAndDrivenNext) {
  // Exactly the price of car 2, so this also covers the boundary: 1000 gold is enough for a price
  // of 1000 and leaves 0.
  Seed(1000);
  const auto out = Run("garage.txt");
  const auto records = With(out, "carList");
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0]["gold"], 0) << "car 2 costs 1000";
  // The list counts from 0, so car 2 is entry 1 and car 3 entry 2.
  EXPECT_TRUE(records[0]["carList"][1].get<bool>());
  EXPECT_EQ(records[0]["carIndex"], 0) << "bought, not yet chosen";
  EXPECT_TRUE(Node(out, "btnUse")["active"].get<bool>());
  EXPECT_EQ(records[1]["carIndex"], 1) << "chosen";
  EXPECT_FALSE(records[2]["carList"][2].get<bool>()) << "car 3 is refused without gold";
  EXPECT_EQ(records[2]["gold"], 0);
  const auto views = Strings(out, "[");
  ASSERT_GE(views.size(), 3u);
  EXPECT_EQ(views[1], "[\"ShopPopup\",\"MainView\"]") << "the garage gives way to the shop";
  EXPECT_TRUE(Node(out, "GoldPanel")["active"].get<bool>()) << "on its gold tab";
  EXPECT_EQ(views[2], "[\"MainView\"]");
  // The car on the stage is the chosen model.
  const Json player = Node(out, "Player");
  ASSERT_TRUE(player.is_object());
  // The mesh may belong to a child node, so the whole dump is searched as text; the second search
  // makes sure the first car's model is not there as well. Both rely on DumpJson writing no space
  // after the colon.
  EXPECT_NE(engine::DumpJson(player).find("\"mesh\":\"Models/Cars/Car_Sedan2\""), std::string::npos);
  EXPECT_EQ(engine::DumpJson(player).find("\"mesh\":\"Models/Cars/Car_Sedan1\""), std::string::npos);
}

TEST_F(LobbyPlayTest, AShieldIsBoughtInTheShopAndTheGoldPacksAreUnavailable) {
  Seed(500);
  const auto out = Run("shop.txt");
  EXPECT_FALSE(Strings(out, "host AdaptManager.AdaptReceiveString(\"4|unavailable").empty());
  const Json pack = Node(out, "btnPack1");
  EXPECT_FALSE(Field(pack, "Button", "interactable").get<bool>());
  // Stays false when the child is absent, so a missing mark fails like a hidden one.
  bool markShown = false;
  for (const auto& k : pack["children"])
    if (k["name"] == "imgUnavailable") markShown = k["active"].get<bool>();
  EXPECT_TRUE(markShown);
  const auto records = With(out, "itemList");
  ASSERT_EQ(records.size(), 2u);
  // A shield costs 200: 500 - 200 leaves 300, and the seeded count of 3 becomes 4.
  EXPECT_EQ(records[0]["gold"], 300);
  EXPECT_EQ(records[0]["itemList"][0], 4);
  // Two more presses: one more shield (100 left), then too little gold: the gold tab shows.
  EXPECT_EQ(records[1]["gold"], 100);
  EXPECT_EQ(records[1]["itemList"][0], 5);
  EXPECT_TRUE(Node(out, "GoldPanel")["active"].get<bool>());
  EXPECT_EQ(Strings(out, "[").back(), "[\"MainView\"]") << "Escape closes the shop";
  EXPECT_EQ(Field(Node(out, "lblGold"), "Label", "text"), "100") << "the lobby shows what is left";
}

TEST_F(LobbyPlayTest, OnlyAVideoWatchedToTheEndPaysAndItsRewardPopupFollows) {
  Seed(100);
  const auto out = Run("shopvideo.txt");
  EXPECT_FALSE(Strings(out, R"(receiveQuenxMessage("{\"cmd\":\"6\"}"))").empty()) << "the video is asked of the channel";
  EXPECT_FALSE(Strings(out, R"(host listener.sendToQuenx("{\"cmd\":\"8\",\"flag\":\"0\"}"))").empty());
  // find compares whole lines, so this needs a line that is just "100"; a longer number or a dump
  // containing it does not count.
  EXPECT_NE(std::find(out.begin(), out.end(), "100"), out.end()) << "a video closed unwatched pays nothing";
  EXPECT_NE(std::find(out.begin(), out.end(), "400"), out.end()) << "a watched one pays 300";
  const auto views = Strings(out, "[");
  ASSERT_EQ(views.size(), 2u);
  EXPECT_EQ(views[0], "[\"ShopPopup\",\"MainView\"]") << "the popup waits two seconds";
  EXPECT_EQ(views[1], "[\"RewardPopup\",\"ShopPopup\",\"MainView\"]");
}

TEST_F(LobbyPlayTest, ADamagedRecordIsMendedAndTheLobbyStaysInsideTheLadder) {
  // One entry here and 649 from the loop make 650, which is 50 more than the 600 stages. Cut to
  // 600 with three stars each, they give the 1800 expected below.
  std::string stars = "[3";
  for (int i = 1; i < 650; ++i) stars += ",3";
  Seed(-50, 40, stars + "]");
  const auto out = Run("mended.txt");
  // Searches anywhere in a line, unlike Strings, so text in front of a log message does not
  // matter.
  auto logged = [&](const std::string& part) {
    return std::any_of(out.begin(), out.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
  };
  EXPECT_TRUE(logged("negative gold -50 set to 0"));
  EXPECT_TRUE(logged("carIndex 40 is not a car, set to 0"));
  EXPECT_TRUE(logged("starList had 650 entries, cut to the stages"));
  EXPECT_EQ(Field(Node(out, "lblGold"), "Label", "text"), "0");
  EXPECT_EQ(Field(Node(out, "lblStar"), "Label", "text"), "1800 / 1800");
  // at(0) throws when no page was dumped, which gtest reports as a failure of this test.
  const Json page = With(out, "page").at(0);
  EXPECT_EQ(page["page"], 29) << "every stage cleared: the list opens on the last page";
  EXPECT_EQ(page["buttons"].size(), 20u);
  EXPECT_EQ(page["buttons"][19], "stage_clear2");
}

TEST_F(LobbyPlayTest, TheOptionPopupChangesTheLanguageThroughTheHostAndTheTitleFollows) {
  const auto out = Run("language.txt", "LANG=en_GB.UTF-8");
  // Node would return only the last title, so the dumps are walked in order to get the one before
  // the change and the one after it.
  const auto titles = With(out, "name");
  std::vector<std::string> sprites;
  for (const auto& j : titles)
    if (j["name"] == "imgTitle") sprites.push_back(Field(j, "Image", "sprite").get<std::string>());
  ASSERT_EQ(sprites.size(), 2u);
  EXPECT_EQ(sprites[0], "Sprites/00_main/title_en");
  EXPECT_EQ(sprites[1], "Sprites/00_main/title_ko");
  EXPECT_FALSE(Strings(out, "recv(32, 0, 0, 0)").empty()) << "the choice goes to the host";
  EXPECT_FALSE(Strings(out, "host AdaptManager.AdaptReceiveInt(\"2|0\")").empty()) << "and comes back from it";
  EXPECT_EQ(With(out, "language").back()["language"], "KO");
  EXPECT_EQ(Field(Node(out, "lblLanguage"), "Label", "text"), "한국어");
  EXPECT_EQ(Strings(out, "[").back(), "[\"MainView\"]") << "the back key closes the option popup";
}

TEST_F(LobbyPlayTest, AVersusMatchFromTheLobbyButtonRunsAgainstAMadeUpOpponent) {
  // The "gb" and "Tester" expected in the host's message and on the player's side of the match
  // come from this LANG and USER.
  const auto out = Run("multi.txt", "LANG=en_GB.UTF-8 USER=Tester");
  const auto focus = With(out, "focus");
  ASSERT_EQ(focus.size(), 3u);
  EXPECT_EQ(focus[0]["focus"], "UIRoot/MainView/imgBg/imgSide_r/btnMulti_r") << "the keys reach the versus button";
  EXPECT_EQ(focus[1]["focus"], "UIRoot/MultiMatchPopup/btnExit") << "and the search's exit";
  EXPECT_EQ(focus[2]["focus"], "UIRoot/MainView/imgBg/imgSide_r/btnMulti_r") << "the gamepad finds it again";
  // The button asks the host; the host announces the player's room.
  EXPECT_FALSE(Strings(out, "recv(26, 0, 0, 0)").empty());
  EXPECT_FALSE(Strings(out, "host AdaptManager.AdaptReceiveString(\"12|gb|Tester\")").empty());
  const auto views = Strings(out, "[");
  const std::string searching = "[\"MultiMatchPopup\",\"MainView\"]", lobby = "[\"MainView\"]";
  // Comparing the whole list also rules out an extra or missing view dump, which checks on single
  // entries would let through.
  EXPECT_EQ(views, (std::vector<std::string>{searching, lobby, searching, lobby, searching, "[\"GameView\"]"}))
      << "keys, the gamepad and a tap each start a search; Escape and B end one";
  EXPECT_EQ(Field(Node(out, "lblName1"), "Label", "text"), "Tester");
  EXPECT_EQ(Field(Node(out, "imgFlag1"), "Image", "sprite"), "Sprites/flag/gb");
  std::vector<std::string> opponent;
  for (const auto& j : With(out, "name"))
    if (j["name"] == "lblName2") opponent.push_back(Field(j, "Label", "text").get<std::string>());
  ASSERT_EQ(opponent.size(), 2u);
  EXPECT_EQ(opponent[0], "Searching for an opponent...") << "still searching at 14.7 s";
  // The opponent's name is not fixed, so it is checked just for being non-empty and different from
  // the searching text.
  EXPECT_NE(opponent[1], opponent[0]) << "a made-up opponent at 15.3 s";
  EXPECT_FALSE(opponent[1].empty());
  EXPECT_NE(Field(Node(out, "imgFlag2"), "Image", "sprite"), "Sprites/flag/none");
  EXPECT_EQ(Strings(out, "Scene/").back(), "Scene/Game");
  const auto plays = With(out, "phase");
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0]["mode"], "GM_MULTI");
  EXPECT_EQ(plays[0]["phase"], "GP_PLAYING") << "past the countdown";
  EXPECT_GE(plays[0]["stage"].get<int>(), 1);
  EXPECT_LE(plays[0]["stage"].get<int>(), 50);
}

// The first path by keyboard keys and by gamepad buttons: the same focus moves, pages and popups.
class LobbyKeysTest : public LobbyPlayTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(LobbyKeysTest, TheLobbyIsPlayedWithoutAMouse) {
  // The parameter is the script's file name. Both scripts must make the same dumps in the same
  // order, because one set of expectations serves both.
  const auto out = Run(GetParam());
  const auto focus = With(out, "focus");
  ASSERT_EQ(focus.size(), 7u);
  const std::vector<std::string> path{
      "UIRoot/MainView/imgBg/ScrollList/Page/btnStage01",  // the first key shows the focus on the stage to play
      "UIRoot/MainView/imgBg/imgSide_r/btnShop_r",         // right: past the locked stages
      "UIRoot/MainView/imgBg/btnGold",                     // up
      "UIRoot/ExitGamePopup/imgPopup/btnNo",               // the back key's popup
      "UIRoot/MainView/imgBg/btnGold",                     // back where it was
      "UIRoot/MainView/imgBg/imgSide_r/btnShop_r",         // down
      "UIRoot/MainView/imgBg/ScrollList/Page/btnStage01",
  };
  // The size asserted above keeps focus[i] in range for the seven steps. The step number goes into
  // the message because all steps fail on the same source line.
  for (size_t i = 0; i < path.size(); ++i) {
    EXPECT_EQ(focus[i]["focus"], path[i]) << "step " << i;
    EXPECT_TRUE(focus[i]["shown"].get<bool>()) << "step " << i;
  }
  const auto pages = With(out, "page");
  // The first dump is the page before any page key; the other two follow the next-page and
  // previous-page keys.
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[1]["page"], 1) << "the next-page key";
  EXPECT_EQ(pages[2]["page"], 0) << "the previous-page key";
  const auto views = Strings(out, "[");
  EXPECT_NE(std::find(views.begin(), views.end(), "[\"ExitGamePopup\",\"MainView\"]"), views.end());
  EXPECT_EQ(Strings(out, "Scene/").back(), "Scene/Game") << "the stage starts from the keys";
}

// A TEST_P body runs only through an instantiation like this one, once per value. Another input
// device needs its own script here that prints the same focus and page dumps.
INSTANTIATE_TEST_SUITE_P(Inputs, LobbyKeysTest, ::testing::Values("keyboard.txt", "gamepad.txt"));
#endif

}  // namespace
