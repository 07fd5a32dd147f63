// The more-games catalogue: the document reader's filters and errors, downloads into the cache
// from a loopback server, the checks of cached pictures, and the catalogue screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Storage.h"
#include "engine/Time.h"
#include "engine/net/Http.h"
#include "engine/render/Picture.h"
#include "engine/ui/GridLayout.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "game/bridge/AdsManagerInfo.h"
#include "game/bridge/MoreManager.h"
#include "game/bridge/UIMoregames.h"
#include "game/support/Utils.h"
#include "game/ui/SceneLoader.h"
#include "game/ui/UIManager.h"
#include "host/desktop/DesktopHost.h"
#include "tests/engine/test_http_server.h"
#include "tests/game/test_host_fixture.h"

namespace {

using engine::Json;
using game::IconInfo;
using game::MoreManager;
using host_test::LogHas;
using http_test::Answer;
using http_test::FramesUntil;
using http_test::LoopbackServer;

constexpr const char* kOwnId = "com.example.curbside";
// ServeCatalogue pairs its picture sizes and colours with these keys by position, so the two lists
// must keep the same order.
const char* const kFrameKeys[] = {"BG_IMG_URL_ROW", "BG_IMG_URL_COL", "GOTIT_IMG_URL", "ICONBACK_IMG_URL",
                                  "MORE_IMG_URL",   "START_IMG_URL",  "X_IMG_URL"};

// The allow and deny lists hold country codes separated by a bar and are written to the Android
// keys only.
struct Entry {
  std::string id, allow, deny;
};

// A catalogue document whose pictures live under `base` (refused addresses when `base` is not
// served, so reading it starts no real transfer).
Json Document(const std::vector<Entry>& entries, const std::string& base = "http://cdn.example/") {
  Json doc = Json::object();
  // The defaults make a document that the reader accepts, so a test can change one key and know
  // what caused the result.
  doc["DENY_APPID"] = "empty";
  doc["RATE"] = 100;
  // The addresses carry no extension, while ServeCatalogue answers for the same names with .png,
  // the format the tests ask connect_cdn for.
  for (const char* key : kFrameKeys) doc[key] = base + "frame_" + key;
  Json list = Json::array();
  for (const Entry& e : entries) {
    Json j = Json::object();
    j["AOS_PACKAGE"] = e.id;
    // The prefix shows which of the two identifiers the reader picked.
    j["iOS_APPID"] = "ios." + e.id;
    j["IMG_URL"] = base + "icon_" + e.id;
    j["AOS_ALLOW_CONTRY_CODE"] = e.allow;
    j["AOS_DENY_CONTRY_CODE"] = e.deny;
    // Left blank whatever the entry says, so the restrictions given to an entry have no effect on
    // an iOS read.
    j["IOS_ALLOW_CONTRY_CODE"] = "";
    j["IOS_DENY_CONTRY_CODE"] = "";
    list.push_back(j);
  }
  doc["PACKAGE"] = list;
  return doc;
}

// Entries without restrictions: Games(3) gives game0, game1 and game2.
std::vector<Entry> Games(int n, const std::string& prefix = "game") {
  std::vector<Entry> out;
  for (int i = 0; i < n; ++i) out.push_back({prefix + std::to_string(i), "", ""});
  return out;
}

// Keeps the manager's own order, so comparisons also check that filtering preserves the order of
// the document.
std::vector<std::string> Ids(const MoreManager* more) {
  std::vector<std::string> out;
  for (const IconInfo& i : more->games()) out.push_back(i.strPackage);
  return out;
}

struct Colour {
  float r, g, b;
};

// Twelve hues around the wheel, for icons that can be told apart on a screenshot.
Colour Hue(int i) {
  // Each step moves half a sector: i = 1 gives h = 0.5 and x = 0.5, hence {1, 0.5, 0}. Index 12
  // repeats the colour of index 0, so only up to twelve icons are all different.
  const float h = static_cast<float>(i % 12) / 12.0f * 6.0f;
  const float x = 1.0f - std::fabs(std::fmod(h, 2.0f) - 1.0f);
  const Colour table[] = {{1, x, 0}, {x, 1, 0}, {0, 1, x}, {0, x, 1}, {x, 0, 1}, {1, 0, x}};
  return table[static_cast<int>(h) % 6];
}

// A picture of one colour with a lighter disc, `w` x `h`.
std::string Png(int w, int h, Colour c) {
  // The cast comes first so that the whole product is computed in size_t and not in int.
  std::vector<std::uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Offsets are fractions of the size, so the disc scales with the picture: its radius is
      // about 0.245 of the width, or 37 pixels at 150.
      const float dx = (x - w / 2.0f) / w, dy = (y - h / 2.0f) / h;
      const float lift = dx * dx + dy * dy < 0.06f ? 0.35f : 0.0f;
      std::uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
      // A full channel is 204 outside the disc. Inside it would be 0.8 + 0.35 = 1.15, and without
      // the clamp the result would not fit in a byte.
      p[0] = static_cast<std::uint8_t>(255 * std::min(1.0f, c.r * 0.8f + lift));
      p[1] = static_cast<std::uint8_t>(255 * std::min(1.0f, c.g * 0.8f + lift));
      p[2] = static_cast<std::uint8_t>(255 * std::min(1.0f, c.b * 0.8f + lift));
      p[3] = 255;
    }
  return engine::Picture::EncodePng(w, h, px.data());
}

