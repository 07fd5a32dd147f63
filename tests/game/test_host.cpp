// The host contract: what the game may call on the host, the queue of the host's calls into the
// game, and the desktop host that stands in for a phone without its services.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/Console.h"
#include "engine/Engine.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "game/bridge/HostActivity.h"
#include "host/desktop/DesktopHost.h"

using game::HostActivity;
using game::HostArgs;
using game::HostBytes;

namespace {

class RecordingHost : public HostActivity {
 public:
  std::vector<std::string> calls;
  bool knowsMethods = true;
  bool Call(const std::string& method, const HostArgs& args) override {
    calls.push_back(method + HostActivity::Describe(args));
    return knowsMethods;
  }
};

// A game node the host calls into.
class Receiver : public engine::Component, public game::HostMessageReceiver {
  CURBSIDE_COMPONENT(Receiver)
 public:
  std::vector<std::string> got;
  bool OnHostMessage(const std::string& method, const std::string& arg) override {
    if (method == "Unknown") return false;
    got.push_back(method + ":" + arg);
    return true;
  }
};

class Listener : public game::HostListener {
 public:
  std::vector<std::string> got;
  void sendToQuenx(const std::string& ss) override { got.push_back(ss); }
};

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Engine::ResetForTests();
    previous = HostActivity::Current();
    HostActivity::DeliverPending();
    engine::Log::Drain();
  }
  void TearDown() override {
    HostActivity::Install(previous);
    HostActivity::DeliverPending();
    engine::Console::ClearQuit();
    engine::Engine::ResetForTests();
  }
  static bool Logged(const std::string& line) {
    for (const auto& l : engine::Log::All())
      if (l == line) return true;
    return false;
  }
  HostActivity* previous = nullptr;
};

TEST_F(HostTest, OnlyTheContractsMethodsAndShapesGoOut) {
  Listener l;
  struct Row {
    const char* method;
    HostArgs args;
    bool ok;
  };
  const std::vector<Row> rows = {
      {"recv", {3, 0, 0, 0}, true},
      {"recv", {21, std::string("hello")}, true},
      {"recv", {28, HostBytes{1, 2, 3}}, true},
      {"recv", {3, 0, 0}, false},
      {"recv", {std::string("3")}, false},
      {"receiveQuenxMessage", {std::string("{\"cmd\":\"2\"}")}, true},
      {"receiveQuenxMessage", {2}, false},
      {"setListener", {&l}, true},
      {"setListener", {}, false},
      {"MoreGame", {}, true},
      {"Exit", {}, true},
      {"SelectGuan", {}, true},
      {"SelectCar", {}, true},
      {"ShowPuseAD", {}, true},
      {"VURMEK", {}, true},
      {"VURMEK", {1}, false},
      {"vurmek", {}, false},
      {"ShowAd", {}, false},
  };
  RecordingHost host;
  HostActivity::Install(&host);
  for (const Row& r : rows) {
    EXPECT_EQ(HostActivity::Accepts(r.method, r.args), r.ok) << r.method << HostActivity::Describe(r.args);
    EXPECT_EQ(HostActivity::Send(r.method, r.args), r.ok) << r.method;
  }
  EXPECT_EQ(host.calls.size(), 11u) << "a call outside the contract never reaches the host";
  EXPECT_EQ(host.calls[1], "recv(21, \"hello\")");
  EXPECT_TRUE(Logged("HostActivity: ShowAd() is not a call of the host contract"));

  host.knowsMethods = false;
  EXPECT_FALSE(HostActivity::Send("SelectGuan"));
  EXPECT_TRUE(Logged("HostActivity: the host has no method SelectGuan"));
  HostActivity::Install(nullptr);
  EXPECT_FALSE(HostActivity::Send("SelectGuan")) << "no host: the call did not happen";
  EXPECT_TRUE(Logged("HostActivity: no host for SelectGuan"));
}

