// The typed message bridge: every host message type with a good message, malformed messages
// dropped with one log line and no change, the screens plugged in through their interfaces, and
// every send operation's shape on the host contract.
#include <gtest/gtest.h>

#include <climits>

#include "engine/Console.h"
#include "game/bridge/AdaptManager.h"
#include "game/bridge/MoreManager.h"
#include "game/data/FileManager.h"
#include "game/data/MetaInfo.h"
#include "game/support/TextManager.h"
#include "game/ui/MultiMatchPopup.h"
#include "game/ui/UIManager.h"
#include "tests/game/test_host_fixture.h"
#include "tests/game/test_records_fixture.h"

using game::AdaptManager;
using game::HostActivity;
using game::MainManager;
using game::RECVTYPE;

namespace {

// A screen of each kind the bridge talks to, recording what it was asked.
class FakeScreen : public game::ViewBase,
                   public game::AdaptLobbyTarget,
                   public game::AdaptShopTarget,
                   public game::AdaptResultTarget,
                   public game::AdaptGameTarget {
 public:
  // Calls are kept in the order they arrive. Tests compare the whole list, so an extra, missing or
  // reordered call fails as well.
  std::vector<std::string> got;
  // The view's name goes in front because several fake screens share this method: a lobby logs
  // "MainView.Refresh", a shop "ShopPopup.Refresh".
  void Refresh() override { got.push_back(_viewName + ".Refresh"); }
  void Refresh_ItemList() override { got.push_back("Refresh_ItemList"); }
  void Refresh_Gold(std::int32_t gold, bool immediate) override {
    // The suffix appears only for an immediate refresh, so "Refresh_Gold 400 now" checks both the
    // amount and the flag in one string.
    got.push_back("Refresh_Gold " + std::to_string(gold) + (immediate ? " now" : ""));
  }
  void Refresh_RewardBtns() override { got.push_back("Refresh_RewardBtns"); }
  void Refresh_Multi() override { got.push_back("Refresh_Multi"); }
  void RecvGhostData(const std::string& data) override { got.push_back("RecvGhostData " + data); }
  // Only the action's name is kept; the options passed with it are ignored and so go unchecked
  // here.
  void RunGameAction(GameAction action, const game::Options&) override {
    got.push_back(std::string("RunGameAction ") + ToString(action));
  }
  void Initialize(const game::Options& options) override {
    std::string line = "Initialize";
    // Only the keys are recorded, not their values. A match start therefore reads "Initialize
    // mapIndex name1 name2 nation1 nation2" whatever the players are called.
    for (const auto& [key, value] : options.values()) line += " " + key;
    got.push_back(line);
  }
};

// The view stack tells views apart by class name: one fake class per screen.
#define FAKE_SCREEN(Name)              \
  class Name : public FakeScreen {     \
    CURBSIDE_COMPONENT(Name)           \
  };
// These classes live in the unnamed namespace, so the MultiMatchPopup made here is a different
// type from game::MultiMatchPopup. The match test uses both: the game's own popup through a cast,
// then this fake through Open.
FAKE_SCREEN(MainView)
FAKE_SCREEN(ShopPopup)
FAKE_SCREEN(GameResultPopup)
FAKE_SCREEN(GameView)
FAKE_SCREEN(MultiMatchPopup)

namespace plain {
// A lobby that does not take the bridge's messages.
class MainView : public game::ViewBase {
  // It carries the same class name as the fake lobby but implements none of the Adapt interfaces.
  // The nested namespace lets both classes exist side by side.
  CURBSIDE_COMPONENT(MainView)
};
}  // namespace plain

// Everything a host message may change, to compare before and after.
struct State {
  // The two records are held as serialised documents, so a change to any field that is written out
  // shows up in a plain string comparison.
  std::string record, hard;
  Consts::LANGUAGE language;
  std::string appName, appVersion, nation;
  std::vector<std::string> prices;
  bool signIn, multiPlaying, multiEnemyDisconnect, multiMyRematch, multiEnemyRematch, video1, video2;
  // Calls made to the host count as state too: a message that must change nothing must also send
  // nothing.
  std::vector<std::string> hostCalls;
  bool operator==(const State&) const = default;
};

// Fixture for the bridge tests: a fake host records outgoing calls, Host() feeds incoming messages
// through the node, and Snapshot() captures what a message could alter. The loader and the volume
// hook are static, so SetUp has to put them into a known state for each test.
class Bridge : public RecordsFixture {
 protected:
  void SetUp() override {
    RecordsFixture::SetUp();
    HostActivity::DeliverPending();
    HostActivity::TakeJournal();
    bridge = AdaptManager::Instance();
    main = MainManager::Instance();
    savedLoad_ = AdaptManager::sceneLoad;
    // With no loader set, a test that starts a match has to install its own, or else exercises the
    // case where there is none.
    AdaptManager::sceneLoad = nullptr;
    // The lambda captures nothing, which is why bgmVolume is a static member. The start value of
    // -1 is neither of the volumes the tests expect, so a hook that was not called is noticed.
    game::MainManager::audioHooks.setVolumeBgm = [](float v) { bgmVolume = v; };
    bgmVolume = -1;
    engine::Log::Drain();
  }
  void TearDown() override {
    // The match test installs a loader that holds a reference to a local vector. Putting the saved
    // one back keeps that dangling reference from outliving the test.
    AdaptManager::sceneLoad = savedLoad_;
    RecordsFixture::TearDown();
  }

