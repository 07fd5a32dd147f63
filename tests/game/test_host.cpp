// The host contract: the game's calls by method name and argument shape, the host's calls into
// named nodes and the listener, queued and delivered between frames in order.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "engine/Scene.h"
#include "tests/game/test_host_fixture.h"

using namespace host_test;
using game::HostActivity;
using game::HostArgs;
using game::HostBytes;

namespace {

// Writes a mark into the list the probes also write to, which makes the place of component updates
// within a frame visible. The sink has to be set before the next frame, because Update uses it
// without a check.
class Clock : public engine::Component {
  CURBSIDE_COMPONENT(Clock)
 public:
  std::vector<std::string>* sink = nullptr;
  void Update() override { sink->push_back("update"); }
};

using HostQueue = HostTest;

TEST_F(HostQueue, DeliveredInOrderAtTheStartOfTheNextFrame) {
  std::vector<std::string> order;
  auto* bridge = Probe("AdaptManager");
  auto* more = Probe("MoreManager");
  // One list for both probes and the clock, so the order across different nodes can be compared
  // and not just the order within each.
  bridge->sink = more->sink = &order;
  bridge->node()->AddComponent<Clock>()->sink = &order;

  HostActivity::SendMessage("AdaptManager", "AdaptReceiveInt", "2|2");
  HostActivity::SendMessage("MoreManager", "NativeInstallPackage", "com.example.a");
  HostActivity::SendMessage("AdaptManager", "AdaptReceiveString", "3|kr");
  EXPECT_TRUE(order.empty()) << "nothing is delivered inside the caller's frame";
  EXPECT_EQ(HostActivity::pendingCount(), 3u);

  engine::Engine::Frame();
  // The update mark comes last: components already see the effects of the host's messages in the
  // frame that delivers them.
  EXPECT_EQ(order, (std::vector<std::string>{"AdaptManager:AdaptReceiveInt 2|2",
                                             "MoreManager:NativeInstallPackage com.example.a",
                                             "AdaptManager:AdaptReceiveString 3|kr", "update"}));
  EXPECT_EQ(HostActivity::pendingCount(), 0u);
  engine::Engine::Frame();
  // Four messages and marks from the first frame plus one more update make five.
  EXPECT_EQ(order.size(), 5u) << "each message is delivered once";
}

TEST_F(HostQueue, AMessageSentWhileDeliveringWaitsForTheNextFrame) {
  auto* probe = Probe("AdaptManager");
  // The reply has another method name than the message that triggers it, so the callback sends
  // once and does not answer itself for ever.
  probe->onMessage = [](const std::string& method) {
    if (method == "AdaptReceive") HostActivity::SendMessage("AdaptManager", "AdaptReceiveInt", "11|0");
  };
  HostActivity::SendMessage("AdaptManager", "AdaptReceive", "7");
  engine::Engine::Frame();
  // If delivery kept reading a queue that grows under it, the reply would already be here after
  // the first frame.
  EXPECT_EQ(probe->got, (std::vector<std::string>{"AdaptReceive 7"}));
  engine::Engine::Frame();
  EXPECT_EQ(probe->got, (std::vector<std::string>{"AdaptReceive 7", "AdaptReceiveInt 11|0"}));
}

TEST_F(HostQueue, OtherThreadsMayCallAndEachThreadKeepsItsOrder) {
  auto* probe = Probe("AdaptManager");
  constexpr int kEach = 2000;
  auto post = [](std::string tag) {
    for (int i = 0; i < kEach; ++i) HostActivity::SendMessage("AdaptManager", "AdaptReceiveString", tag + std::to_string(i));
  };
  std::thread a(post, "a|"), b(post, "b|");
  // Both threads are finished before the frame runs, so all 4000 calls are waiting and one
  // delivery has to bring them all.
  a.join();
  b.join();
  engine::Engine::Frame();
  ASSERT_EQ(probe->got.size(), 2u * kEach);
  int next[2] = {0, 0};
  // For "AdaptReceiveString a|17" the prefix is 19 characters long: the tag letter sits at index
  // 19 and the number starts at 21.
  const size_t prefix = std::string("AdaptReceiveString ").size();
  for (auto& line : probe->got) {
    const int who = line[prefix] == 'a' ? 0 : 1;
    // Each thread has its own counter, so the two may interleave freely, but a lost, doubled or
    // swapped call of one thread breaks its count.
    EXPECT_EQ(std::stoi(line.substr(prefix + 2)), next[who]++) << line;
  }
}

TEST_F(HostQueue, UnknownTargetsAreSkippedWithALogLine) {
  auto* probe = Probe("AdaptManager");
  // An inactive node counts as not found, while a node whose receiver is disabled is found but has
  // no method. The two end in different log lines below.
  Probe("Sleeping")->node()->SetActive(false);
  Probe("Disabled")->SetEnabled(false);
  engine::Node::Create("Plain");
  struct Case {
    const char* node;
    const char* method;
    const char* logged;
  } cases[] = {
      {"NoSuchNode", "AdaptReceive", "HostActivity: no node \"NoSuchNode\" for AdaptReceive"},
      {"Sleeping", "AdaptReceive", "no node \"Sleeping\" for AdaptReceive"},
      {"Disabled", "AdaptReceive", "\"Disabled\" has no method AdaptReceive"},
      {"Plain", "AdaptReceive", "\"Plain\" has no method AdaptReceive"},
      {"AdaptManager", "NoSuchMethod", "\"AdaptManager\" has no method NoSuchMethod"},
      {"", "AdaptReceive", "no node \"\" for AdaptReceive"},
  };
  for (auto& c : cases) {
    HostActivity::SendMessage(c.node, c.method, "1");
    HostActivity::SendMessage("AdaptManager", "AdaptReceive", "after");
    // Emptying the log after sending means that the expected line has to come from the delivery in
    // the next frame.
    engine::Log::Drain();
    engine::Engine::Frame();
    EXPECT_TRUE(LogHas(engine::Log::Drain(), c.logged)) << c.node << "." << c.method;
    ASSERT_FALSE(probe->got.empty());
    EXPECT_EQ(probe->got.back(), "AdaptReceive after") << "the queue goes on after " << c.node;
  }
  // One "after" for each case and nothing else: the call to NoSuchMethod on the probe's own node
  // left no entry.
  EXPECT_EQ(probe->got.size(), std::size(cases));
}

TEST_F(HostQueue, EveryReceiverOfTheNodeIsCalledUntilTheNodeIsGone) {
  auto* first = Probe("MoreManager");
  // A second receiver on the same node; one message has to reach both.
  auto* second = first->node()->AddComponent<HostProbe>();
  HostActivity::SendMessage("MoreManager", "NativeMoreSet", "x");
  engine::Engine::Frame();
  EXPECT_EQ(first->got.size(), 1u);
  EXPECT_EQ(second->got.size(), 1u);

  // A receiver that destroys its own node at once: the next one is not reached, nothing breaks.
  engine::Node* doomed = engine::Node::Create("Doomed");
  // The killer is added first and so is called first. The receiver added after it must then stay
  // uncalled, although it belonged to the node when the message was sent.
  auto* killer = doomed->AddComponent<HostProbe>();
  doomed->AddComponent<HostProbe>()->onMessage = [](const std::string&) { ADD_FAILURE() << "called after destroy"; };
  killer->onMessage = [doomed](const std::string&) { engine::Node::DestroyImmediate(doomed); };
  HostActivity::SendMessage("Doomed", "AdaptReceive", "0");
  // Queued behind the destroying message, to show that the same delivery carries on with other
  // nodes.
  HostActivity::SendMessage("MoreManager", "NativeMoreSet", "y");
  engine::Engine::Frame();
  EXPECT_EQ(engine::Scene::Find("Doomed"), nullptr);
  EXPECT_EQ(first->got.back(), "NativeMoreSet y");
}

TEST_F(HostQueue, ListenerCallsArriveNextFrameAndNeverAfterTheListenerIsGone) {
  RecordingListener listener;
  HostActivity::SendToListener(&listener, R"({"cmd":"8","flag":"1"})");
  HostActivity::SendToListener(&listener, R"({"cmd":"9","flag":"0"})");
  EXPECT_TRUE(listener.messages.empty());
  engine::Engine::Frame();
  EXPECT_EQ(listener.messages, (std::vector<std::string>{R"({"cmd":"8","flag":"1"})", R"({"cmd":"9","flag":"0"})"}));

  auto doomed = std::make_unique<RecordingListener>();
  HostActivity::SendToListener(doomed.get(), "late");
  // The listener goes away between sending and delivery, so its waiting call has to leave the
  // queue with it.
  doomed.reset();
  engine::Engine::Frame();  // would touch freed memory if the queue kept the call

  // A null listener is refused while sending: the log line is there without a frame, and nothing
  // is queued.
  HostActivity::SendToListener(nullptr, "x");
  EXPECT_TRUE(LogHas(engine::Log::Drain(), "a listener call without a listener"));
  EXPECT_EQ(HostActivity::pendingCount(), 0u);
}

using HostContract = HostTest;

TEST_F(HostContract, EachMethodReachesTheHostByItsNameAndShape) {
  FakeHostActivity fake;
  // Locals are destroyed in reverse order, so the scope ends while the fake still exists. Keep the
  // two declarations in this order.
  ScopedHost scope(&fake);
  ASSERT_EQ(HostActivity::Current(), &fake);
  RecordingListener listener;
  // Each call is paired with its journal line. Text is quoted and escaped, bytes appear just as a
  // count, and the listener as a plain word.
  const std::vector<std::pair<std::pair<std::string, HostArgs>, std::string>> cases = {
      {{"recv", {5, 3, 0, 0}}, "recv(5, 3, 0, 0)"},
      {{"recv", {21, std::string("Parked \"well\"")}}, R"(recv(21, "Parked \"well\""))"},
      {{"recv", {28, HostBytes{1, 2, 255}}}, "recv(28, 3 bytes)"},
      {{"receiveQuenxMessage", {std::string(R"({"cmd":"6"})")}}, R"(receiveQuenxMessage("{\"cmd\":\"6\"}"))"},
      {{"setListener", {&listener}}, "setListener(listener)"},
      {{"MoreGame", {}}, "MoreGame()"},
      {{"Exit", {}}, "Exit()"},
      {{"SelectGuan", {}}, "SelectGuan()"},
      {{"SelectCar", {}}, "SelectCar()"},
      {{"ShowPuseAD", {}}, "ShowPuseAD()"},
      {{"VURMEK", {}}, "VURMEK()"},
  };
  std::vector<std::string> expected;
  for (auto& [call, line] : cases) {
    EXPECT_TRUE(HostActivity::Send(call.first, call.second)) << line;
    expected.push_back(line);
  }
  EXPECT_EQ(fake.calls, expected);
  EXPECT_EQ(HostActivity::TakeJournal(), expected) << "the journal holds the same calls";
  EXPECT_TRUE(HostActivity::TakeJournal().empty()) << "taking the journal empties it";
}

