// The desktop host: a phone without the phone's services. What it logs and answers for each
// call, and the console commands that simulate the host and show what the game asked of it.
#include <gtest/gtest.h>

#include "engine/Console.h"
#include "host/desktop/DesktopHost.h"
#include "tests/game/test_host_fixture.h"

using namespace host_test;
using curbside::desktop::DesktopHost;
using game::HostActivity;
using game::HostArgs;

namespace {

const std::string kNoPrices = "AdaptReceiveString 4|unavailable|unavailable|unavailable|unavailable|unavailable|unavailable";

class PhoneWithoutServices : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    bridge = Probe("AdaptManager");
    ASSERT_TRUE(HostActivity::Send("setListener", {&listener}));
    HostActivity::TakeJournal();
    engine::Log::Drain();
  }
  void TearDown() override {
    engine::Console::ClearQuit();
    HostTest::TearDown();
  }

  // The call, one frame for the answers to arrive, and the log of both.
  std::vector<std::string> Run(const std::string& method, const HostArgs& args) {
    bridge->got.clear();
    listener.messages.clear();
    EXPECT_TRUE(HostActivity::Send(method, args)) << method;
    auto log = engine::Log::Drain();
    engine::Engine::Frame();
    for (auto& l : engine::Log::Drain()) log.push_back(l);
    return log;
  }

  ScopedHost scope{&DesktopHost::Instance()};
  RecordingListener listener;
  HostProbe* bridge = nullptr;
};

TEST(DesktopHostStartup, IsTheHostUnlessATestInstallsAnother) {
  EXPECT_EQ(HostActivity::Current(), &DesktopHost::Instance());
}

TEST_F(PhoneWithoutServices, AnswersAsAPhoneWithoutTheServices) {
  struct Case {
    const char* what;
    std::string method;
    HostArgs args;
    std::vector<std::string> bridgeGets;
    std::vector<std::string> listenerGets;
    std::vector<std::string> logged;
  };
  const std::vector<Case> cases = {
      {"reward request fails", "recv", {6, 0, 0, 0}, {"AdaptReceiveInt 11|0"}, {}, {"DesktopHost recv(6, 0, 0, 0)"}},
      {"app name", "recv", {1, 0, 0, 0}, {"AdaptReceiveString 0|Curbside"}, {}, {}},
      {"app version", "recv", {2, 0, 0, 0}, {std::string("AdaptReceiveString 1|") + DesktopHost::AppVersion()}, {}, {}},
      {"no store", "recv", {5, 3, 0, 0}, {kNoPrices}, {}, {"no store; gold pack 3 is not available"}},
      {"no sign-in", "recv", {3, 0, 0, 0}, {"AdaptReceive 6"}, {}, {}},
      {"signed out", "recv", {4, 0, 0, 0}, {"AdaptReceive 6"}, {}, {}},
      {"no reward video", "recv", {17, 0, 0, 0}, {"AdaptReceiveInt 11|0"}, {}, {}},
      {"no interstitial", "recv", {16, 0, 0, 0}, {}, {}, {}},
      {"not a saved game", "recv", {11, std::string(R"({"gold":5})")}, {}, {}, {"is not a progress document"}},
      {"no matchmaking", "recv", {26, 0, 0, 0}, {}, {}, {}},
      {"toast to the log", "recv", {21, std::string("Opponent left")}, {}, {}, {"DesktopHost toast: Opponent left"}},
      {"quick toast", "recv", {22, std::string("Rematch?")}, {}, {}, {"DesktopHost toast: Rematch?"}},
      {"byte message", "recv", {28, game::HostBytes{1, 2}}, {}, {}, {"DesktopHost recv(28, 2 bytes)"}},
      {"video closed unwatched", "receiveQuenxMessage", {std::string(R"({"cmd":"6"})")}, {},
       {R"({"cmd":"8","flag":"0"})"}, {}},
      {"interstitial closed", "receiveQuenxMessage", {std::string(R"({"cmd":"7"})")}, {},
       {R"({"cmd":"9","flag":"0"})"}, {}},
      {"advert set-up", "receiveQuenxMessage", {std::string(R"({"cmd":"2","exit":"0"})")}, {}, {}, {}},
      {"banner", "receiveQuenxMessage", {std::string(R"({"cmd":"10"})")}, {}, {}, {}},
      {"not a command", "receiveQuenxMessage", {std::string("cmd=6")}, {}, {}, {"not an advert command"}},
      {"more games", "MoreGame", {}, {}, {}, {"DesktopHost MoreGame()"}},
      {"pause advert", "ShowPuseAD", {}, {}, {}, {"DesktopHost ShowPuseAD()"}},
      {"stage chosen", "SelectGuan", {}, {}, {}, {"DesktopHost SelectGuan()"}},
      {"car chosen", "SelectCar", {}, {}, {}, {"DesktopHost SelectCar()"}},
      {"pedal touch", "VURMEK", {}, {}, {}, {"DesktopHost VURMEK()"}},
  };
  for (auto& c : cases) {
    const auto log = Run(c.method, c.args);
    EXPECT_EQ(bridge->got, c.bridgeGets) << c.what;
    EXPECT_EQ(listener.messages, c.listenerGets) << c.what;
    for (auto& part : c.logged) EXPECT_TRUE(LogHas(log, part)) << c.what << ": " << part;
    // Every call has its log line, first.
    ASSERT_FALSE(log.empty()) << c.what;
    EXPECT_EQ(log[0].rfind("DesktopHost " + c.method + "(", 0), 0u) << c.what << ": " << log[0];
  }
  EXPECT_EQ(DesktopHost::Instance().toasts().back(), "Rematch?");
}

