#pragma once
// The screens and services the bridge hands host messages to. Each screen implements its small
// interface; the bridge finds the open one through the view stack by its view name and asks it
// through the interface, so the bridge never needs the screen's class. A screen that is open but
// does not implement its interface, or a scene switch with no loader installed, gets a log line
// and nothing changes.
#include <cstdint>
#include <functional>
#include <string>

#include "game/data/GameTypes.h"
#include "game/ui/Options.h"

namespace game {

// The lobby ("MainView"): its gold, star and item totals, and its stage list.
class AdaptLobbyTarget {
 public:
  static constexpr const char* kViewName = "MainView";
  virtual ~AdaptLobbyTarget() = default;
  virtual void Refresh() = 0;
  virtual void Refresh_ItemList() = 0;
};

// The shop ("ShopPopup"): prices and gold.
class AdaptShopTarget {
 public:
  static constexpr const char* kViewName = "ShopPopup";
  virtual ~AdaptShopTarget() = default;
  virtual void Refresh() = 0;
};

// The result popup ("GameResultPopup").
class AdaptResultTarget {
 public:
  static constexpr const char* kViewName = "GameResultPopup";
  virtual ~AdaptResultTarget() = default;
  virtual void Refresh_Gold(std::int32_t gold, bool immediate) = 0;
  virtual void Refresh_RewardBtns() = 0;
  // A match ended by a disconnect: no rematch any more.
  virtual void Refresh_Multi() = 0;
};

// The play view ("GameView") during a multi match.
class AdaptGameTarget {
 public:
  static constexpr const char* kViewName = "GameView";
  virtual ~AdaptGameTarget() = default;
  virtual void RecvGhostData(const std::string& data) = 0;
  virtual void RunGameAction(GameAction action, const Options& options) = 0;
};

// The popups the bridge opens by name through the view stack, with the options it gives them.
inline constexpr const char* kMultiMatchPopup = "MultiMatchPopup";  // name1, nation1, name2, nation2, isWaiting, mapIndex
inline constexpr const char* kMessagePopup = "MessagePopup";        // type, msg, ads, ok
inline constexpr const char* kRewardPopup = "RewardPopup";          // title, gold, ok

// The scene switch of a match that starts without the match popup. The scene loader installs it
// when it is created; false when the switch could not start.
using AdaptSceneLoad = std::function<bool(const std::string& scenePath, std::int32_t stageNumber, GameMode mode,
                                          bool delay, const Options& options)>;

}  // namespace game