TEST_F(HostContract, CallsOutsideTheContractFailWithoutReachingTheHost) {
  FakeHostActivity fake;
  ScopedHost scope(&fake);
  // The rows differ from valid calls in the name, its letter case, the number of arguments or the
  // type of one of them. All of these have to be equal for a call to count.
  const std::vector<std::pair<std::string, HostArgs>> cases = {
      {"ShowAd", {}},
      {"selectguan", {}},
      {"recv", {1, 2}},
      {"recv", {std::string("1"), std::string("x")}},
      {"recv", {}},
      {"SelectGuan", {1}},
      {"receiveQuenxMessage", {6}},
      {"setListener", {std::string("listener")}},
  };
  for (auto& [method, args] : cases) {
    engine::Log::Drain();
    EXPECT_FALSE(HostActivity::Accepts(method, args)) << method;
    EXPECT_FALSE(HostActivity::Send(method, args)) << method;
    EXPECT_TRUE(LogHas(engine::Log::Drain(), "is not a call of the host contract")) << method;
  }
  EXPECT_TRUE(fake.calls.empty());
  EXPECT_TRUE(HostActivity::TakeJournal().empty());
}

TEST_F(HostContract, AHostWithoutTheMethodOrNoHostFailsTheCall) {
  FakeHostActivity fake;
  // The fake still notes the call but answers that it does not know it. That is why one call is
  // counted below although Send fails.
  fake.accept = false;
  {
    ScopedHost scope(&fake);
    EXPECT_FALSE(HostActivity::Send("SelectGuan"));
    EXPECT_TRUE(LogHas(engine::Log::Drain(), "the host has no method SelectGuan"));
    EXPECT_EQ(fake.calls.size(), 1u);
  }
  ScopedHost none(nullptr);
  EXPECT_EQ(HostActivity::Current(), nullptr);
  // The call itself has a valid shape, so the failure can come from nothing but the absent host.
  EXPECT_FALSE(HostActivity::Send("recv", {6, 0, 0, 0}));
  EXPECT_TRUE(LogHas(engine::Log::Drain(), "HostActivity: no host for recv"));
}