TEST_F(HostTest, TheHostsCallsArriveInOrderAtTheNextFrame) {
  engine::Node* n = engine::Node::Create("AdaptManager");
  auto* r = n->AddComponent<Receiver>();
  Listener l;
  HostActivity::SendMessage("AdaptManager", "AdaptReceiveInt", "2|2");
  HostActivity::SendToListener(&l, "{\"cmd\":\"8\",\"flag\":\"1\"}");
  std::thread other([] { HostActivity::SendMessage("AdaptManager", "AdaptReceive", "7"); });
  other.join();
  HostActivity::SendMessage("Nobody", "AdaptReceive", "5");
  HostActivity::SendMessage("AdaptManager", "Unknown", "x");
  EXPECT_TRUE(r->got.empty()) << "nothing is delivered inside the host's call";
  EXPECT_EQ(HostActivity::pendingCount(), 5u);
  engine::Engine::Frame();
  EXPECT_EQ(r->got, (std::vector<std::string>{"AdaptReceiveInt:2|2", "AdaptReceive:7"}));
  EXPECT_EQ(l.got, (std::vector<std::string>{"{\"cmd\":\"8\",\"flag\":\"1\"}"}));
  EXPECT_TRUE(Logged("HostActivity: no node \"Nobody\" for AdaptReceive"));
  EXPECT_TRUE(Logged("HostActivity: \"AdaptManager\" has no method Unknown"));
  EXPECT_EQ(HostActivity::pendingCount(), 0u);

  // A listener that goes away takes its queued calls with it.
  auto gone = std::make_unique<Listener>();
  HostActivity::SendToListener(gone.get(), "{}");
  gone.reset();
  engine::Engine::Frame();
  EXPECT_EQ(HostActivity::pendingCount(), 0u);
}

TEST_F(HostTest, TheDesktopHostLogsEveryCallAndAnswersLikeAPhoneWithoutServices) {
  auto& desk = curbside::desktop::DesktopHost::Instance();
  HostActivity::Install(&desk);
  engine::Node* n = engine::Node::Create("AdaptManager");
  auto* bridge = n->AddComponent<Receiver>();
  Listener ads;
  ASSERT_TRUE(HostActivity::Send("setListener", {&ads}));
  EXPECT_EQ(desk.listener(), &ads);
  for (const char* m : {"VURMEK", "SelectGuan", "SelectCar", "ShowPuseAD", "MoreGame"}) {
    EXPECT_TRUE(HostActivity::Send(m)) << m;
    EXPECT_TRUE(Logged(std::string("DesktopHost ") + m + "()")) << m;
  }
  HostActivity::Send("recv", {1, 0, 0, 0});
  HostActivity::Send("recv", {2, 0, 0, 0});
  HostActivity::Send("recv", {6, 0, 0, 0});
  HostActivity::Send("recv", {3, 0, 0, 0});  // sign-in: no service, no answer
  HostActivity::Send("recv", {21, std::string("Saved")});
  EXPECT_TRUE(Logged("DesktopHost recv(21, \"Saved\")"));
  EXPECT_EQ(desk.toasts().back(), "Saved");
  HostActivity::Send("receiveQuenxMessage", {std::string("{\"cmd\":\"2\",\"exit\":\"0\"}")});
  HostActivity::Send("receiveQuenxMessage", {std::string("{\"cmd\":\"6\"}")});
  HostActivity::Send("receiveQuenxMessage", {std::string("{\"cmd\":\"7\"}")});
  HostActivity::Send("receiveQuenxMessage", {std::string("not json")});
  EXPECT_TRUE(Logged("DesktopHost receiveQuenxMessage: not an advert command: not json"));
  engine::Engine::Frame();
  EXPECT_EQ(bridge->got, (std::vector<std::string>{"AdaptReceiveString:0|Curbside", "AdaptReceiveString:1|1.0.0",
                                                    "AdaptReceiveInt:11|0"}));
  EXPECT_EQ(ads.got, (std::vector<std::string>{"{\"cmd\":\"8\",\"flag\":\"0\"}", "{\"cmd\":\"9\",\"flag\":\"0\"}"}))
      << "no advert to show: closed at once, not watched";

  EXPECT_FALSE(engine::Console::quitRequested());
  HostActivity::Send("Exit");
  EXPECT_TRUE(engine::Console::quitRequested()) << "the phone closes the application";
}

}  // namespace

CURBSIDE_REGISTER_COMPONENT(Receiver);