  // The host's call, delivered as the host's are: by node name, at the next frame.
  std::vector<std::string> Host(const std::string& entry, const std::string& text) {
    // Draining first throws away older lines, so the returned log holds only what this one message
    // caused. The frame must run before the second drain, because sending alone does not yet
    // deliver the message.
    engine::Log::Drain();
    HostActivity::SendMessage("AdaptManager", entry, text);
    engine::Engine::Frame();
    return engine::Log::Drain();
  }

  // The values are given by position and must stay in the order of State's fields. A new field has
  // to be added in both places, or the comparison will not cover it.
  State Snapshot() {
    return State{Consts::ToDocument(main->GetUserInfo()), Consts::ToDocument(main->GetHardWareInfo()), main->language,
                 main->appName, main->appVersion, main->nation, main->InAppPriceList, main->signIn,
                 main->multiPlaying, main->multiEnemyDisconnect, main->multiMyRematch, main->multiEnemyRematch,
                 main->adsVideoReady1(), main->adsVideoReady2(), fake.calls};
  }

  // Puts a fake screen on the view stack under its class name, the name the bridge looks it up by.
  // The pointer comes back as FakeScreen so that a test can read what the screen was asked.
  template <class T>
  FakeScreen* Open() {
    engine::Node* n = engine::Node::Create(T::kClassName);
    auto* view = n->AddComponent<T>();
    view->_viewName = T::kClassName;
    game::UIManager::Instance()->PushViewStack(view);
    return view;
  }

  static inline float bgmVolume = -1;
  // It must be declared before the scope that takes its address: members are destroyed in reverse
  // order, so the scope ends while the fake still exists.
  host_test::FakeHostActivity fake;
  host_test::ScopedHost scope{&fake};
  AdaptManager* bridge = nullptr;
  // Fetched once in SetUp. A test that calls Restart has to fetch it again before using it.
  MainManager* main = nullptr;

