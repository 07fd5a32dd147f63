#pragma once
// The search for a multi opponent: the player's flag and name on the left, the opponent's on the
// right, a bobbing searching sign while nobody is known. The host announces a room, may say a real
// opponent is being connected ("isWaiting") and may give the opponent with the map; without an
// opponent 15 s after the last search began, and unless a real one is being connected, a made-up
// one is shown. 2 s after an opponent shows, the game scene opens in GM_MULTI. The popup is
// destroyed when it closes, so every search starts from the defaults below.
#include <cstdint>
#include <string>

#include "engine/Math.h"
#include "engine/Node.h"
#include "engine/Routine.h"
#include "game/ui/ViewBase.h"

namespace game {

class MultiMatchPopup : public ViewBase {
  CURBSIDE_COMPONENT(MultiMatchPopup)
 public:
  static const char* GetViewName() { return "MultiMatchPopup"; }
  // Shown for an empty player name and nation.
  static constexpr const char* kDefaultName = "ME";
  static constexpr const char* kDefaultNation = "kr";
  static constexpr const char* kFlagFolder = "Sprites/flag/";
  static constexpr const char* kUnknownFlag = "Sprites/flag/none";
  // The label key of the opponent's name while searching.
  static constexpr const char* kSearchingKey = "SEARCHING";

  engine::NodeRef imgBg, imgVs, imgPanel1, imgFlag1, lblName1, imgPanel2, imgFlag2, lblName2, imgSearch, btnExit;

  std::string name1, nation1, name2, nation2;
  bool isWaiting = false;
  std::int32_t mapIndex = -1;

  void SetChild() override;
  // Reads "name1", "nation1", "name2", "nation2" (strings), "isWaiting" (bool) and "mapIndex"
  // (int32), each only when present; a value of another type is logged and the field kept.
  void Initialize(const Options& options) override;
  void Refresh();
  void BackKeyAction() override;
  void OnClickExit(engine::Node* go);

  engine::Routine WaitMatch(float timer);
  engine::Routine StartMatch(float timer);

  // The scene switch has been asked for (it is asked at most once).
  bool matchStarted() const { return _matchStarted; }

 private:
  void StartSearchAnimation();
  void Close();
  static void SetFlag(engine::Node* image, const std::string& sprite);
  // Where the searching sign rests; the animation swings about it.
  engine::Vec3 _searchHome{0};
  bool _searchHomeKnown = false;
  bool _matchStarted = false;
};

}  // namespace game
