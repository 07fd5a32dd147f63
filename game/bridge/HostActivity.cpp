/*
 * Checks and records the calls between game and host, and queues what the host sends until the
 * game's own frame. Outgoing calls run at once: Send compares them with the contract table,
 * journals them and passes them to the installed host. Incoming ones, from SendMessage and
 * SendToListener, are only journalled and queued under the mutex; DeliverPending later hands them
 * to a node's receivers or to the listener. Text is masked on its way into the journal, while the
 * queue and the host get it unchanged.
 */
#include "game/bridge/HostActivity.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <mutex>

#include "engine/Engine.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/Startup.h"

namespace game {
namespace {

enum class Shape { Int, String, Bytes, Listener };

// One method with its accepted argument lists. {{}} is a single empty list, a call without
// arguments; a plain {} would hold no list and refuse each call.
struct MethodShapes {
  const char* method;
  std::vector<std::vector<Shape>> shapes;
};

// Every call the game makes on the host.
const std::vector<MethodShapes>& Contract() {
  static const std::vector<MethodShapes> table = {
      {"recv", {{Shape::Int, Shape::Int, Shape::Int, Shape::Int}, {Shape::Int, Shape::String}, {Shape::Int, Shape::Bytes}}},
      {"receiveQuenxMessage", {{Shape::String}}},
      {"setListener", {{Shape::Listener}}},
      {"MoreGame", {{}}},
      {"Exit", {{}}},
      {"SelectGuan", {{}}},
      {"SelectCar", {{}}},
      {"ShowPuseAD", {{}}},
      {"VURMEK", {{}}},
  };
  return table;
}

// Goes by position in HostValue, so the cases must follow the order of its alternatives.
Shape ShapeOf(const HostValue& v) {
  switch (v.index()) {
    case 0: return Shape::Int;
    case 1: return Shape::String;
    case 2: return Shape::Bytes;
    default: return Shape::Listener;
  }
}

// A null listener means delivery to the named node. An empty method marks an entry whose listener
// has gone.
struct Pending {
  std::string node, method, arg;
  HostListener* listener = nullptr;  // set: a call of the listener
};

struct State {
  HostActivity* host = nullptr;
  std::mutex mutex;  // the host may call in from its own threads
  std::deque<Pending> queue;
  std::vector<std::string> journal;  // under the mutex: the host's calls may come from its threads
};

constexpr size_t kJournalLimit = 512;

// Matches parts of a key in any letter case, so "idToken" is secret, and so is "author", which
// contains "auth". The unsigned char matters because tolower is undefined for negative values.
bool IsSecretKey(std::string key) {
  std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
  static const char* const kWords[] = {"token", "secret", "password", "signature", "receipt", "credential", "auth"};
  for (const char* w : kWords)
    if (key.find(w) != std::string::npos) return true;
  return false;
}

void MaskJson(engine::Json& j) {
  if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      // The whole value is replaced, even an object or array. {"user":{"idToken":"abc","n":1}}
      // becomes {"user":{"idToken":"***","n":1}}.
      if (IsSecretKey(it.key())) *it = "***";
      else MaskJson(*it);
    }
  } else if (j.is_array()) {
    for (auto& e : j) MaskJson(e);
  }
}

// Bad UTF-8 from a caller still gives a printable line.
std::string Dump(const engine::Json& j) { return j.dump(-1, ' ', false, engine::Json::error_handler_t::replace); }

State& S() {
  static State s;
  return s;
}

// The caller holds the mutex.
void Journal(std::string line) {
  auto& journal = S().journal;
  journal.push_back(std::move(line));
  // Drops the oldest lines: the 513th entry pushes out the first.
  if (journal.size() > kJournalLimit) journal.erase(journal.begin(), journal.end() - kJournalLimit);
}

void DeliverToNode(const Pending& p) {
  // Looked up by name at delivery, so the node may be created after the message was queued.
  engine::Node* n = engine::Scene::Find(p.node);
  if (!n) {
    Debug::Log("HostActivity: no node \"" + p.node + "\" for " + p.method);
    return;
  }
  bool handled = false;
  // A receiver may change the node's components: hold them weakly.
  std::vector<engine::Ref<engine::Component>> receivers;
  for (auto& c : n->components())
    if (dynamic_cast<HostMessageReceiver*>(c.get())) receivers.emplace_back(c.get());
  for (auto& r : receivers) {
    engine::Component* c = r.get();
    // Checked just before each call, since an earlier receiver may have destroyed or disabled this
    // one.
    if (!c || !c->isActiveAndEnabled()) continue;
    // The call stands left of the || so that later receivers still get the message after one has
    // handled it.
    if (auto* h = dynamic_cast<HostMessageReceiver*>(c)) handled = h->OnHostMessage(p.method, p.arg) || handled;
  }
  if (!handled) Debug::Log("HostActivity: \"" + p.node + "\" has no method " + p.method);
}

}  // namespace

