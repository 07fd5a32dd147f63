#pragma once
// The contract with the host application that embeds the game (on a phone, its activity).
//
// Game to host: every call is a method name with arguments of fixed shapes (the table in
// HostActivity.cpp); nothing comes back. Send() checks the shape against the contract, obtains
// the current host for the call and hands it over; it answers false when the call did not
// happen (no host, a method outside the contract, a wrong shape, a host without the method).
//
// Host to game: the host addresses a node by name and a method by name with one string, or the
// listener object it was given by "setListener". Those calls are queued and delivered on the main
// thread at the start of the next frame, in the order they were made, whatever thread made them.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace game {

// The listener the game hands to the host; its one method takes one string (a JSON object).
class HostListener {
 public:
  static constexpr const char* kInterfaceName = "com.KORV.BALIX.quno.ExActivityListener";
  // Tells the queue and the host that it is gone.
  virtual ~HostListener();
  virtual void sendToQuenx(const std::string& ss) = 0;
};

using HostBytes = std::vector<std::uint8_t>;
using HostValue = std::variant<std::int32_t, std::string, HostBytes, HostListener*>;
using HostArgs = std::vector<HostValue>;

// A component on a node the host calls into (AdaptManager, MoreManager); true when it knew the
// method.
class HostMessageReceiver {
 public:
  virtual ~HostMessageReceiver() = default;
  virtual bool OnHostMessage(const std::string& method, const std::string& arg) = 0;
};

class HostActivity {
 public:
  virtual ~HostActivity() = default;

  // The host's side of a call; the shape has already been checked. False: no such method here.
  virtual bool Call(const std::string& method, const HostArgs& args) = 0;
  // A listener handed over by "setListener" is being destroyed.
  virtual void ListenerGone(HostListener* listener) { (void)listener; }

  // Installed by the host application at start-up; null removes it. The caller keeps ownership.
  static void Install(HostActivity* host);
  static HostActivity* Current();

  // Game side: one call of the contract.
  static bool Send(const std::string& method, const HostArgs& args = {});
  // True when (method, args) is a call of the contract.
  static bool Accepts(const std::string& method, const HostArgs& args);
  // "(3, 0, 0, 0)", "(21, \"text\")": the arguments as a log line shows them, strings escaped
  // onto one line and secret members of JSON text (tokens, signatures) masked.
  static std::string Describe(const HostArgs& args);
  // The calls of the contract since the last take, in order: the game's as "method(args)", the
  // host's into the game as "host Node.Method(\"text\")" or "host listener.sendToQuenx(...)";
  // the newest 512 are kept (the pedals call "VURMEK" on every drag event).
  static std::vector<std::string> TakeJournal();

  // Host side: queue a call into the game.
  static void SendMessage(const std::string& nodeName, const std::string& method, const std::string& arg);
  static void SendToListener(HostListener* listener, const std::string& message);
  // Delivers what is queued (the engine runs it before each frame; tests may call it).
  static void DeliverPending();
  static size_t pendingCount();
  // A listener that goes away must say so, so that nothing queued for it is delivered.
  static void ForgetListener(HostListener* listener);
};

// A JSON text with the values of its secret members ("purchaseToken", "signature", "password",
// ...) replaced by "***", at any depth; any other text is returned as it is.
std::string MaskHostSecrets(const std::string& text);

}  // namespace game