TEST_F(PhoneWithoutServices, NothingEverGrantsWhatThePhoneCannotGive) {
  // Whatever the game sends, the desktop never reports a sign-in, a ready or watched video, a
  // purchase or a reward of gold, and never completes an advert.
  for (std::int32_t type = -1; type <= 33; ++type) {
    for (const HostArgs& args : {HostArgs{type, 1, 1, 1}, HostArgs{type, std::string("1")}}) {
      Run("recv", args);
      for (auto& got : bridge->got) {
        for (const char* granted : {"AdaptReceive 5", "AdaptReceive 7", "AdaptReceive 8", "AdaptReceiveInt 9|"})
          EXPECT_NE(got.rfind(granted, 0), 0u) << type << ": " << got;
        if (got.rfind("AdaptReceiveInt 11|", 0) == 0) {
          EXPECT_EQ(got, "AdaptReceiveInt 11|0");
        }
      }
    }
  }
  for (int cmd = 0; cmd <= 12; ++cmd) {
    Run("receiveQuenxMessage", {R"({"cmd":")" + std::to_string(cmd) + R"("})"});
    for (auto& m : listener.messages) EXPECT_NE(m.find(R"("flag":"0")"), std::string::npos) << cmd << ": " << m;
  }
}

TEST_F(PhoneWithoutServices, SecretsNeverReachTheLogInTheClear) {
  const auto log = Run("receiveQuenxMessage", {std::string(R"({"cmd":"5","purchaseToken":"opaque-4711","authCode":"zz-99"})")});
  for (auto& line : engine::Log::All()) {
    EXPECT_EQ(line.find("opaque-4711"), std::string::npos) << line;
    EXPECT_EQ(line.find("zz-99"), std::string::npos) << line;
  }
  EXPECT_TRUE(LogHas(log, R"(\"purchaseToken\":\"***\")"));
}

TEST_F(PhoneWithoutServices, ExitClosesTheApplication) {
  EXPECT_FALSE(engine::Console::quitRequested());
  Run("Exit", {});
  EXPECT_TRUE(engine::Console::quitRequested());
}

TEST_F(PhoneWithoutServices, HostCommandSimulatesTheHostsCalls) {
  auto* more = Probe("MoreManager");
  auto* garage = Probe("Garage");
  garage->methods = {"Paint"};
  engine::Console::BeginCapture();
  engine::Console::ExecuteScript(
      "host AdaptReceiveInt 2|2; host AdaptReceiveString \"12|kr|Big Driver\"; host AdaptReceive 17;"
      "host NativeInstallPackage com.example.cars; host sendToQuenx cmd=8 flag=1; host Garage.Paint red blue");
  const auto queued = engine::Console::EndCapture();
  EXPECT_TRUE(bridge->got.empty()) << "delivered at the next frame, not inside the command";
  engine::Engine::Frame();
  EXPECT_EQ(bridge->got, (std::vector<std::string>{"AdaptReceiveInt 2|2", "AdaptReceiveString 12|kr|Big Driver",
                                                   "AdaptReceive 17"}));
  EXPECT_EQ(more->got, (std::vector<std::string>{"NativeInstallPackage com.example.cars"}));
  EXPECT_EQ(listener.messages, (std::vector<std::string>{R"({"cmd":"8","flag":"1"})"}));
  EXPECT_EQ(garage->got, (std::vector<std::string>{"Paint red blue"}));
  ASSERT_EQ(queued.size(), 6u);
  EXPECT_EQ(queued[0], "queued AdaptManager.AdaptReceiveInt 2|2");

  // Raw text reaches the listener as it is, so broken answers can be tried too.
  engine::Console::BeginCapture();
  engine::Console::Execute("host sendToQuenx not json");
  engine::Console::EndCapture();
  engine::Engine::Frame();
  EXPECT_EQ(listener.messages.back(), "not json");

  for (const char* bad : {"host", "host Nothing 1", "host .AdaptReceive 1", "host Garage. x"}) {
    engine::Console::BeginCapture();
    engine::Console::Execute(bad);
    EXPECT_TRUE(LogHas(engine::Console::EndCapture(), "usage: host")) << bad;
  }
  EXPECT_EQ(HostActivity::pendingCount(), 0u) << "bad commands queue nothing";
}

TEST_F(PhoneWithoutServices, ListenerCommandNeedsTheDesktopsListener) {
  FakeHostActivity fake;
  ScopedHost other(&fake);
  engine::Console::BeginCapture();
  engine::Console::Execute("host sendToQuenx cmd=8 flag=1");
  EXPECT_EQ(engine::Console::EndCapture(), (std::vector<std::string>{"host: no listener was handed to the host"}));
  EXPECT_EQ(HostActivity::pendingCount(), 0u);
}

TEST_F(PhoneWithoutServices, HostlogPrintsTheGamesCallsSinceTheLastOne) {
  HostActivity::Send("SelectGuan");
  HostActivity::Send("recv", {21, std::string("Well parked")});
  engine::Console::BeginCapture();
  engine::Console::Execute("hostlog");
  engine::Console::Execute("hostlog");
  HostActivity::Send("VURMEK");
  HostActivity::Send("NotInTheContract");
  engine::Console::Execute("hostlog");
  const auto out = engine::Console::EndCapture();
  EXPECT_EQ(out, (std::vector<std::string>{"SelectGuan()", R"(recv(21, "Well parked"))", "VURMEK()"}));
}

}  // namespace