// Serves `entries` as a document at "/more.json" and every picture it names: a dark background,
// a green badge, white icon frames, blue, orange and red buttons, and icons in twelve hues.
void ServeCatalogue(LoopbackServer& server, const std::vector<Entry>& entries) {
  // The document's addresses point back at this server, so everything it names is fetched over
  // loopback.
  server.Set("/more.json", Answer{200, engine::DumpJson(Document(entries, server.Url("/img/")))});
  struct Frame {
    int w, h;
    Colour c;
  };
  // In the order of kFrameKeys: wide background, tall background, badge, icon frame, more, start
  // and close.
  const Frame frames[] = {{1280, 720, {0.15f, 0.2f, 0.35f}}, {720, 1280, {0.15f, 0.2f, 0.35f}},
                          {64, 64, {0.1f, 0.9f, 0.3f}},      {176, 176, {1, 1, 1}},
                          {280, 96, {0.2f, 0.4f, 1}},        {280, 96, {1, 0.6f, 0.1f}},
                          {96, 96, {1, 0.15f, 0.15f}}};
  for (int k = 0; k < 7; ++k)
    server.Set(std::string("/img/frame_") + kFrameKeys[k] + ".png",
               Answer{200, Png(frames[k].w, frames[k].h, frames[k].c)});
  // An icon's colour depends on its place in the list, not on its identifier.
  for (size_t i = 0; i < entries.size(); ++i)
    server.Set("/img/icon_" + entries[i].id + ".png", Answer{200, Png(150, 150, Hue(static_cast<int>(i)))});
}

class MoreCatalogue : public host_test::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // The manager is shared by all tests and not owned here; each test states its own settings
    // through Request or Connect.
    more = MoreManager::Instance();
  }
  void TearDown() override {
    // The cache lives in the shared test data folder: each test starts without one.
    std::error_code ec;
    // The error code overload keeps a missing folder from throwing out of the teardown.
    for (const auto& f : std::filesystem::directory_iterator(engine::Storage::Root(), ec)) {
      const std::string ext = f.path().extension().string();
      if (ext == ".png" || ext == ".webp") std::filesystem::remove(f.path(), ec);
    }
    HostTest::TearDown();
  }
  // A request whose document download fails at once; the test then hands the reader a text.
  void Request(const std::string& country, game::MOBI_OS os = game::_aos) {
    // The last argument is the push-start flag, which only TheFirstAskFollowsPushStartAndTheRate
    // sets.
    more->connect_cdn(os, game::_png, game::_row, kOwnId, country, "http://cdn.example/more.json", false);
  }
  void Serve(LoopbackServer& server, const std::vector<Entry>& entries) { ServeCatalogue(server, entries); }
  // True once the catalogue is ready; false when the downloads ended without it.
  bool Connect(LoopbackServer& server, game::MOBI_SCREEN layout = game::_row) {
    more->connect_cdn(game::_aos, game::_png, layout, kOwnId, "kr", server.Url("/more.json"), false);
    // The wait also ends when no request is in flight, so a catalogue that cannot become ready
    // does not use up the whole time limit. The frame count keeps an idle moment at the very start
    // from ending it too soon. As either condition may end the wait, ready is asked once more
    // afterwards.
    return FramesUntil([&] {
             return more->ready() || (engine::HttpRequest::inFlight() == 0 && engine::Time::frameCount > 3);
           }) &&
           more->ready();
  }
  MoreManager* more = nullptr;
};