std::string MaskHostSecrets(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  // Only text that opens like an object or array is parsed; the rest comes back as it was. Masked
  // text is written out anew, so its spacing may differ.
  if (first == std::string::npos || (text[first] != '{' && text[first] != '[')) return text;
  auto parsed = engine::ParseJson(text);
  if (!parsed) return text;
  MaskJson(*parsed);
  return Dump(*parsed);
}

// The derived part is already destroyed here, so the host may compare this pointer but must not
// call through it.
HostListener::~HostListener() { HostActivity::ForgetListener(this); }

void HostActivity::Install(HostActivity* host) { S().host = host; }
HostActivity* HostActivity::Current() { return S().host; }

bool HostActivity::Accepts(const std::string& method, const HostArgs& args) {
  for (const auto& m : Contract()) {
    if (method != m.method) continue;
    for (const auto& shape : m.shapes) {
      // Count and types must both match: recv with (21, "hi") or with four integers passes, recv
      // with (21) alone does not.
      if (shape.size() != args.size()) continue;
      bool same = true;
      for (size_t i = 0; i < args.size() && same; ++i) same = ShapeOf(args[i]) == shape[i];
      if (same) return true;
    }
    return false;
  }
  return false;
}

std::string HostActivity::Describe(const HostArgs& args) {
  std::string out = "(";
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) out += ", ";
    const HostValue& v = args[i];
    // Strings are written as JSON, so quotes and line breaks are escaped and an entry stays on one
    // line: (21, "hi"). Byte data shows only its size.
    if (const auto* n = std::get_if<std::int32_t>(&v)) out += std::to_string(*n);
    else if (const auto* s = std::get_if<std::string>(&v)) out += Dump(engine::Json(MaskHostSecrets(*s)));
    else if (const auto* b = std::get_if<HostBytes>(&v)) out += std::to_string(b->size()) + " bytes";
    else out += "listener";
  }
  return out + ")";
}

bool HostActivity::Send(const std::string& method, const HostArgs& args) {
  if (!Accepts(method, args)) {
    Debug::Log("HostActivity: " + method + Describe(args) + " is not a call of the host contract");
    return false;
  }
  {
    // Released before host->Call: a host that answers from inside the call through SendMessage
    // takes this same mutex and would deadlock. Journalling comes before the host lookup, so calls
    // made with no host are recorded too.
    std::lock_guard lock(S().mutex);
    Journal(method + Describe(args));
  }
  // Obtained for this call only: a host may be replaced between calls.
  HostActivity* host = Current();
  if (!host) {
    Debug::Log("HostActivity: no host for " + method);
    return false;
  }
  if (!host->Call(method, args)) {
    Debug::Log("HostActivity: the host has no method " + method);
    return false;
  }
  return true;
}

void HostActivity::SendMessage(const std::string& nodeName, const std::string& method, const std::string& arg) {
  std::lock_guard lock(S().mutex);
  Journal("host " + nodeName + "." + method + Describe({arg}));
  S().queue.push_back(Pending{nodeName, method, arg, nullptr});
}

void HostActivity::SendToListener(HostListener* listener, const std::string& message) {
  // A null listener in the queue would be taken for a node message with an empty node name.
  if (!listener) {
    Debug::Log("HostActivity: a listener call without a listener");
    return;
  }
  std::lock_guard lock(S().mutex);
  Journal("host listener.sendToQuenx" + Describe({message}));
  S().queue.push_back(Pending{"", "sendToQuenx", message, listener});
}

void HostActivity::ForgetListener(HostListener* listener) {
  // The host is told first, outside the lock, and the queue is cleaned afterwards, which also
  // catches messages it queued in the meantime.
  if (HostActivity* host = Current()) host->ListenerGone(listener);
  std::lock_guard lock(S().mutex);
  for (auto& p : S().queue)
    if (p.listener == listener) {
      p.listener = nullptr;
      // The entry stays in the queue, and in pendingCount, until DeliverPending skips it.
      p.method.clear();
    }
}

std::vector<std::string> HostActivity::TakeJournal() {
  std::vector<std::string> out;
  std::lock_guard lock(S().mutex);
  out.swap(S().journal);
  return out;
}

size_t HostActivity::pendingCount() {
  std::lock_guard lock(S().mutex);
  return S().queue.size();
}

void HostActivity::DeliverPending() {
  std::deque<Pending> batch;
  {
    std::lock_guard lock(S().mutex);
    // Takes the whole queue and frees the mutex before any handler runs, because handlers may call
    // Send or SendMessage, which lock it.
    batch.swap(S().queue);
  }
  // Calls queued while delivering wait for the next frame.
  for (const Pending& p : batch) {
    if (p.method.empty()) continue;  // its listener went away
    if (p.listener) p.listener->sendToQuenx(p.arg);
    else DeliverToNode(p);
  }
}

}  // namespace game

CURBSIDE_STARTUP(HostActivity, 40) {
  // Delivery runs in the engine's BeforeFrame phase, whichever thread queued the message.
  engine::Engine::AddSystem(engine::Engine::Phase::BeforeFrame, [] { game::HostActivity::DeliverPending(); }, 10);
}