 private:
  game::AdaptSceneLoad savedLoad_;
};

using host_test::LogHas;

TEST_F(Bridge, HostReportsReachTheRecords) {
  // The number before the first bar chooses the message type and the rest are its fields, so
  // "0|Curbside" is type 0 with one text field.
  Host("AdaptReceiveString", "0|Curbside");
  Host("AdaptReceiveString", "1|2.3.4");
  EXPECT_EQ(main->appName, "Curbside");
  EXPECT_EQ(main->appVersion, "2.3.4");

  // Japanese through the number entry; the labels follow each report.
  lang::Lang::Clear();
  // The labels were cleared just before, so finding the Japanese one afterwards shows that the
  // message itself loaded them.
  Host("AdaptReceiveInt", "2|2");
  EXPECT_EQ(main->language, Consts::LANGUAGE::JA);
  EXPECT_EQ(lang::Lang::Get("PAUSE"), "ポーズ");
  Host("AdaptReceiveInt", "2|5");
  EXPECT_EQ(main->language, Consts::LANGUAGE::DE);
  const auto german = game::FileManager::Instance()->ReadText(Consts::LANGUAGE::DE);
  // This stops the test before german[7] is read if the file holds fewer than eight texts.
  ASSERT_GT(german.size(), 7u);
  EXPECT_EQ(game::TextManager::Instance()->GetText(game::TextList::REWARD_SUCCESS), german[7]);
  EXPECT_EQ(lang::Lang::currentLanguage(), "de");
  EXPECT_EQ(lang::Lang::Get("PAUSE"), "Pause");
  // "Pause" is spelled alike in English and German, so a second label is needed to show that the
  // German table is the one in use.
  EXPECT_EQ(lang::Lang::Get("RESUME"), "Fortsetzen");

  Host("AdaptReceiveString", "3|kr");
  EXPECT_EQ(main->nation, "kr");
  Host("AdaptReceiveString", "3|US");
  EXPECT_EQ(main->nation, "us") << "a country code is kept in lower case";

  // Seven fields arrive for six price slots. The empty second field leaves "buy" at index 1, and
  // the seventh, $99.99, is not stored.
  const auto log = Host("AdaptReceiveString", "4|$0.99||$4.99|$9.99|$19.99|$49.99|$99.99");
  EXPECT_EQ(main->InAppPriceList,
            (std::vector<std::string>{"$0.99", "buy", "$4.99", "$9.99", "$19.99", "$49.99"}));
  EXPECT_TRUE(LogHas(log, "gold pack 1 came without a price")) << "an empty price keeps the old text";

  const std::string record = Consts::ToDocument(main->GetUserInfo());
  Host("AdaptReceive", "5");
  EXPECT_TRUE(main->signIn);
  Host("AdaptReceive", "6");
  EXPECT_EQ(Consts::ToDocument(main->GetUserInfo()), record) << "sign-in and sign-out leave the progress alone";
  // No file was written, so none of the messages above triggered a save of the player record.
  EXPECT_FALSE(Has("Json/userInfo.json"));
  EXPECT_TRUE(fake.calls.empty()) << "nothing of these is answered";
}

TEST_F(Bridge, GoldMessagesPayAndStore) {
  // Type 7 only marks the second video as ready; the payment comes with type 8, which clears both
  // ready flags.
  auto log = Host("AdaptReceive", "7");
  EXPECT_TRUE(LogHas(log, "AdsReadyReceive"));
  EXPECT_TRUE(main->adsVideoReady2());

  Host("AdaptReceive", "8");
  EXPECT_EQ(main->GetUserGold(), 100 + Consts::MetaInfo::adsVideoGold);
  EXPECT_FALSE(main->adsVideoReady1());
  EXPECT_FALSE(main->adsVideoReady2());
  // The player starts with 100 gold and the video pays 300, so the stored document must already
  // say 400: the payment is saved at once, not just held in memory.
  EXPECT_NE(Stored("Json/userInfo.json").find(R"("gold":400)"), std::string::npos);

  // The field is used directly as an index into the pack list, so 2 means the third pack.
  Host("AdaptReceiveInt", "9|2");
  EXPECT_EQ(main->GetUserGold(), 400 + Consts::MetaInfo::InAppGoldList[2]);

  // The amount is read back here so that the next checks do not depend on what the pack was worth.
  const std::int32_t before = main->GetUserGold();
  log = Host("AdaptReceiveInt", "11|50");
  EXPECT_EQ(main->GetUserGold(), before + 50);
  EXPECT_NE(Stored("Json/userInfo.json").find("\"gold\":" + std::to_string(before + 50)), std::string::npos);
  EXPECT_TRUE(game::UIManager::Instance()->IsTopView("RewardPopup")) << "the reward popup opens";

  for (const char* nothing : {"11|0", "11|-20"}) {
    log = Host("AdaptReceiveInt", nothing);
    EXPECT_EQ(main->GetUserGold(), before + 50) << nothing;
    EXPECT_TRUE(game::UIManager::Instance()->IsTopView("MessagePopup")) << nothing << ": the failure message opens, not the reward";
    // The popup is hidden before the next round; otherwise the second check could pass on the
    // popup left by the first.
    game::UIManager::Instance()->Hide("MessagePopup", false);
  }
  // Every store went to the host's saved-game service too.
  size_t saves = 0;
  // A find anchored at position 0 acts as a starts-with test, and its true or false adds 1 or 0.
  // The three saves belong to the video, the pack and the reward of 50; the rewards of 0 and -20
  // add none.
  for (auto& c : fake.calls) saves += c.rfind("recv(11, ", 0) == 0;
  EXPECT_EQ(saves, 3u);
  EXPECT_TRUE(LogHas(engine::Log::All(), "CUSTOM sendGooPlaySave : {\"saveCount\":3"));
}

// A saved game replaces the local record only if it parses as a complete record and its saveCount
// is higher than the local one. Each refusal must leave memory, the stored file and the host calls
// as they were.
TEST_F(Bridge, SavedGameIsTakenOnlyWhenWholeAndNewer) {
  main->ClearStage(1, 3);  // local count 1
  Consts::UserInfo cloud;
  cloud.saveCount = 9;
  cloud.gold = 777;
  // These add up to 3 + 3 + 3 + 2 = 11 stars, the total expected once the record has been taken.
  cloud.starList = {3, 3, 3, 2};
  const std::string good = Consts::ToDocument(cloud);

  // Not a player record: refused with a log line, the player's own record untouched.
  std::string missing = good;
  // The key and its array are swapped for an unrelated member, so the text stays valid JSON and
  // only the missing key can be the reason for refusal. The length is that of the exact text,
  // which relies on the document being written without spaces.
  missing.replace(missing.find(R"("starList")"), std::string(R"("starList":[3,3,3,2])").size(), R"("x":1)");
  std::string wrongType = good;
  // Putting the gold in quotes turns the number into a string and leaves the rest of the record
  // intact.
  wrongType.replace(wrongType.find("777"), 3, "\"777\"");
  // Everything up to the first comma is replaced, which relies on saveCount being the first
  // member. At 2147483647 an int32 count cannot rise any further, so such a record is refused even
  // though it is newer.
  const std::string full = R"({"saveCount":2147483647)" + good.substr(good.find(','));
  const std::pair<std::string, const char*> refused[] = {
      {"not json", "is not JSON"},
      {"[1,2]", "is not a JSON object"},
      {R"({"saveCount":99})", "has no \"gold\""},
      {missing, "has no \"starList\""},
      {wrongType, "wrong type"},
      {full, "leaves no room"},
  };
  for (const auto& [text, why] : refused) {
    const State before = Snapshot();
    const std::string stored = Stored("Json/userInfo.json");
    const auto log = Host("AdaptReceiveString", "10|" + text);
    EXPECT_TRUE(LogHas(log, why)) << text;
    EXPECT_TRUE(Snapshot() == before) << text;
    EXPECT_EQ(Stored("Json/userInfo.json"), stored) << text;
  }

  // An empty text does nothing; an older or equal count is ignored.
  const State before = Snapshot();
  Host("AdaptReceiveString", "10|");
  // The local count is also 1, so this is the equal case: a tie keeps the local record.
  cloud.saveCount = 1;
  Host("AdaptReceiveString", "10|" + Consts::ToDocument(cloud));
  EXPECT_TRUE(Snapshot() == before);

  Host("AdaptReceiveString", "10|" + good);
  EXPECT_EQ(main->GetUserGold(), 777);
  EXPECT_EQ(main->GetTotalStar(), 11);
  // The record came with count 9 and the local one ends at 11, so the count moves on after the
  // record is taken.
  EXPECT_EQ(main->GetUserInfo().saveCount, 11);

  // Out-of-range values of a newer record are mended on the way in, each with its log line.
  Consts::UserInfo odd;
  // 50 is above the local 11, so the record is accepted and its bad values reach the repair step
  // instead of being ignored as old.
  odd.saveCount = 50;
  odd.gold = -30;
  odd.carIndex = 40;
  odd.starList.assign(700, 2);
  const auto log = Host("AdaptReceiveString", "10|" + Consts::ToDocument(odd));
  EXPECT_EQ(main->GetUserGold(), 0);
  EXPECT_EQ(main->GetCarIndex(), 0);
  EXPECT_EQ(main->GetUserInfo().starList.size(), 600u);
  // The list is cut from 700 entries to 600, and 600 stages at 2 stars each give 1200.
  EXPECT_EQ(main->GetTotalStar(), 1200);
  for (const char* fix : {"negative gold -30 set to 0", "carIndex 40 is not a car", "starList had 700 entries"})
    EXPECT_TRUE(LogHas(log, fix)) << fix;
}

// Adding one to INT_MAX would overflow a signed int, so the count has to stay put while the
// progress itself is still saved.
TEST_F(Bridge, AStoredCountAtItsLimitStaysThere) {
  Consts::UserInfo worn;
  worn.saveCount = INT_MAX;
  Store("Json/userInfo.json", Consts::ToDocument(worn));
  // The worn record is put in storage first and the game restarted, so that it is loaded the way a
  // real one would be. The manager is then fetched afresh.
  Restart();
  main = MainManager::Instance();
  main->ClearStage(1, 2);
  EXPECT_EQ(main->GetUserInfo().saveCount, INT_MAX);
  EXPECT_NE(Stored("Json/userInfo.json").find(R"("starList":[2])"), std::string::npos) << "the write still happens";
  EXPECT_FALSE(LogWith("saveCount is at its limit").empty());
}

TEST_F(Bridge, MatchMessagesDriveTheMultiFlagsAndTheHost) {
  // A fixed random source makes the map choice predictable: with a lower bound of 1 it returns 7,
  // the number expected both in the host call and in the match against the made-up opponent.
  game::MainManager::randomSource = [](std::int32_t lo, std::int32_t) { return lo + 6; };
  Host("AdaptReceiveString", "12|KR|Big Driver");
  // The cast is to the game's own popup class, since this first message makes the bridge open the
  // real one. The fake takes its place further down.
  auto* opened = dynamic_cast<game::MultiMatchPopup*>(game::UIManager::Instance()->GetView("MultiMatchPopup"));
  ASSERT_NE(opened, nullptr) << "the match popup opens";
  EXPECT_EQ(opened->name1, "Big Driver");
  EXPECT_EQ(opened->nation1, "kr");
  game::UIManager::Instance()->Hide("MultiMatchPopup", true);
  // The popup has to be gone before the start message arrives, because an open one would receive
  // the match instead of the scene loader.
  engine::Engine::Frame();

  Host("AdaptReceive", "14");
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"recv(27, 7, 0, 0)"}));

  // No popup open: the match starts at once through the scene loader.
  std::vector<std::string> loads;
  // Each load is flattened into one line. The "?" defaults make a missing option visible in the
  // comparison.
  AdaptManager::sceneLoad = [&](const std::string& scene, std::int32_t stage, GameMode mode, bool delay,
                                const game::Options& o) {
    loads.push_back(scene + " " + std::to_string(stage) + " " + ToString(mode) + (delay ? " delay" : "") + " " +
                    o.Get<std::string>("name2", "?") + "/" + o.Get<std::string>("nation2", "?") +
                    (o.Get<bool>("isRealMulti", false) ? " real" : " made-up"));
    return true;
  };
  // Two leftover flags are set on purpose, so that the checks below prove the match start clears
  // them.
  main->multiMyRematch = main->multiEnemyDisconnect = true;
  // The fields are own nation, own name, opponent's nation, opponent's name and map. Map 33 is
  // used as given and marks a real opponent; -1 in the next message means a made-up opponent and a
  // map drawn at random, here 7.
  Host("AdaptReceiveString", "15|kr|Me|US|You|33");
  Host("AdaptReceiveString", "15|kr|Me|gb|Bot|-1");
  EXPECT_EQ(loads, (std::vector<std::string>{"Scene/Game 33 GM_MULTI You/us real", "Scene/Game 7 GM_MULTI Bot/gb made-up"}));
  EXPECT_TRUE(main->multiPlaying);
  EXPECT_FALSE(main->multiMyRematch || main->multiEnemyDisconnect || main->multiEnemyRematch);

  // With the popup open, it is initialised again instead.
  FakeScreen* popup = Open<MultiMatchPopup>();
  Host("AdaptReceiveString", "12|kr|Big Driver");
  Host("AdaptReceive", "13");
  Host("AdaptReceiveString", "15|kr|Me|us|You|12");
  EXPECT_EQ(popup->got, (std::vector<std::string>{"Initialize name1 nation1", "Initialize isWaiting",
                                                  "Initialize mapIndex name1 name2 nation1 nation2"}));
  // The count is still 2 from the earlier starts, so the open popup took over the match and the
  // loader was not called again.
  EXPECT_EQ(loads.size(), 2u);

  // A rematch asked by both sends the start, then the toast.
  fake.calls.clear();
  // The rematch starts only when both sides want it. The player's own wish is set here and message
  // 17 supplies the opponent's.
  main->multiMyRematch = true;
  Host("AdaptReceive", "17");
  const std::string rematch = game::TextManager::Instance()->GetText(game::TextList::MULTI_REMATCH);
  ASSERT_EQ(fake.calls.size(), 2u);
  EXPECT_EQ(fake.calls[0], "recv(31, 0, 0, 0)");
  // Describe returns the arguments with an opening bracket, which substr(1) drops because
  // "recv(21, " already has one.
  EXPECT_EQ(fake.calls[1], "recv(21, " + HostActivity::Describe({rematch}).substr(1));
  EXPECT_TRUE(main->multiEnemyRematch);

  // Ghost data reaches the open play view; a disconnect runs its game action.
  game::UIManager::Instance()->Hide("MultiMatchPopup", true);
  FakeScreen* play = Open<GameView>();
  Host("AdaptReceiveString", "16|track-data");
  fake.calls.clear();
  // The match is still marked as playing, so this disconnect tells the host. It also clears
  // multiPlaying, which is why the next one sends nothing, although the play view still gets its
  // game action.
  Host("AdaptReceive", "19");
  EXPECT_EQ(fake.calls.size(), 2u) << "the first disconnect while playing: toast and exit";
  EXPECT_EQ(fake.calls.back(), "recv(30, 0, 0, 0)");
  Host("AdaptReceive", "18");
  EXPECT_EQ(fake.calls.size(), 2u) << "a second disconnect sends nothing";
  EXPECT_EQ(play->got, (std::vector<std::string>{"RecvGhostData track-data", "RunGameAction GA_ENEMYDISCONNECT",
                                                 "RunGameAction GA_SELFDISCONNECT"}));
  EXPECT_FALSE(main->multiPlaying);
  EXPECT_TRUE(main->multiEnemyDisconnect);
}

