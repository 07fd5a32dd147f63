// The advertising channel: the switch request against a loopback server, the one-time set-up
// command, and which request's callback a completion runs.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "game/bridge/AdsManagerInfo.h"
#include "game/data/Const.h"
#include "game/data/MainManager.h"
#include "host/desktop/DesktopHost.h"
#include "tests/engine/test_http_server.h"
#include "tests/game/test_host_fixture.h"

namespace {

using game::AdsManagerInfo;
using game::HostActivity;
using host_test::FakeHostActivity;
using host_test::LogHas;
using host_test::ScopedHost;
using http_test::Answer;
using http_test::FramesUntil;
using http_test::LoopbackServer;

constexpr const char* kPath = "/s/SwitchingState.aspx";

// A switch answer: the server writes the document as a JSON string.
std::string Quoted(const std::string& document) { return engine::DumpJson(engine::Json(document)); }

// A loopback port with nobody listening.
std::string ClosedPortUrl() {
  // The server lives just long enough to be given a port. Its address is copied into url before
  // the delete, so the string outlives the object and names a port that has been closed again.
  LoopbackServer* gone = new LoopbackServer;
  const std::string url = gone->Url(kPath);
  delete gone;
  return url;
}

// Fixture that puts a recording host in place of the real one. The four Const flags and the server
// address are static and outlast a test, so the flags are cleared on the way in and both are put
// back on the way out; otherwise one test's switch answer would show up in the next.
class AdsChannel : public host_test::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    Const::adShow = Const::permanent_banner = Const::forceToExit = Const::autoVedio = false;
  }
  void TearDown() override {
    AdsManagerInfo::SetServerUrl("");
    Const::adShow = Const::permanent_banner = Const::forceToExit = Const::autoVedio = false;
    HostTest::TearDown();
  }
  // The channel's commands to the host so far.
  std::vector<std::string> Commands() const {
    std::vector<std::string> out;
    // Keeps the calls that begin with receiveQuenxMessage and cuts off the name, so
    // receiveQuenxMessage("{\"cmd\":\"6\"}") becomes ("{\"cmd\":\"6\"}"). Other host calls, such
    // as setListener, are left out, which lets a test count commands alone.
    for (const auto& c : host.calls)
      if (c.rfind("receiveQuenxMessage", 0) == 0) out.push_back(c.substr(c.find('(')));
    return out;
  }
  FakeHostActivity host;
  // Declared after host on purpose: members are destroyed in reverse order, so the scope ends
  // while the host it points to still exists.
  ScopedHost scoped{&host};
};

