#pragma once
// The desktop host: the services a phone's host gives the game, as a desktop can give them, all
// through the host contract. It logs every call the game makes and answers as a phone would:
// - at start it reports the app name and version of the build, the language and country of the
//   desktop's locale (or the language the player chose before), the gold-pack prices (none: a
//   desktop has no store) and, when it holds one, the saved game of its "cloud";
// - saved games: the game's progress document is kept as the cloud copy in the host's own folder
//   of the private data folder, written atomically, and offered back at the next start, so a
//   progress record that was lost or damaged comes back;
// - purchases, rewarded videos and sign-in are answered "not available" at once, so nothing
//   waits and nothing is paid for nothing;
// - a language chosen in the game is remembered in the host's own settings file, so the game's
//   records keep their format;
// - a versus match asked for is answered as a phone's game service would: a room is announced with
//   the player's nation (the locale's country) and name (the settings file's "playerName", else
//   the login name), and the game searches. No opponent is ever announced: the desktop has none,
//   so the game makes one up when its wait runs out.
// It never calls game classes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Json.h"

#include "game/bridge/HostActivity.h"

namespace curbside::desktop {

class DesktopHost : public game::HostActivity {
 public:
  // Where the typed bridge messages go (the node of the bridge's manager).
  static constexpr const char* kBridgeNode = "AdaptManager";
  // The host's own files, inside the private data folder.
  static constexpr const char* kSettingsPath = "/Host/settings.json";
  static constexpr const char* kCloudPath = "/Host/savedGame.json";
  // The address of the publisher's more-games catalogue: a setting of the installation, empty
  // by default, in which case the host never offers a catalogue.
  static constexpr const char* kCatalogueVariable = "CURBSIDE_MORE_CATALOGUE";
  // The price text of a gold pack that cannot be bought here.
  static constexpr const char* kPriceUnavailable = "unavailable";
  static constexpr int kGoldPacks = 6;

  // From the build.
  static const char* AppName();
  static const char* AppVersion();

  bool Call(const std::string& method, const game::HostArgs& args) override;
  void ListenerGone(game::HostListener* listener) override {
    if (listener == listener_) listener_ = nullptr;
  }

  // What a phone's host tells the game when it starts; the messages arrive at the first frame.
  void Start();
  // The language the host reports: the remembered choice, else the locale's.
  std::int32_t Language() const;
  // Takes a new language choice (a game number), remembers it and reports it to the game. False
  // for a number outside the 16.
  bool ChooseLanguage(std::int32_t language);
  // The remembered choice, if the settings file holds a usable one.
  std::optional<std::int32_t> RememberedLanguage() const;
  // The cloud copy of the saved game, "" when there is none.
  std::string CloudCopy() const;
  // The name announced for the player in a match: the settings' "playerName", else the login
  // name, each only when it makes a usable name; "" leaves the game's own default.
  std::string PlayerName() const;
  // A name as it can be shown and sent: control characters and the field bar dropped, spaces
  // trimmed, at most kPlayerNameLength characters; "" for text that is not UTF-8.
  static std::string CleanPlayerName(std::string_view text);
  static constexpr size_t kPlayerNameLength = 16;

  static DesktopHost& Instance();
  game::HostListener* listener() const { return listener_; }
  // Toast texts shown so far (a phone shows them over the game).
  const std::vector<std::string>& toasts() const { return toasts_; }

 private:
  void Recv(const game::HostArgs& args);
  void Advert(const std::string& json);
  void Answer(const char* entry, const std::string& text);
  void ReportPrices();
  void OfferCatalogue(const std::string& nation);
  void KeepSavedGame(const std::string& document);
  void AnnounceMatchRoom();
  // The host's settings document, an empty object when there is none or it is unreadable.
  engine::Json Settings() const;
  game::HostListener* listener_ = nullptr;
  std::vector<std::string> toasts_;
};

}  // namespace curbside::desktop