TEST_F(Bridge, SoundMessageSetsTheMusicVolume) {
  Host("AdaptReceiveInt", "20|0");
  EXPECT_EQ(bgmVolume, 0.0f);
  Host("AdaptReceiveInt", "20|1");
  EXPECT_EQ(bgmVolume, 1.0f);
  // With the music switched off, the same message that gave 1 a moment ago must give 0.
  main->SetAudioBgm(false);
  Host("AdaptReceiveInt", "20|1");
  EXPECT_EQ(bgmVolume, 0.0f) << "the music setting still decides";
}

TEST_F(Bridge, MalformedMessagesAreDroppedWithOneLogLineAndNoChange) {
  struct Case {
    const char* entry;
    std::string text;
    // A part of the expected log line, enough to tell which check rejected the message.
    const char* why;
  };
  // Many rows sit just outside a limit: language 16 where the last is 15, pack 6 where the last is
  // 5, map 51 and map 0 around the range 1 to 50. 4294967297 is 2^32 + 1, which would wrap to the
  // valid language 1 if it were cut to 32 bits before the range check.
  const std::vector<Case> cases = {
      {"AdaptReceive", "", "the type \"\" is not a decimal number"},
      {"AdaptReceive", "x", "is not a decimal number"},
      {"AdaptReceive", " 5", "is not a decimal number"},
      {"AdaptReceive", "+5", "is not a decimal number"},
      {"AdaptReceive", "5 ", "is not a decimal number"},
      {"AdaptReceive", "99999999999", "is not a decimal number"},
      {"AdaptReceive", "21", "type 21 is not a message the game knows"},
      {"AdaptReceive", "-1", "type -1 is not a message the game knows"},
      {"AdaptReceive", "2", "LANGUAGE (2) needs a number and came through AdaptReceive"},
      {"AdaptReceiveInt", "2", "LANGUAGE (2) came without its number"},
      {"AdaptReceiveInt", "2|", "is not a decimal int32"},
      {"AdaptReceiveInt", "2|de", "is not a decimal int32"},
      {"AdaptReceiveInt", "2|2.5", "is not a decimal int32"},
      {"AdaptReceiveInt", "2|4294967297", "is not a decimal int32"},
      {"AdaptReceiveInt", "2|16", "language 16 is not one of the 16"},
      {"AdaptReceiveInt", "2|-1", "language -1 is not one of the 16"},
      {"AdaptReceiveInt", "9|6", "no gold pack 6"},
      {"AdaptReceiveInt", "9|-1", "no gold pack -1"},
      {"AdaptReceiveInt", "11|lots", "is not a decimal int32"},
      {"AdaptReceiveInt", "0|5", "APPNAME (0) needs text fields and came through AdaptReceiveInt"},
      {"AdaptReceiveString", "2|5", "LANGUAGE (2) needs a number and came through AdaptReceiveString"},
      {"AdaptReceiveString", "0", "APPNAME (0) needs 1 text field, got 0"},
      {"AdaptReceiveString", "3", "NATION (3) needs 1 text field, got 0"},
      {"AdaptReceiveString", "3|korea", "nation \"korea\" is not a two-letter country code"},
      {"AdaptReceiveString", "3|../x", "is not a two-letter country code"},
      {"AdaptReceiveString", "3|", "is not a two-letter country code"},
      {"AdaptReceiveString", "4", "INAPPLIST (4) needs 1 text field, got 0"},
      {"AdaptReceiveString", "10", "SAVEDGAME_LOAD (10) needs 1 text field, got 0"},
      {"AdaptReceiveString", "12|kr", "GAME_MATCHROOMCREATE (12) needs 2 text fields, got 1"},
      {"AdaptReceiveString", "12|k9|Me", "is not a two-letter country code"},
      {"AdaptReceiveString", "15|kr|Me|us|You", "GAME_MATCHSTART (15) needs 5 text fields, got 4"},
      {"AdaptReceiveString", "15|kr|Me|us|You|51", "map index \"51\" is not -1 or a map from 1 to 50"},
      {"AdaptReceiveString", "15|kr|Me|us|You|0", "map index \"0\""},
      {"AdaptReceiveString", "15|kr|Me|us|You|x", "map index \"x\""},
      {"AdaptReceiveString", "15|kr|Me|u/s|You|3", "is not a two-letter country code"},
      {"AdaptReceiveString", "16", "GAME_CROSSDATA (16) needs 1 text field, got 0"},
      {"AdaptReceiveString", "0|" + std::string(1u << 21, 'a'), "longer than any the bridge knows"},
      {"AdaptReceiveByteArray", "16|1|256", "byte field 2 \"256\" is not a value from 0 to 255"},
      {"AdaptReceiveByteArray", "5|x", "byte field 1 \"x\""},
      {"AdaptReceiveByteArray", "2|1", "LANGUAGE (2) needs a number and came through AdaptReceiveByteArray"},
  };
  // Set away from its default so that a message that wrongly cleared it would show in the
  // snapshot.
  main->multiPlaying = true;
  for (const auto& c : cases) {
    const State before = Snapshot();
    const auto log = Host(c.entry, c.text);
    // This has to be an assertion, since log[0] is read next. The text is cut to 40 characters to
    // keep the two-million-character case out of the failure output.
    ASSERT_EQ(log.size(), 1u) << c.entry << " " << c.text.substr(0, 40);
    EXPECT_NE(log[0].find(std::string("AdaptManager.") + c.entry + ": "), std::string::npos) << log[0];
    EXPECT_NE(log[0].find(c.why), std::string::npos) << log[0];
    EXPECT_NE(log[0].find("message dropped"), std::string::npos) << log[0];
    EXPECT_TRUE(Snapshot() == before) << c.entry << " " << c.text.substr(0, 40);
  }
  EXPECT_FALSE(Has("Json/userInfo.json"));

  // Extra fields after those a type reads are not a fault; bytes are read and used by nobody.
  Host("AdaptReceiveInt", "2|5|extra");
  EXPECT_EQ(main->language, Consts::LANGUAGE::DE);
  const auto log = Host("AdaptReceiveByteArray", "13|0|255");
  // 0 and 255 are both ends of the byte range and pass without a log line. The streamed front() is
  // evaluated only when the check fails, which is when the log has a line to show.
  EXPECT_TRUE(log.empty()) << log.front();
}