TEST_F(MoreCatalogue, EntriesAreFilteredByCountryAndIdentity) {
  struct Case {
    const char* name;
    std::string country;
    std::vector<Entry> entries;
    std::vector<std::string> kept;
  };
  // A filled allow list decides alone, even against a deny list naming the same country. The deny
  // list counts only without one, and "all" or "empty" in it restricts nothing. Codes are compared
  // by their first two characters and by case: "kr-KR" matches "krx" but not "KR".
  const Case cases[] = {
      {"only the allow list counts", "kr", {{"a", "kr|jp", "kr"}}, {"a"}},
      {"allowed elsewhere", "kr", {{"a", "jp|us", ""}}, {}},
      {"denied here", "kr", {{"a", "", "us|kr"}, {"b", "", "us"}}, {"b"}},
      {"deny all restricts nothing", "kr", {{"a", "", "all"}, {"b", "empty", "empty"}}, {"a", "b"}},
      {"country none skips every restricted entry",
       "none",
       {{"a", "kr", ""}, {"b", "", "us"}, {"c", "", "all"}},
       {"c"}},
      {"countries match on two characters", "kr-KR", {{"a", "krx", ""}, {"b", "KR", ""}}, {"a"}},
      {"this app is never listed", "kr", {{kOwnId, "", ""}, {"b", "", ""}}, {"b"}},
      {"an entry without an identifier or icon", "kr", {{"", "", ""}, {"b", "", ""}}, {"b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Request(c.country);
    // Reading succeeds even when the filters leave no game, as in the case allowed elsewhere.
    EXPECT_TRUE(more->setMoreJson(engine::DumpJson(Document(c.entries))));
    EXPECT_EQ(Ids(more), c.kept);
    // A document alone is not enough; the pictures have not been fetched.
    EXPECT_FALSE(more->ready());
  }
  // The iOS keys are read on iOS only: the same document lists the iOS identifiers.
  Request("kr", game::_ios);
  // The Android lists would exclude this entry for "kr", so its presence shows that the blank iOS
  // lists were used.
  more->setMoreJson(engine::DumpJson(Document({{"a", "jp", "kr"}})));
  EXPECT_EQ(Ids(more), (std::vector<std::string>{"ios.a"}));
}

TEST_F(MoreCatalogue, ABadDocumentIsLoggedAndLeavesNoCatalogue) {
  // Starts from a sound document with twelve games and applies one change, so each case has a
  // single cause.
  auto with = [](const std::function<void(Json&)>& change) {
    Json doc = Document(Games(12));
    change(doc);
    return engine::DumpJson(doc);
  };
  struct Case {
    const char* name;
    std::string text;
    const char* logged;
  };
  // The third column is a piece of the expected log line, which tells the failures apart, since
  // the return value is the same for all.
  const Case cases[] = {
      {"not JSON", "{\"RATE\":", "json parse failed"},
      {"no entries", "{}", "json parse failed"},
      {"this app denied", with([](Json& d) { d["DENY_APPID"] = std::string("com.other|") + kOwnId; }), "not shown in"},
      {"no rate", with([](Json& d) { d.erase("RATE"); }), "no usable \"RATE\""},
      {"a rate that is no number", with([](Json& d) { d["RATE"] = "ten"; }), "is not a whole number"},
      {"a missing frame", with([](Json& d) { d.erase("X_IMG_URL"); }), "no usable \"X_IMG_URL\""},
      {"an empty frame", with([](Json& d) { d["GOTIT_IMG_URL"] = ""; }), "is empty"},
      {"no games", with([](Json& d) { d.erase("PACKAGE"); }), "no usable \"PACKAGE\""},
      {"too many games", with([](Json& d) {
         // Copies of the first game bring the list from 12 to 212 entries, above the limit of 200.
         for (int i = 0; i < 200; ++i) d["PACKAGE"].push_back(d["PACKAGE"][0]);
       }),
       "more than 200"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Request("kr");
    // Discards what the request or an earlier case logged, so only messages from this read can
    // match.
    engine::Log::Drain();
    EXPECT_FALSE(more->setMoreJson(c.text));
    EXPECT_TRUE(LogHas(engine::Log::Drain(), c.logged));
    // A refused document must not leave part of its games behind, even when the error comes late
    // in the text.
    EXPECT_TRUE(more->games().empty());
    EXPECT_FALSE(more->ready());
  }
  Request("kr");
  // The counterpart to the denied case: a deny list naming only other apps must not block this
  // one.
  EXPECT_TRUE(more->setMoreJson(with([](Json& d) { d["DENY_APPID"] = "com.other|com.third"; })));
  EXPECT_EQ(more->viewRate(), 100);
  EXPECT_EQ(more->games().size(), 12u);
}

TEST_F(MoreCatalogue, CacheFileNamesStayInsideTheDataFolder) {
  // The name is what follows the last slash or backslash, with spaces and query characters turned
  // into underscores. An empty result means no cache file: names that begin with a dot, contain
  // encoded slashes or run to 204 characters are refused rather than repaired.
  const std::pair<std::string, std::string> cases[] = {
      {"https://cdn.example/more/icon_01.png", "/icon_01.png"},
      {"https://cdn.example/a\\b\\icon.webp", "/icon.webp"},
      {"https://cdn.example/more/name with space?v=2.png", "/name_with_space_v_2.png"},
      {"https://cdn.example/more/..png", ""},
      {"https://cdn.example/more/.png", ""},
      {"https://cdn.example/more/a%2F..%2Fb.png", ""},
      {"https://cdn.example/more/" + std::string(200, 'a') + ".png", ""},
      {"", ""},
  };
  for (const auto& [address, file] : cases) EXPECT_EQ(MoreManager::CacheFileFor(address), file) << address;
}

TEST_F(MoreCatalogue, DownloadsFillTheCacheAndCachedPicturesAreReused) {
  LoopbackServer server;
  Serve(server, Games(13));
  // Set before connecting, and expected to show up as nExist on the matching entry once the
  // catalogue has been read.
  more->NativeInstallPackage("game3");
  ASSERT_TRUE(Connect(server));
  EXPECT_EQ(more->iconCount(), 13);
  // Seven frame addresses are in the document, but a layout uses only one of the two backgrounds.
  EXPECT_EQ(more->frameCount(), 6);
  EXPECT_TRUE(engine::Storage::Exists("/icon_game0.png"));
  EXPECT_EQ(server.Count("/img/frame_BG_IMG_URL_COL.png"), 0) << "a wide screen takes the wide background";
  for (const IconInfo& i : more->games()) EXPECT_EQ(i.nExist, i.strPackage == "game3" ? 1 : 0) << i.strPackage;

  // Twelve of them, all different, in some order; the frames in slot order.
  std::vector<IconInfo> shown;
  game::MoreEtcImgInfo frames;
  ASSERT_TRUE(more->getIconlist(shown, frames));
  ASSERT_EQ(shown.size(), 12u);
  std::vector<std::string> ids;
  for (const IconInfo& i : shown) ids.push_back(i.strPackage);
  // Sorting brings equal names together, because unique only notices neighbours. If it returns the
  // end, nothing was repeated.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
  EXPECT_EQ(frames.strBackgroundfile, "/frame_BG_IMG_URL_ROW.png");
  EXPECT_EQ(frames.strXbtnfile, "/frame_X_IMG_URL.png");

  // The next start takes every picture from the cache.
  const size_t before = server.seen().size();
  ASSERT_TRUE(Connect(server));
  EXPECT_EQ(more->downloadsStarted(), 0);
  EXPECT_EQ(server.seen().size(), before + 1) << "only the document again";
}

// One game short of the twelve the screen needs. Every picture arrives, so the count alone keeps
// the catalogue from being ready.
TEST_F(MoreCatalogue, ElevenGamesAreNeverReady) {
  LoopbackServer server;
  Serve(server, Games(11));
  EXPECT_FALSE(Connect(server));
  EXPECT_EQ(more->iconCount(), 11);
  EXPECT_EQ(more->frameCount(), 6);
  EXPECT_FALSE(more->isMoreViewOk());
  std::vector<IconInfo> shown;
  game::MoreEtcImgInfo frames;
  // A refusal must also leave the output list empty, so that a caller cannot show a partial
  // screen.
  EXPECT_FALSE(more->getIconlist(shown, frames));
  EXPECT_TRUE(shown.empty());
}

TEST_F(MoreCatalogue, ACorruptCachedPictureIsDeletedAndFetchedAgain) {
  LoopbackServer server;
  Serve(server, Games(12));
  // Planted before the first connection, so the manager finds a file of the right name and has no
  // reason to download it.
  ASSERT_TRUE(engine::Storage::WriteAtomic("/icon_game5.png", "not a picture at all"));
  // There are exactly twelve games, so losing one icon is enough. The bad file is removed in this
  // round but fetched only in the next, which is why a second connection follows.
  EXPECT_FALSE(Connect(server));
  EXPECT_EQ(server.Count("/img/icon_game5.png"), 0) << "it was taken from the cache";
  EXPECT_FALSE(engine::Storage::Exists("/icon_game5.png"));
  EXPECT_TRUE(LogHas(engine::Log::All(), "/icon_game5.png is not a picture; deleted"));
  ASSERT_TRUE(Connect(server));
  EXPECT_EQ(server.Count("/img/icon_game5.png"), 1);
}

TEST_F(MoreCatalogue, AnEmptyPictureOrAFailedDownloadLeavesItNotReady) {
  LoopbackServer server;
  Serve(server, Games(12));
  // An empty body with status 200 must count as a failure, just like the 404 below. Each costs one
  // picture: 11 icons of 12 and 5 frames of 6.
  server.Set("/img/icon_game2.png", Answer{200, ""});
  server.Set("/img/frame_MORE_IMG_URL.png", Answer{404, ""});
  EXPECT_FALSE(Connect(server));
  EXPECT_EQ(more->iconCount(), 11);
  EXPECT_EQ(more->frameCount(), 5);
}

TEST_F(MoreCatalogue, TheFirstAskFollowsPushStartAndTheRate) {
  LoopbackServer server;
  Serve(server, Games(12));
  ASSERT_TRUE(Connect(server));
  // A rate of 100 makes the answer certain, so a refusal further down can only come from the push
  // start.
  EXPECT_TRUE(more->isMoreViewOk()) << "rate 100";
  EXPECT_TRUE(more->isMoreViewOk());
  // Written out because Connect always passes false for the push start.
  more->connect_cdn(game::_aos, game::_png, game::_row, kOwnId, "kr", server.Url("/more.json"), true);
  ASSERT_TRUE(FramesUntil([&] { return more->ready(); }));
  EXPECT_FALSE(more->isMoreViewOk()) << "a push start says no first";
  // The refusal is used up by one ask; after that the rate decides again.
  EXPECT_TRUE(more->isMoreViewOk());
}

TEST_F(MoreCatalogue, TheScreenShowsTwelveGamesColumnByColumn) {
  LoopbackServer server;
  // More games than places, so the manager has to choose and the random order matters.
  Serve(server, Games(14));
  more->NativeInstallPackage("game7");
  struct Case {
    game::MOBI_SCREEN layout;
    int rows, columns;
    const char* background;
  };
  for (const Case& layout :
       {Case{game::_row, 2, 6, "/frame_BG_IMG_URL_ROW.png"}, Case{game::_col, 4, 3, "/frame_BG_IMG_URL_COL.png"}}) {
    SCOPED_TRACE(layout.columns);
    ASSERT_TRUE(Connect(server, layout.layout));
    std::vector<IconInfo> expected;
    game::MoreEtcImgInfo frames;
    // The same seed is set before this call and again before the screen opens, so both draw the
    // same twelve in the same order. Any other random draw placed between a seed and its list
    // would break the comparison.
    game::Utils::SetRandomSeed(7);
    ASSERT_TRUE(more->getIconlist(expected, frames));
    EXPECT_EQ(frames.strBackgroundfile, layout.background);
    game::Utils::SetRandomSeed(7);
    auto* view = dynamic_cast<game::UIMoregames*>(game::UIManager::Instance()->Show("UIMoregames"));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->_moreBtns.size(), 12u);
    EXPECT_EQ(view->_grdGames->GetComponent<engine::GridLayout>()->constraintCount, layout.columns);
    for (int r = 0; r < layout.rows; ++r)
      for (int c = 0; c < layout.columns; ++c) {
        // Buttons are numbered along rows, games down columns. In the 2 x 6 layout the cell at row
        // 1, column 2 is button 8 but game 5; in the 4 x 3 layout it is button 5 and game 9.
        game::MoreButton* b = view->_moreBtns[static_cast<size_t>(r * layout.columns + c)].get();
        const IconInfo& game = expected[static_cast<size_t>(layout.rows * c + r)];
        EXPECT_EQ(b->packageInfo, game.strPackage) << r << "," << c;
        auto* icon = b->_imgIcon->GetComponent<engine::Image>();
        ASSERT_NE(icon->GetSprite(), nullptr);
        // Decided for each game, because game7 may not be among the twelve drawn from fourteen.
        const bool installed = game.strPackage == "game7";
        EXPECT_FLOAT_EQ(icon->color.w, installed ? 0.2941f : 1.0f);
        EXPECT_EQ(b->_imgGotIt->activeSelf(), installed);
        EXPECT_NE(b->_imgShadow->GetComponent<engine::Image>()->GetSprite(), nullptr);
      }
    EXPECT_NE(view->_imgStart->GetComponent<engine::Image>()->GetSprite(), nullptr);
    EXPECT_NE(view->_imgBg->GetComponent<engine::Image>()->GetSprite(), nullptr);
    // Closed before the next layout connects, so the second pass opens the screen with its own
    // list.
    game::UIManager::Instance()->Hide("UIMoregames", false);
  }
}

TEST_F(MoreCatalogue, StartLeadsToTheLobbyMoreToTheHostAndAGameNowhere) {
  game::AdsManagerInfo::Create();  // the more button goes through the advertising channel
  auto* view = dynamic_cast<game::UIMoregames*>(game::UIManager::Instance()->Show("UIMoregames"));
  ASSERT_NE(view, nullptr);
  // Invokes the handler directly, so neither layout nor pointer input plays a part.
  auto click = [&](const char* path) { view->node()->Find(path)->GetComponent<engine::Button>()->onClick.Invoke(); };
  auto* loader = game::SceneLoader::Instance();
  // Empties the journal, so that calls made while the screen opened are not taken for results of a
  // click.
  game::HostActivity::TakeJournal();
  // No catalogue was loaded, so this button has no game behind it and must neither switch scenes
  // nor call the host.
  click("grdGames/btnGame01");
  EXPECT_EQ(loader->runningSwitches(), 0);
  EXPECT_TRUE(game::HostActivity::TakeJournal().empty());
  click("imgMore");
  EXPECT_EQ(loader->runningSwitches(), 0);
  EXPECT_EQ(game::HostActivity::TakeJournal(), (std::vector<std::string>{"MoreGame()"}));
  click("imgStart");
  EXPECT_EQ(loader->runningSwitches(), 1);
}

TEST_F(MoreCatalogue, TheDesktopOffersACatalogueOnlyWhenOneIsConfigured) {
  auto& desktop = curbside::desktop::DesktopHost::Instance();
  host_test::ScopedHost scoped(&desktop);
  // Keeps only the catalogue offers, since starting the host may write other calls to the journal.
  // Taking the journal also clears it for the next start.
  auto offers = [] {
    std::vector<std::string> out;
    for (const std::string& l : game::HostActivity::TakeJournal())
      if (l.find("NativeMoreSet") != std::string::npos) out.push_back(l);
    return out;
  };
  ::unsetenv(curbside::desktop::DesktopHost::kCatalogueVariable);
  // The variable is removed first, because the environment running the tests might have it set.
  desktop.Start();
  EXPECT_TRUE(offers().empty());
  // Nobody listens on port 1: the request the offer starts fails at once, on this machine.
  ::setenv(curbside::desktop::DesktopHost::kCatalogueVariable, "https://127.0.0.1:1/more.json", 1);
  // The variable is cleared again right after this start, before an assertion can leave the test,
  // so later tests do not inherit it.
  desktop.Start();
  ::unsetenv(curbside::desktop::DesktopHost::kCatalogueVariable);
  const auto offered = offers();
  ASSERT_EQ(offered.size(), 1u);
  // The message is matched by its beginning and its end; the fields between the two pieces are
  // left open.
  EXPECT_NE(offered[0].find(R"(host MoreManager.NativeMoreSet("AOS_PACKAGE|png|)"), std::string::npos) << offered[0];
  EXPECT_NE(offered[0].find(R"(|Curbside|https://127.0.0.1:1/more.json|0|0"))"), std::string::npos) << offered[0];
}

}  // namespace

#ifdef CURBSIDE_BINARY
namespace {

// The program with a catalogue address configured: the desktop host offers it, the game fetches
// it from the test's server, and the screen draws twelve different icons over the background.
// Set CURBSIDE_MORE_SHOT to a file to keep the picture.
TEST(MoreCatalogueScreen, TheDesktopOffersTheConfiguredCatalogueAndTheScreenDrawsIt) {
  namespace fs = std::filesystem;
  // The process id keeps test runs going on at the same time out of each other's folders.
  const fs::path tmp = fs::temp_directory_path() / ("curbside-more-" + std::to_string(::getpid()));
  fs::remove_all(tmp);
  fs::create_directories(tmp / "data");
  LoopbackServer server;
  ServeCatalogue(server, Games(12));

  const char* keep = std::getenv("CURBSIDE_MORE_SHOT");
  // A path given by the user normally lies outside the temporary folder and so survives the
  // cleanup at the end.
  const std::string shot = keep && *keep ? std::string(keep) : (tmp / "shot.png").string();
  // The offscreen and dummy drivers let the program run without a display or sound device. In the
  // script the install mark comes first and the wait comes before the show, so the screen opens
  // with its pictures ready; a few frames then pass before the screenshot. Both output streams go
  // to one file for the messages below.
  const std::string cmd = "CURBSIDE_MORE_CATALOGUE=" + server.Url("/more.json") +
                          " SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LANG=C " + CURBSIDE_BINARY +
                          " --data-dir " + (tmp / "data").string() +
                          " --size 1280x720 --exec \"host NativeInstallPackage game3; moregames wait; moregames show; "
                          "frames 3; screenshot " +
                          shot + "; quit\" > " + (tmp / "out").string() + " 2>&1";
  // Blocks until the program quits, while the server in this process goes on answering its
  // requests.
  const int rc = std::system(cmd.c_str());
  std::ifstream in(tmp / "out");
  std::stringstream out;
  out << in.rdbuf();
  // The exit status is meaningful only after a normal exit, so a crash is told apart first. A
  // failure here returns before the cleanup and leaves the folder for inspection.
  ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << out.str();
  EXPECT_NE(out.str().find("moregames: ready"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("moregames: shown"), std::string::npos) << out.str();
  EXPECT_EQ(server.Count("/more.json"), 1);

  std::ifstream file(shot, std::ios::binary);
  // The extra parentheses around the first iterator are needed; without them the line would
  // declare a function.
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  auto picture = engine::Picture::Decode(bytes, shot);
  ASSERT_NE(picture, nullptr);
  ASSERT_EQ(picture->width, 1280);
  // Inside each cell of the 2 x 6 grid, off the icon's centre disc: the icon's own colour.
  auto at = [&](int x, int y) {
    const auto p = picture->PixelAt(x, y);
    // Packs red, green and blue into one number that can be compared and sorted; alpha is left
    // out.
    return (std::uint32_t(p.x) << 16) | (std::uint32_t(p.y) << 8) | p.z;
  };
  // Near the left edge at half height, well clear of the first column, whose centre is at x = 160.
  const std::uint32_t background = at(12, 360);
  std::vector<std::uint32_t> cells;
  int badges = 0;  // the installed game's badge sits at its cell's lower right
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 6; ++c) {
      // Cell centres in pixels from the top left: x runs from 160 to 1120 in steps of 192, and y
      // is 266 for the first row and 466 for the second. A change to the screen's layout has to be
      // repeated here.
      const int x = 640 - 480 + 192 * c, y = 360 - (100 - 200 * r - 6);
      cells.push_back(at(x - 50, y - 50));
      // Compares a point near the lower edge with the colour just stored, so it must follow the
      // push. Without a badge both points show the plain icon colour and nothing is added.
      badges += at(x + 48 - 26, y + 48) != cells.back();
    }
  // Exactly one, for game3, which the script marked as installed.
  EXPECT_EQ(badges, 1);
  for (std::uint32_t v : cells) EXPECT_NE(v, background);
  std::sort(cells.begin(), cells.end());
  // Twelve games have twelve hues, but the dimmed icon mixes with what lies behind it, so one
  // match is tolerated.
  EXPECT_GE(std::unique(cells.begin(), cells.end()) - cells.begin(), 11) << "twelve icons, one of them dimmed";
  fs::remove_all(tmp);
}

}  // namespace
#endif