TEST_F(AdsChannel, TheSwitchAnswerDecidesTheSetUpCommand) {
  struct Case {
    const char* name;
    Answer answer;     // from the switch server
    bool reachable;    // false: nobody listens
    bool configured;   // false: no address at all
    const char* exit;  // of the set-up command
    bool adShow, banner, forceExit, autoVideo;
  };
  const std::string on1011 = Quoted(R"({"status":"1","data":{"1011":{"status":"1"}}})");
  const std::string features =
      Quoted(R"({"status":"1","data":{"1002":{"status":"1"},"1011":{"status":"0"},"1014":{"status":"1"}}})");
  const std::string off = Quoted(R"({"status":"0","data":{"1011":{"status":"1"}}})");
  // The expected flags show the rule: a top-level status of "1" turns adShow on, and 1011 then
  // sets both forceToExit and the command's exit value. With top-level "0" the inner 1011 counts
  // for nothing. The failure rows all end in the defaults, with exit "0".
  const Case cases[] = {
      {"status 1 with 1011", {200, on1011}, true, true, "1", true, false, true, false},
      {"features 1002 and 1014", {200, features}, true, true, "0", true, true, false, true},
      {"status 0 changes nothing", {200, off}, true, true, "0", false, false, false, false},
      {"an object, not a string",
       {200, R"({"status":"1","data":{"1011":{"status":"1"}}})"},
       true,
       true,
       "0",
       false,
       false,
       false,
       false},
      {"a string that is no object", {200, Quoted("on")}, true, true, "0", false, false, false, false},
      {"server error", {500, "oops"}, true, true, "0", false, false, false, false},
      {"unreachable", {}, false, true, "0", false, false, false, false},
      {"not configured", {}, true, false, "0", false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The channel is a single shared object, so without this reset Create would hand back the one
    // from the previous row, with its request already done.
    engine::Engine::ResetForTests();
    host.calls.clear();
    Const::adShow = Const::permanent_banner = Const::forceToExit = Const::autoVedio = false;
    LoopbackServer server;
    server.Set(kPath, c.answer);
    // The address must be set before Create, since nothing later in the test starts the request.
    // For the unreachable row the loopback server still runs, but the address points to another
    // port that has been closed.
    AdsManagerInfo::SetServerUrl(!c.configured ? "" : c.reachable ? server.Url(kPath) : ClosedPortUrl());
    // The deployment's setting is absent in tests, so an empty override means "not configured".
    ASSERT_EQ(AdsManagerInfo::ServerUrl().empty(), !c.configured);
    AdsManagerInfo* ads = AdsManagerInfo::Create();
    ASSERT_TRUE(FramesUntil([&] { return ads->requestDone(); }));
    // Comparing the whole list also proves the count: one set-up command goes out per channel,
    // even when the request fails or is never made.
    EXPECT_EQ(Commands(),
              (std::vector<std::string>{R"(("{\"cmd\":\"2\",\"exit\":\")" + std::string(c.exit) + R"(\"}"))"}));
    EXPECT_EQ(Const::adShow, c.adShow);
    EXPECT_EQ(Const::permanent_banner, c.banner);
    EXPECT_EQ(Const::forceToExit, c.forceExit);
    EXPECT_EQ(Const::autoVedio, c.autoVideo);
    if (c.configured && c.reachable) {
      const auto seen = server.seen();
      // Exactly one request means that the channel neither repeats the query nor sends a second
      // one while frames run.
      ASSERT_EQ(seen.size(), 1u);
      EXPECT_EQ(seen[0].method, "POST");
      EXPECT_EQ(seen[0].body, "gameid=1047&platid=1117&versionnumber=1100");
    }
    if (!c.configured) {
      EXPECT_TRUE(LogHas(engine::Log::Drain(), "not configured"));
    }
  }
}

TEST_F(AdsChannel, TheSetUpGoesOutOnceAndTheListenerIsHandedOver) {
  AdsManagerInfo* ads = AdsManagerInfo::Create();
  // With no address set, the request counts as done as soon as Create returns, without a frame
  // being run.
  ASSERT_TRUE(ads->requestDone());
  EXPECT_EQ(AdsManagerInfo::Create(), ads) << "one channel";
  ads->checkInit();
  ads->checkInit();
  EXPECT_EQ(Commands().size(), 1u);
  ASSERT_FALSE(host.calls.empty());
  // The listener has to reach the host before the first command, because the host's answers come
  // back through it.
  EXPECT_EQ(host.calls.front(), "setListener(listener)");
  EXPECT_EQ(engine::Scene::Find(AdsManagerInfo::kNodeName), ads->node());
}

// The channel holds one callback slot. A new request replaces what is in it, and a message with
// cmd "8" or "9" and flag "1" runs the callback and empties it. Flag "0", other codes and
// malformed messages leave the slot as it was.
TEST_F(AdsChannel, OnlyTheLastRequestsCallbackRunsAndOnlyOnACompletion) {
  struct Step {
    const char* request;  // "video", "interstitial" or "" for none
    const char* answer;   // the host's message through the listener, "" for none
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> ran;
    bool pending;
  };
  const Case cases[] = {
      {"two videos, then watched", {{"video", ""}, {"video", R"({"cmd":"8","flag":"1"})"}}, {"2"}, false},
      {"closed early keeps it", {{"video", R"({"cmd":"8","flag":"0"})"}}, {}, true},
      {"closed early, then watched",
       {{"video", R"({"cmd":"8","flag":"0"})"}, {"", R"({"cmd":"8","flag":"1"})"}},
       {"1"},
       false},
      {"an interstitial's completion runs a video's callback", {{"video", R"({"cmd":"9","flag":"1"})"}}, {"1"}, false},
      {"other codes leave it", {{"interstitial", R"({"cmd":"6","flag":"1"})"}}, {}, true},
      {"malformed leaves it", {{"video", "not json"}, {"", R"({"cmd":8,"flag":"1"})"}, {"", "[1]"}}, {}, true},
      {"runs once", {{"video", R"({"cmd":"8","flag":"1"})"}, {"", R"({"cmd":"8","flag":"1"})"}}, {"1"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Engine::ResetForTests();
    AdsManagerInfo* ads = AdsManagerInfo::Create();
    std::vector<std::string> ran;
    int made = 0;
    for (const Step& s : c.steps) {
      // Ids count steps, not requests. In "closed early, then watched" the second step makes id 2
      // but registers nothing, so the completion runs the callback from step one and ran is {"1"}.
      const std::string id = std::to_string(++made);
      const auto callback = [&ran, id] { ran.push_back(id); };
      if (std::string(s.request) == "video") ads->PlayAdsVideo(callback);
      else if (std::string(s.request) == "interstitial") ads->AddInsertScreenAds(callback);
      if (*s.answer) HostActivity::SendToListener(ads->listener(), s.answer);
      // A frame runs after each step, so the checks below do not depend on whether a message is
      // handled at once or on the next frame.
      engine::Engine::Frame();
    }
    EXPECT_EQ(ran, c.ran);
    EXPECT_EQ(ads->hasPendingCallback(), c.pending);
  }
  // Looked up after the loop, so the line must also survive the engine reset that begins the last
  // case.
  EXPECT_TRUE(LogHas(engine::Log::All(), "======================ReceiveJavaMessage erro not json"));
}

// The callbacks are null, which must not stop a request from going out. The full call list is
// compared, which also shows that MoreGame is a host method of its own and not a coded message.
TEST_F(AdsChannel, EachRequestSendsItsCode) {
  AdsManagerInfo* ads = AdsManagerInfo::Create();
  host.calls.clear();
  ads->PlayAdsVideo(nullptr);
  ads->AddInsertScreenAds(nullptr);
  ads->ShowBanner(nullptr);
  ads->HideBanner(nullptr);
  ads->MoreGame();
  EXPECT_EQ(host.calls, (std::vector<std::string>{R"(receiveQuenxMessage("{\"cmd\":\"6\"}"))",
                                                  R"(receiveQuenxMessage("{\"cmd\":\"7\"}"))",
                                                  R"(receiveQuenxMessage("{\"cmd\":\"10\"}"))",
                                                  R"(receiveQuenxMessage("{\"cmd\":\"11\"}"))", "MoreGame()"}));
}

TEST_F(AdsChannel, TheResultScreensVideoGoesThroughTheChannel) {
  AdsManagerInfo::Create();
  game::MainManager* mm = game::MainManager::Instance();
  host.calls.clear();
  // ShowVideoAds reports whether it asked for a video. While none is ready it returns false and
  // the host hears nothing; once ready it sends cmd 6, the same code as PlayAdsVideo.
  mm->SetVideoAds(false, 1);
  EXPECT_FALSE(mm->ShowVideoAds());
  EXPECT_TRUE(Commands().empty()) << "no video ready: nothing asked";
  mm->SetVideoAds(true, 0);
  mm->SetVideoAds(true, 1);
  EXPECT_TRUE(mm->ShowVideoAds());
  EXPECT_EQ(Commands(), (std::vector<std::string>{R"(("{\"cmd\":\"6\"}"))"}));
}

TEST_F(AdsChannel, OnTheDesktopAVideoIsClosedAtOnceUnwatched) {
  auto& desktop = curbside::desktop::DesktopHost::Instance();
  // Takes over from the fixture's fake host for this test. As a local it is destroyed when the
  // body ends, before TearDown runs.
  ScopedHost onDesktop(&desktop);
  AdsManagerInfo* ads = AdsManagerInfo::Create();
  ASSERT_EQ(desktop.listener(), ads->listener());
  bool paid = false;
  ads->PlayAdsVideo([&paid] { paid = true; });
  engine::Engine::Frame();
  EXPECT_FALSE(paid);
  // The desktop answers with flag "0", which is a video closed early: the reward callback does not
  // run and stays in the slot.
  EXPECT_TRUE(ads->hasPendingCallback());
  EXPECT_TRUE(LogHas(HostActivity::TakeJournal(), R"(host listener.sendToQuenx("{\"cmd\":\"8\",\"flag\":\"0\"}"))"));
}

}  // namespace
