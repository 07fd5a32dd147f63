#pragma once
// Fakes for tests that talk to the host: a host activity that records the game's calls, a
// listener and a node component that record the host's calls into the game.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "game/bridge/HostActivity.h"

namespace host_test {

class FakeHostActivity : public game::HostActivity {
 public:
  std::vector<std::string> calls;  // "method(args)"
  bool accept = true;              // false: a host without any of the methods

  bool Call(const std::string& method, const game::HostArgs& args) override {
    calls.push_back(method + Describe(args));
    return accept;
  }
};

// Installs a host for the life of a scope, then puts back the one before.
class ScopedHost {
 public:
  explicit ScopedHost(game::HostActivity* host) : previous_(game::HostActivity::Current()) {
    game::HostActivity::Install(host);
  }
  ~ScopedHost() { game::HostActivity::Install(previous_); }
  ScopedHost(const ScopedHost&) = delete;
  ScopedHost& operator=(const ScopedHost&) = delete;

 private:
  game::HostActivity* previous_;
};

class RecordingListener : public game::HostListener {
 public:
  std::vector<std::string> messages;
  void sendToQuenx(const std::string& ss) override { messages.push_back(ss); }
};

// Records "method arg" for each host call it takes; takes only the methods it is told.
class HostProbe : public engine::Component, public game::HostMessageReceiver {
  CURBSIDE_COMPONENT(HostProbe)
 public:
  std::vector<std::string> methods = {"AdaptReceive", "AdaptReceiveInt", "AdaptReceiveString",
                                      "AdaptReceiveByteArray", "NativeMoreSet", "NativeInstallPackage"};
  std::vector<std::string>* sink = nullptr;  // shared by probes whose relative order matters
  std::vector<std::string> got;
  std::function<void(const std::string& method)> onMessage;

  bool OnHostMessage(const std::string& method, const std::string& arg) override {
    bool known = false;
    for (auto& m : methods) known = known || m == method;
    if (!known) return false;
    got.push_back(method + " " + arg);
    if (sink) sink->push_back(node()->name() + ":" + method + " " + arg);
    if (onMessage) onMessage(method);
    return true;
  }
};

inline bool LogHas(const std::vector<std::string>& lines, const std::string& part) {
  for (auto& l : lines)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

// A clean scene, queue and journal for each test.
class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Engine::ResetForTests();
    game::HostActivity::DeliverPending();
    game::HostActivity::TakeJournal();
    engine::Log::Drain();
  }
  void TearDown() override {
    engine::Engine::ResetForTests();
    game::HostActivity::DeliverPending();
  }
  HostProbe* Probe(const char* nodeName) { return engine::Node::Create(nodeName)->AddComponent<HostProbe>(); }
};

}  // namespace host_test