// Calling Receive directly skips the text parsing, so the checks on field count, type and range
// must hold there as well: two of five fields, an unknown type 40 and language 99. No frame is
// needed because nothing is queued.
TEST_F(Bridge, TypedCallsAreCheckedToo) {
  const State before = Snapshot();
  engine::Log::Drain();
  bridge->Receive(RECVTYPE::GAME_MATCHSTART, 0, {"kr", "Me"}, {});
  bridge->Receive(static_cast<RECVTYPE>(40), 0, {}, {});
  bridge->Receive(RECVTYPE::LANGUAGE, 99, {}, {});
  const auto log = engine::Log::Drain();
  ASSERT_EQ(log.size(), 3u);
  for (auto& l : log) EXPECT_NE(l.find("AdaptManager.Receive: "), std::string::npos) << l;
  EXPECT_TRUE(Snapshot() == before);
}

TEST_F(Bridge, OpenScreensArePluggedInThroughTheirInterfaces) {
  FakeScreen* lobby = Open<MainView>();
  FakeScreen* shop = Open<ShopPopup>();
  // Opened last, so the result popup is on top of the stack, as the disconnect check below
  // requires.
  FakeScreen* result = Open<GameResultPopup>();
  Host("AdaptReceive", "8");
  Host("AdaptReceiveInt", "9|0");
  // The comma is part of the price: only the bar separates fields.
  Host("AdaptReceiveString", "4|1,99 EUR");
  Host("AdaptReceiveString", "10|{}");
  EXPECT_EQ(lobby->got, (std::vector<std::string>{"MainView.Refresh", "MainView.Refresh", "MainView.Refresh",
                                                  "Refresh_ItemList"}));
  EXPECT_EQ(shop->got, (std::vector<std::string>{"ShopPopup.Refresh", "ShopPopup.Refresh"}));
  EXPECT_EQ(result->got, (std::vector<std::string>{"Refresh_Gold 400 now", "Refresh_RewardBtns"}));

  // A disconnect with the result popup on top: its rematch goes.
  Host("AdaptReceive", "18");
  EXPECT_EQ(result->got.back(), "Refresh_Multi");

  // A screen of that name that does not take bridge messages: a log line, the gold still paid.
  game::UIManager::Instance()->Cleanse();
  engine::Node* node = engine::Node::Create("MainView");
  auto* view = node->AddComponent<plain::MainView>();
  view->_viewName = "MainView";
  game::UIManager::Instance()->PushViewStack(view);
  const auto log = Host("AdaptReceive", "8");
  EXPECT_TRUE(LogHas(log, "the open MainView does not take bridge messages"));
  // 100 at the start, 300 for the first video, 300 for pack 0 and 300 for this last video make
  // 1000, so the unusable lobby did not cost the player the gold.
  EXPECT_EQ(main->GetUserGold(), 100 + 300 + 300 + 300);

  // The match without a scene loader: said, and nothing else happens.
  EXPECT_TRUE(LogHas(Host("AdaptReceiveString", "15|kr|Me|us|You|3"), "no scene loader to start the match"));
}

