#pragma once
// The popup that ends every play: a stage won (stars and the reward road), a stage lost (missions
// done and the continue with its gold price), a challenge count or a multi result with both
// players. Progress and gold are settled before it opens; the only thing it pays for itself is a
// continue the player buys with gold.
//
// Options (each read only when present): "mode" GameMode, "win" bool, "gold" "gold2" "star"
// "star2" "reward" "reward2" int32, "mission" string, "continue" int32 (the continue's price, 0:
// none offered), "isRealMulti" bool, "name1" "nation1" "name2" "nation2" strings, and the
// callbacks "exit", "retry" and "next" (on a lost stage "next" runs the continue).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Node.h"
#include "engine/tween/Tween.h"
#include "game/data/GameTypes.h"
#include "game/ui/Options.h"
#include "game/ui/ViewBase.h"

namespace engine {
class Button;
class Image;
class Label;
class RectTransform;
class GridLayout;
}  // namespace engine

namespace game {

class GameResultPopup : public ViewBase {
  CURBSIDE_COMPONENT(GameResultPopup)
 public:
  static const char* GetViewName() { return "GameResultPopup"; }
  // Units the road moves per reward point, the marker panel's start and the road's speed.
  static constexpr float kRoadFactor = 5;
  static constexpr float kRoadStart = -202;
  static constexpr float kRoadSpeed = 100;

  void SetChild() override;
  void Initialize(const Options& options) override;
  void BackKeyAction() override;

  void OnClickExit();
  void OnClickRetry();
  void OnClickNext(engine::Node* go);
  void OnClickVideoReward();

  void Refresh_Gold(int gold, bool isImmidiatly);
  void Refresh_RewardBtns();
  void Refresh_Multi();
  // Lays out the markers (prize x, points y) along the road and drives the car from `startPoint`
  // to `endPoint` points, `magDistance` units a point, at `velocity` units a second.
  void RewardAnimation(float magDistance_p, float startPoint_p, float endPoint_p, float velocity_p,
                       const std::vector<engine::Vec2>& rewardList_p);
  void PlayAnimation();

  // What the screen shows, for tests and the console.
  GameMode gameMode() const { return _gameMode; }
  std::int32_t shownGold() const { return _shownGold; }
  std::int32_t continueGold() const { return _continueGold; }
  const std::string& mission() const { return _mission; }
  // Road distance and duration of the last reward animation.
  float roadDistance() const { return _roadDistance; }
  float roadDuration() const { return _roadDuration; }
  // The marker copies laid out by the last reward animation, in order.
  const std::vector<engine::NodeRef>& markers() const { return _markers; }
  // Markers that have passed under the car, and the gold they counted up.
  std::int32_t collectedCount() const { return _collectedCount; }
  std::int32_t collectedGold() const { return _collectedGold; }
  bool isAnimating() const;

 protected:
  void SetStars();
  void AnimateStar(engine::Image* img, int k);
  void SetFlag(engine::Image* img, const std::string& nation);
  void UpdateMarkers(bool fadeIn);
  void CollectMarker(engine::Node* marker);
  void ClearMarkers();
  void TryContinue();

  GameMode _gameMode = GM_STAGE;
  bool _isWin = true;
  std::int32_t _gold = 0, _gold2 = 0, _star = 0, _star2 = 0, _reward = 0, _reward2 = 0;
  std::string _mission;
  std::int32_t _continueGold = 0;
  bool _isRealMulti = false;
  std::string _name1, _nation1, _name2, _nation2;
  LambdaFunc _exitCallback, _retryCallback, _nextCallback;

  engine::Tween tweener_gold;
  engine::Sequence sequence_star;
  engine::Tween tweener_road1;
  engine::Tween tweener_road2;
  engine::Tween tweener_tire1, tweener_tire2;

  engine::NodeRef _imgBg, _pnlRewardBtn, _imgPopup, _imgGold, _pnlStageWin, _pnlStageLose, _pnlChallenge, _pnlMulti,
      _imgPanel1, _imgPanel2, _imgReward1, _pnlBtns, _btnExit, _btnRetry, _btnContinue, _btnNext, _pnlReward, _grdRoad,
      _pnlItem, _markerPanel, _goldTemplate, _shieldTemplate, _imgCar, _imgTire1, _imgTire2, _btnReward;
  engine::Ref<engine::Label> _imgTitle, _lblGold, _lblMission, _lblChallenge, _lblName1, _lblName2, _lblReward1,
      _lblContinue;
  engine::Ref<engine::Image> _imgResult1, _imgResult2, _imgFlag1, _imgFlag2;
  engine::Ref<engine::Image> _imgStar[3];
  engine::Ref<engine::Image> _imgBgStar[3];
  std::vector<engine::NodeRef> _markers;
  std::int32_t _shownGold = 0;
  float _roadDistance = 0, _roadDuration = 0;
  std::int32_t _collectedCount = 0, _collectedGold = 0;
  bool _isBound = false;
};

}  // namespace game