TEST(HostCallText, SecretsAreMaskedAndEveryCallIsOneLine) {
  // One masked member is nested in an array inside the object and is written with a capital
  // letter, so masking has to go through the whole document and not just its top level.
  const std::string purchase = R"({"cmd":"5","purchaseToken":"tok-123","nested":[{"Signature":"sig-9","sku":"gold1"}]})";
  const std::string line = "receiveQuenxMessage" + HostActivity::Describe({purchase});
  EXPECT_EQ(line.find("tok-123"), std::string::npos) << line;
  EXPECT_EQ(line.find("sig-9"), std::string::npos) << line;
  EXPECT_NE(line.find("gold1"), std::string::npos) << "other members stay readable: " << line;
  // The JSON is printed as a quoted argument, which is why its own quotes carry backslashes here.
  EXPECT_NE(line.find(R"(\"purchaseToken\":\"***\")"), std::string::npos) << line;

  EXPECT_EQ(game::MaskHostSecrets("2|token|abc"), "2|token|abc") << "only JSON text has named members";
  EXPECT_EQ(game::MaskHostSecrets(R"({"token":)"), R"({"token":)") << "broken JSON is left as it is";

  // Holds a line break and a byte that is not valid UTF-8. The break has to come out as a
  // backslash and an n, or one call would fill two lines of the log.
  const std::string odd = HostActivity::Describe({21, std::string("two\nlines \xff")});
  EXPECT_EQ(odd.find('\n'), std::string::npos) << odd;
  EXPECT_NE(odd.find(R"(two\nlines)"), std::string::npos) << odd;
}

TEST_F(HostContract, TheJournalKeepsTheNewestCalls) {
  FakeHostActivity fake;
  ScopedHost scope(&fake);
  // The journal holds 512 lines, so of 600 calls the first 88, numbered 0 to 87, are dropped and
  // the oldest one left is 88.
  for (int i = 0; i < 600; ++i) HostActivity::Send("recv", {9, i, 0, 0});
  const auto journal = HostActivity::TakeJournal();
  ASSERT_EQ(journal.size(), 512u);
  EXPECT_EQ(journal.front(), "recv(9, 88, 0, 0)");
  EXPECT_EQ(journal.back(), "recv(9, 599, 0, 0)");
}

}  // namespace