TEST_F(Bridge, EachSendOperationHasItsShape) {
  main->uuid = "0123456789AB";
  using A = AdaptManager;
  // Number operations carry their code and three numbers, padded with zeros; text operations carry
  // the code and the text alone. Codes 11 and 27 are left out of the table because their content
  // depends on the stored record and on a random map, and both are checked further down.
  const std::vector<std::pair<std::function<bool()>, std::string>> cases = {
      {[] { return A::SendUUID(); }, R"(recv(0, "0123456789AB"))"},
      {[] { return A::SendAppName(); }, "recv(1, 0, 0, 0)"},
      {[] { return A::SendAppVersion(); }, "recv(2, 0, 0, 0)"},
      {[] { return A::SendSignIn(); }, "recv(3, 0, 0, 0)"},
      {[] { return A::SendSignOut(); }, "recv(4, 0, 0, 0)"},
      {[] { return A::SendInappPurchase(4); }, "recv(5, 4, 0, 0)"},
      {[] { return A::SendReward(); }, "recv(6, 0, 0, 0)"},
      {[] { return A::SendLeaderboards(); }, "recv(7, 0, 0, 0)"},
      {[] { return A::SendAchivements(); }, "recv(8, 0, 0, 0)"},
      {[] { return A::SendLeaderboardRecode(1, 20); }, "recv(9, 1, 20, 0)"},
      {[] { return A::SendAchievementRecode(14, 3); }, "recv(10, 14, 3, 0)"},
      {[] { return A::SendShowMidAd(); }, "recv(12, 0, 0, 0)"},
      {[] { return A::SendHideMidAd(); }, "recv(13, 0, 0, 0)"},
      {[] { return A::SendShowBarAd(); }, "recv(14, 0, 0, 0)"},
      {[] { return A::SendHideBarAd(); }, "recv(15, 0, 0, 0)"},
      {[] { return A::SendFullAd(); }, "recv(16, 0, 0, 0)"},
      {[] { return A::SendRewardAd(); }, "recv(17, 0, 0, 0)"},
      {[] { return A::SendFacebook(); }, "recv(18, 0, 0, 0)"},
      {[] { return A::SendYoutube(); }, "recv(19, 0, 0, 0)"},
      {[] { return A::SendShare(); }, "recv(20, 0, 0, 0)"},
      {[] { return A::SendToastMessage("Parked!"); }, R"(recv(21, "Parked!"))"},
      {[] { return A::SendToastQuickMessage("Quick"); }, R"(recv(22, "Quick"))"},
      {[] { return A::SendReview("Curbside"); }, R"(recv(23, "Curbside"))"},
      {[] { return A::SendMoreGame(); }, "recv(24, 0, 0, 0)"},
      {[] { return A::SendHelp(); }, "recv(25, 0, 0, 0)"},
      {[] { return A::SendMultiplay(); }, "recv(26, 0, 0, 0)"},
      {[] { return A::SendGameCrossData("1,2,3"); }, R"(recv(28, "1,2,3"))"},
      {[] { return A::SendGameRematch(); }, "recv(29, 0, 0, 0)"},
      {[] { return A::SendGameExit(); }, "recv(30, 0, 0, 0)"},
      {[] { return A::SendGameStartRematch(); }, "recv(31, 0, 0, 0)"},
      {[] { return A::SendLanguage(Consts::LANGUAGE::TH); }, "recv(32, 13, 0, 0)"},
      {[] { return A::send(game::SENDTYPE::GAME_CROSSDATA, game::HostBytes{7, 8}); }, "recv(28, 2 bytes)"},
  };
  for (auto& [send, line] : cases) {
    // Clearing before each call lets the comparison demand exactly one message per operation.
    fake.calls.clear();
    EXPECT_TRUE(send()) << line;
    EXPECT_EQ(fake.calls, (std::vector<std::string>{line}));
  }
  // The map is drawn at random, so the call is repeated and only its range checked. stoi reads the
  // digits after the prefix and stops at the comma.
  for (int i = 0; i < 20; ++i) {
    fake.calls.clear();
    A::SendMultiplay_MapIndex();
    ASSERT_EQ(fake.calls.size(), 1u);
    const int map = std::stoi(fake.calls[0].substr(std::string("recv(27, ").size()));
    EXPECT_TRUE(map >= 1 && map <= 50) << fake.calls[0];
  }
  // Valid languages run from 0 to 15, so 16 is refused and the send reports false.
  EXPECT_FALSE(A::SendLanguage(static_cast<Consts::LANGUAGE>(16)));

  // The saved game is the stored document, as stored.
  main->ClearStage(2, 2);
  // Clearing a stage saves the record and thereby already sends it to the host, so those calls and
  // log lines are removed before the explicit send is checked.
  fake.calls.clear();
  engine::Log::Drain();
  EXPECT_TRUE(A::SendGooglePlaySave());
  const std::string stored = Stored("Json/userInfo.json");
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"recv(11, " + HostActivity::Describe({stored}).substr(1)}));
  EXPECT_TRUE(LogHas(engine::Log::Drain(), "CUSTOM sendGooPlaySave : " + stored));
}

TEST_F(Bridge, SendCommandSendsOneMessage) {
  engine::Console::BeginCapture();
  // Seven commands in one script: three good ones, then a missing number, a bad number, an unknown
  // operation and a bare send. "Well parked" must arrive as one text despite the space, and "de"
  // is turned into its number, 5.
  engine::Console::ExecuteScript("send SendInappPurchase 2; send SendToastMessage Well parked; send SendLanguage de;"
                                 "send SendInappPurchase; send SendInappPurchase x; send Nothing; send");
  const auto out = engine::Console::EndCapture();
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"recv(5, 2, 0, 0)", R"(recv(21, "Well parked"))", "recv(32, 5, 0, 0)"}));
  // At least seven lines are required so that the indexes below are valid; what the bare send
  // prints is not pinned down.
  ASSERT_GE(out.size(), 7u);
  EXPECT_EQ(out[0], "sent");
  EXPECT_EQ(out[3], "usage: send SendInappPurchase <pack>");
  EXPECT_EQ(out[4], "usage: send SendInappPurchase <pack>");
  EXPECT_EQ(out[5], "send: no operation Nothing");
}

using MoreGames = host_test::HostTest;

TEST_F(MoreGames, TheNodeTakesTheHostsCallsAndChecksThem) {
  game::MoreManager* more = game::MoreManager::Instance();
  // The host addresses its calls by node name, so asking for the instance must also have put a
  // node called MoreManager into the scene.
  ASSERT_NE(engine::Scene::Find("MoreManager"), nullptr);
  // A complete set has seven fields. The first row has all seven and fails on its http address;
  // the others show a wrong field count, platform key, image type, app identifier and number.
  const std::pair<std::string, const char*> sets[] = {
      {"AOS_PACKAGE|webp|kr|com.example.curbside|http://example.com/more.json|1|0", "only https is fetched"},
      {"AOS_PACKAGE|webp|kr", "has 3 fields, not 7"},
      {"WIN|webp|kr|a|b|1|0", "no known platform key"},
      {"iOS_APPID|gif|kr|a|b|1|0", "no known image type"},
      {"iOS_APPID|png|kr||b|1|0", "no app identifier"},
      {"iOS_APPID|png|kr|a|b|wide|0", "not an integer"},
  };
  for (const auto& [text, logged] : sets) {
    HostActivity::SendMessage("MoreManager", "NativeMoreSet", text);
    engine::Engine::Frame();
    EXPECT_TRUE(LogHas(engine::Log::Drain(), logged)) << text;
  }
  // All four are sent before a single frame, so they are delivered together and keep their order.
  // The empty one is logged and skipped, and the repeated com.example.a is kept only once.
  for (const char* p : {"com.example.a", "", "com.example.b", "com.example.a"})
    HostActivity::SendMessage("MoreManager", "NativeInstallPackage", p);
  engine::Engine::Frame();
  EXPECT_EQ(more->m_strInstallList(), (std::vector<std::string>{"com.example.a", "com.example.b"}));
  EXPECT_TRUE(LogHas(engine::Log::Drain(), "an empty identifier"));
}

}  // namespace
