/*
 * Shows how a play ended and lets the player leave, retry, go on or pay for a continue. Initialize
 * resets the kept popup, reads the options of the settlement, picks the panels for the mode and
 * starts the star and road animations. On the road, a panel of reward markers slides towards a
 * fixed car; a marker that reaches the car is collected and its gold counted onto the label. That
 * counting is for show, since the settlement changed the real balance before the popup opened. The
 * reward button panel stays hidden until stars and road have come to rest, so the animations'
 * completion callbacks check it again.
 */
#include "game/play/GameResultPopup.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/Log.h"
#include "engine/Template.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GridLayout.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/bridge/AdsManagerInfo.h"
#include "game/data/MainManager.h"
#include "game/data/MetaInfo.h"
#include "game/data/UIConstants.h"
#include "game/play/PopupFit.h"
#include "game/support/AudioManager.h"
#include "game/support/TextManager.h"
#include "game/support/Utils.h"
#include "game/ui/UIManager.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(GameResultPopup);

namespace {

const char* const kSnWin = "Sounds/SFX/Sn18";
const char* const kSnLose = "Sounds/SFX/Sn19";
const char* const kSnStar = "Sounds/SFX/Sn14";
const char* const kSnRoad = "Sounds/SFX/Sn15";
const char* const kSnCollect = "Sounds/SFX/Sn13";
const char* const kSnDrive = "Sounds/SFX/Sn1";
const char* const kResultDir = "Sprites/01_ingame/result/";

void SetActive(engine::Node* n, bool on) {
  if (n) n->SetActive(on);
}

// Adds a CanvasGroup where a node has none, so that a marker can be faded as a whole whether or
// not its template carries one. SetAlpha and AlphaOf both rely on it.
engine::CanvasGroup* Group(engine::Node* n) {
  if (!n) return nullptr;
  auto* g = n->GetComponent<engine::CanvasGroup>();
  return g ? g : n->AddComponent<engine::CanvasGroup>();
}

float AlphaOf(engine::Node* n) {
  auto* g = Group(n);
  return g ? g->alpha : 0;
}

void SetAlpha(engine::Node* n, float a) {
  if (auto* g = Group(n)) g->alpha = a;
}

// Brings the chain of rectangles up to date first, because the markers are measured right after
// their panel has been moved. A node without a RectTransform gives an empty rectangle.
engine::Rect ScreenRect(engine::Node* n) {
  auto* rt = n ? n->GetComponent<engine::RectTransform>() : nullptr;
  if (!rt) return {};
  rt->ReconcileChain();
  return Utils::RectTransformToScreenSpace(rt);
}

// Accepts an optional sign and then digits to the very end: "12" and "+7" pass, while "", "-" and
// "3 / 5" fail. `ok` tells a real 0 from a failure, which also returns 0.
int ParseInt(const std::string& s, bool& ok) {
  ok = false;
  if (s.empty()) return 0;
  size_t i = 0;
  bool neg = false;
  if (s[0] == '-' || s[0] == '+') {
    neg = s[0] == '-';
    i = 1;
  }
  if (i >= s.size()) return 0;
  long long v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return 0;
    v = v * 10 + (s[i] - '0');
    // Tested after every digit, so a long run of digits stops here well before it could overflow
    // v.
    if (v > 2147483647LL) return 0;
  }
  ok = true;
  return static_cast<int>(neg ? -v : v);
}

}  // namespace

// Finds the parts by path and binds the buttons. A missing part is logged and left empty, and the
// code that uses it skips it.
void GameResultPopup::SetChild() {
  engine::Node* root = node();
  if (!root) return;
  auto find = [&](const char* path) {
    engine::Node* n = root->Find(path);
    if (!n) Debug::Log(std::string("GameResultPopup SetChild() : no child ") + path);
    return n;
  };
  auto lbl = [&](const char* path) -> engine::Label* {
    engine::Node* n = find(path);
    return n ? n->GetComponent<engine::Label>() : nullptr;
  };
  auto img = [&](const char* path) -> engine::Image* {
    engine::Node* n = find(path);
    return n ? n->GetComponent<engine::Image>() : nullptr;
  };
  _imgBg = find("imgBg");
  _pnlRewardBtn = find("pnlRewardBtn");
  _btnReward = find("pnlRewardBtn/btnReward");
  _imgPopup = find("imgPopup");
  _imgTitle = lbl("imgPopup/imgRibbon/imgTitle");
  _imgGold = find("imgPopup/imgGold");
  _lblGold = lbl("imgPopup/imgGold/lblGold");
  _pnlStageWin = find("imgPopup/pnlStage_Win");
  for (int i = 0; i < 3; ++i) {
    _imgStar[i] = img(("imgPopup/pnlStage_Win/imgStar" + std::to_string(i + 1)).c_str());
    _imgBgStar[i] = img(("imgPopup/pnlStage_Win/imgBgStar" + std::to_string(i + 1)).c_str());
  }
  _pnlStageLose = find("imgPopup/pnlStage_Lose");
  _lblMission = lbl("imgPopup/pnlStage_Lose/lblMission");
  _pnlChallenge = find("imgPopup/pnlChallenge");
  _lblChallenge = lbl("imgPopup/pnlChallenge/lblChallenge");
  _pnlMulti = find("imgPopup/pnlMulti");
  _imgPanel1 = find("imgPopup/pnlMulti/imgPanel1");
  _imgPanel2 = find("imgPopup/pnlMulti/imgPanel2");
  _imgResult1 = img("imgPopup/pnlMulti/imgPanel1/imgResult1");
  _imgResult2 = img("imgPopup/pnlMulti/imgPanel2/imgResult2");
  _imgFlag1 = img("imgPopup/pnlMulti/imgPanel1/imgFlag1");
  _imgFlag2 = img("imgPopup/pnlMulti/imgPanel2/imgFlag2");
  _lblName1 = lbl("imgPopup/pnlMulti/imgPanel1/lblName1");
  _lblName2 = lbl("imgPopup/pnlMulti/imgPanel2/lblName2");
  _imgReward1 = find("imgPopup/pnlMulti/imgPanel1/imgReward1");
  _lblReward1 = lbl("imgPopup/pnlMulti/imgPanel1/imgReward1/lblReward1");
  _pnlBtns = find("imgPopup/pnlBtns");
  _btnExit = find("imgPopup/pnlBtns/btnExit");
  _btnRetry = find("imgPopup/pnlBtns/btnRetry");
  _btnContinue = find("imgPopup/pnlBtns/btnContinue");
  _btnNext = find("imgPopup/pnlBtns/btnNext");
  _lblContinue = lbl("imgPopup/pnlBtns/btnContinue/lblContinue");
  _pnlReward = find("imgPopup/pnlReward");
  _grdRoad = find("imgPopup/pnlReward/grdRoad");
  _pnlItem = find("imgPopup/pnlReward/pnlItem");
  _imgCar = find("imgPopup/pnlReward/imgCar");
  _imgTire1 = find("imgPopup/pnlReward/imgTire1");
  _imgTire2 = find("imgPopup/pnlReward/imgTire2");
  engine::Node* item = _pnlItem.get();
  // The marker parts are found by position, not by name: the panel is the first child of pnlItem,
  // and its first two children are the gold and shield templates in that order. Reordering them in
  // the template would swap the rewards.
  _markerPanel = item ? item->GetChild(0) : nullptr;
  engine::Node* panel = _markerPanel.get();
  _goldTemplate = panel ? panel->GetChild(0) : nullptr;
  _shieldTemplate = panel ? panel->GetChild(1) : nullptr;

  auto bind = [&](engine::Node* n, std::function<void()> fn) {
    auto* b = n ? n->GetComponent<engine::Button>() : nullptr;
    if (!b) return;
    // The popup is kept between plays and bound again on each opening, so old listeners are
    // removed or one press would count several times.
    b->onClick.RemoveAllListeners();
    b->onClick.AddListener(std::move(fn));
  };
  bind(_btnExit.get(), [this] { OnClickExit(); });
  bind(_btnRetry.get(), [this] { OnClickRetry(); });
  // Continue and next share a handler, and the node passed in tells it which button was pressed.
  bind(_btnContinue.get(), [this] { OnClickNext(_btnContinue.get()); });
  bind(_btnNext.get(), [this] { OnClickNext(_btnNext.get()); });
  bind(_btnReward.get(), [this] { OnClickVideoReward(); });
}

// Sets the popup up for one result. Everything is put back to defaults before the options are
// read, because a settlement leaves out the keys its mode does not need: a challenge sends no
// "win", and a lost stage sends no "gold".
void GameResultPopup::Initialize(const Options& options) {
  SetChild();
  // A kept popup opens again: the last result's animations and markers go first.
  tweener_gold.Kill();
  sequence_star.Kill();
  tweener_road1.Kill();
  tweener_road2.Kill();
  tweener_tire1.Kill();
  tweener_tire2.Kill();
  ClearMarkers();
  _gameMode = GM_STAGE;
  _isWin = true;
  _gold = _gold2 = _star = _star2 = _reward = _reward2 = _continueGold = 0;
  _mission.clear();
  _isRealMulti = false;
  _name1.clear();
  _nation1.clear();
  _name2.clear();
  _nation2.clear();
  _exitCallback = _retryCallback = _nextCallback = nullptr;
  _roadDistance = _roadDuration = 0;
  _collectedCount = _collectedGold = 0;

  options.TryGet("mode", _gameMode);
  options.TryGet("win", _isWin);
  options.TryGet("gold", _gold);
  options.TryGet("gold2", _gold2);
  options.TryGet("star", _star);
  options.TryGet("star2", _star2);
  options.TryGet("reward", _reward);
  options.TryGet("reward2", _reward2);
  options.TryGet("mission", _mission);
  options.TryGet("continue", _continueGold);
  options.TryGet("isRealMulti", _isRealMulti);
  options.TryGet("name1", _name1);
  options.TryGet("nation1", _nation1);
  options.TryGet("name2", _name2);
  options.TryGet("nation2", _nation2);
  options.TryGet("exit", _exitCallback);
  options.TryGet("retry", _retryCallback);
  options.TryGet("next", _nextCallback);
  // Out-of-range values from a bad caller: the nearest sensible figure and a line in the log.
  if (_star < 0 || _star > 3 || _star2 < 0 || _star2 > 3) {
    Debug::Log("GameResultPopup Initialize() : stars out of range " + std::to_string(_star) + " " +
               std::to_string(_star2));
    _star = std::clamp(_star, 0, 3);
    _star2 = std::clamp(_star2, 0, 3);
  }
  if (_reward2 < _reward) {
    Debug::Log("GameResultPopup Initialize() : reward2 below reward, the road stands still");
    _reward2 = _reward;
  }
  if (_continueGold < 0) {
    Debug::Log("GameResultPopup Initialize() : negative continue price, no continue offered");
    _continueGold = 0;
  }

  auto* mm = MainManager::Instance();
  mm->SetVideoAds(true, 0);
  AudioManager::Instance()->StopSFX(kSnDrive);

  // The ribbon is not looked up by itself; it is taken as the parent of the title label, so
  // without the label there is no ribbon to change.
  auto* ribbon = _imgTitle.get() && _imgTitle->node() ? _imgTitle->node()->parent() : nullptr;
  auto setRibbon = [&](const char* name) {
    if (auto* im = ribbon ? ribbon->GetComponent<engine::Image>() : nullptr) im->SetSprite(std::string(kResultDir) + name);
  };
  auto title = [&](const char* key) {
    if (_imgTitle.get()) _imgTitle->SetText(lang::Lang::Get(key));
  };

  // Only a multi result limits the retry; a kept popup starts from a pressable one.
  if (engine::Node* n = _btnRetry.get())
    if (auto* b = n->GetComponent<engine::Button>()) b->SetInteractable(true);
  // Each mode switches panels off as well as on, since the popup may last have been used for
  // another mode.
  switch (_gameMode) {
    case GM_MULTI: {
      SetActive(ribbon, false);
      SetActive(_imgGold.get(), false);
      SetActive(_pnlStageWin.get(), false);
      SetActive(_pnlStageLose.get(), false);
      SetActive(_pnlReward.get(), false);
      SetActive(_pnlChallenge.get(), false);
      SetActive(_pnlMulti.get(), true);
      SetActive(_btnNext.get(), false);
      SetActive(_btnContinue.get(), false);
      SetActive(_btnRetry.get(), true);
      SetFlag(_imgFlag1.get(), _nation1);
      SetFlag(_imgFlag2.get(), _nation2);
      if (_lblName1.get()) _lblName1->SetText(_name1);
      if (_lblName2.get()) _lblName2->SetText(_name2);
      // Retry in a multi result asks for a rematch, so it may have to be disabled from the start.
      Refresh_Multi();
      const std::string win = std::string(kResultDir) + "result_text_multi_win";
      const std::string lose = std::string(kResultDir) + "result_text_multi_lose";
      if (_isWin) {
        AudioManager::Instance()->PlaySFX(kSnWin);
        if (_imgResult1.get()) _imgResult1->SetSprite(win);
        if (_imgResult2.get()) _imgResult2->SetSprite(lose);
        SetActive(_imgReward1.get(), true);
        if (_lblReward1.get()) _lblReward1->SetText(std::to_string(Consts::MetaInfo::multiReward));
      } else {
        AudioManager::Instance()->PlaySFX(kSnLose);
        if (_imgResult1.get()) _imgResult1->SetSprite(lose);
        if (_imgResult2.get()) _imgResult2->SetSprite(win);
        SetActive(_imgReward1.get(), false);
      }
      break;
    }
    case GM_CHALLENGE: {
      SetActive(ribbon, true);
      setRibbon("title_result");
      title("RESULT");
      SetActive(_imgGold.get(), true);
      SetActive(_pnlReward.get(), true);
      SetActive(_pnlChallenge.get(), true);
      SetActive(_pnlStageWin.get(), false);
      SetActive(_pnlStageLose.get(), false);
      SetActive(_pnlMulti.get(), false);
      SetActive(_btnNext.get(), false);
      SetActive(_btnContinue.get(), false);
      SetActive(_btnRetry.get(), true);
      if (_lblChallenge.get()) _lblChallenge->SetText(_mission);
      AudioManager::Instance()->PlaySFX(kSnWin);
      bool ok = false;
      // The count arrives as text. Text that is not a count is treated as 0, which gives a road of
      // no length.
      int m = ParseInt(_mission, ok);
      if (!ok || m < 0) {
        if (!_mission.empty()) Debug::Log("GameResultPopup Initialize() : mission is not a count: " + _mission);
        m = 0;
      }
      std::vector<engine::Vec2> list;
      // Markers stand 20 points apart and five more are laid than were earned, so the road does
      // not look empty where the car stops. With 3 missions there are 8 markers and the car drives
      // 60 points.
      for (int i = 1; i <= m + 5; ++i)
        list.emplace_back(static_cast<float>(i * Consts::MetaInfo::challengeReward), 20.0f);
      RewardAnimation(kRoadFactor, 0, static_cast<float>(m) * 20, kRoadSpeed, list);
      Refresh_Gold(_gold, true);
      break;
    }
    case GM_STAGE: {
      SetActive(ribbon, true);
      SetActive(_imgGold.get(), true);
      SetActive(_pnlChallenge.get(), false);
      SetActive(_pnlMulti.get(), false);
      SetActive(_btnRetry.get(), true);
      if (_isWin) {
        setRibbon("title_clear");
        title("CLEAR");
        SetActive(_pnlStageWin.get(), true);
        SetActive(_pnlReward.get(), true);
        SetActive(_btnNext.get(), true);
        SetActive(_pnlStageLose.get(), false);
        SetActive(_btnContinue.get(), false);
        AudioManager::Instance()->PlaySFX(kSnWin);
        SetStars();
        std::vector<engine::Vec2> list = Consts::MetaInfo::RewardItemList;
        // The reward table is laid twice in a row, so a score that runs past the end of the first
        // round still meets markers.
        list.insert(list.end(), Consts::MetaInfo::RewardItemList.begin(), Consts::MetaInfo::RewardItemList.end());
        RewardAnimation(kRoadFactor, static_cast<float>(_reward), static_cast<float>(_reward2), kRoadSpeed, list);
        Refresh_Gold(_gold, true);
      } else {
        setRibbon("title_fail");
        title("FAIL");
        SetActive(_pnlStageLose.get(), true);
        SetActive(_pnlStageWin.get(), false);
        SetActive(_pnlReward.get(), false);
        SetActive(_btnNext.get(), false);
        AudioManager::Instance()->PlaySFX(kSnLose);
        // A price of 0 means no continue is offered.
        SetActive(_btnContinue.get(), _continueGold != 0);
        if (_lblContinue.get()) _lblContinue->SetText(std::to_string(_continueGold));
        if (_lblMission.get()) _lblMission->SetText(_mission);
        // A lost stage sends no gold figure, so the current balance is shown. It is also what the
        // player needs to see next to the price.
        Refresh_Gold(mm->GetUserGold(), true);
      }
      break;
    }
    default:
      Debug::Log("GameResultPopup Initialize() : unknown mode " + std::to_string(static_cast<int>(_gameMode)));
      break;
  }
  // The frame with its ribbon needs 780 x 680 units.
  FitPopupToScreen(node(), {_imgPopup.get(), _pnlRewardBtn.get()}, 780, 680);
  PlayAnimation();
  Refresh_RewardBtns();
}

// Shows the flag of a two-letter code found in the nation table: "KR" is looked up as "kr".
// Everything else, an empty code included, shows "none"; an empty one is not logged.
void GameResultPopup::SetFlag(engine::Image* img, const std::string& nation) {
  if (!img) return;
  // Codes are lower case in the tables; a code with no flag shows the unknown-nation one.
  std::string code = nation;
  for (char& c : code) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  bool plain = code.size() == 2 && std::isalpha(static_cast<unsigned char>(code[0])) &&
               std::isalpha(static_cast<unsigned char>(code[1]));
  const auto& known = Consts::MetaInfo::multiRotateNation;
  if (!plain || std::find(known.begin(), known.end(), code) == known.end()) {
    if (!nation.empty()) Debug::Log("GameResultPopup SetFlag() : no flag for nation \"" + nation + "\"");
    code = "none";
  }
  img->SetSprite("Sprites/flag/" + code);
}

// Compares the stage's earlier stars with those just earned. From 1 to 3, the first star stands
// still and the other two fly in; from 3 to 2, two stand still and the third is hidden.
void GameResultPopup::SetStars() {
  for (int k = 0; k < 3; ++k) {
    engine::Image* im = _imgStar[k].get();
    if (!im || !im->node()) continue;
    engine::Node* n = im->node();
    // An unfinished flight from the last opening is stopped and the star put back to full size and
    // colour, because AnimateStar takes the present scale as the one to land on.
    engine::TweenManager::KillTarget(n);
    n->SetLocalScale(engine::Vec3(1));
    im->color.w = 1;
    // A play that earned fewer stars than the stage's best shows only its own.
    if (k >= _star2) {
      n->SetActive(false);
    } else if (k < _star) {
      n->SetActive(true);
    } else {
      n->SetActive(true);
      AnimateStar(im, k);
    }
  }
}

// Drops one star into place: it starts transparent and 3 larger in x and y, then shrinks within
// 0.25 s and fades in over 0.5 s. The stars start one after another, at 0.1, 0.3 and 0.5 s for k =
// 0, 1 and 2.
void GameResultPopup::AnimateStar(engine::Image* img, int k) {
  engine::Node* n = img->node();
  engine::Ref<engine::Image> ref(img);
  const engine::Vec3 s0 = n->localScale();
  n->SetLocalScale(s0 + engine::Vec3(3, 3, 0));
  // From the full colour set by SetStars this gives 0, so the fade below ends at 0 + 1 = 1.
  img->color.w = std::max(0.0f, img->color.w - 1);
  const float a0 = img->color.w;
  engine::Sequence seq = engine::Sequence::Create();
  seq.AppendInterval(0.1f + 0.2f * static_cast<float>(k));
  seq.Append(engine::Tween::ToAlpha([ref] { return ref.get() ? ref->color.w : 0.0f; },
                                    [ref](float a) {
                                      if (ref.get()) ref->color.w = a;
                                    },
                                    a0 + 1, 0.5f)
                 .SetEase(engine::Ease::Linear));
  seq.Join(engine::Tween::Scale(n, s0, 0.25f).SetEase(engine::Ease::Linear).OnComplete([this] {
    AudioManager::Instance()->PlaySFX(kSnStar);
    Refresh_RewardBtns();
  }));
  // The fade outlasts the scale: the reward panel is looked at again when the whole star is in,
  // or a short road would leave it hidden for good.
  seq.SetUpdate(true).SetTarget(n).OnComplete([this] { Refresh_RewardBtns(); });
  // Each star overwrites the one before, so the sequence kept belongs to the last star, which
  // starts and ends latest. isAnimating can therefore ask this one alone.
  sequence_star = seq;
}

// Removes the markers of the last road, stopping each one's tweens first so that none goes on
// writing to a destroyed node.
void GameResultPopup::ClearMarkers() {
  for (auto& m : _markers)
    if (engine::Node* n = m.get()) {
      engine::TweenManager::KillTarget(n);
      engine::Node::Destroy(n);
    }
  _markers.clear();
  // Collected copies hang under the car and are not in _markers, so they are found by the name
  // prefix that CollectMarker gives them. Counting down keeps the remaining indexes valid if a
  // child leaves the list.
  if (engine::Node* car = _imgCar.get())
    for (size_t i = car->childCount(); i-- > 0;)
      if (engine::Node* c = car->GetChild(i); c && c->name().rfind("collected", 0) == 0) engine::Node::Destroy(c);
}

// Starts the drive: the road tiles scroll, the marker panel slides and the tires turn, all for the
// same time T at an even pace, so they stay in step. Points become distance through the factor.
// With a factor of 2, a score from 40 to 100 and a speed of 60, D is 120 and T is 2 seconds.
void GameResultPopup::RewardAnimation(float magDistance_p, float startPoint_p, float endPoint_p, float velocity_p,
                                      const std::vector<engine::Vec2>& rewardList_p) {
  const float f = magDistance_p;
  // A score that did not rise gives no distance, and a speed of 0 gives no duration instead of a
  // division by zero.
  const float D = std::max(0.0f, (endPoint_p - startPoint_p) * f);
  const float T = velocity_p > 0 ? D / velocity_p : 0;
  _roadDistance = D;
  _roadDuration = T;
  ClearMarkers();

  // Road scroll: the tiles slide by less than one cell, over and over.
  engine::NodeRef grid = _grdRoad;
  tweener_road1 = engine::Tween::Float(0, D, T, [this, grid](float r) {
                    auto* audio = AudioManager::Instance();
                    // The road sound is started again whenever it has run out, so it lasts as long
                    // as the scroll.
                    if (!audio->IsPlayingSFX(kSnRoad)) audio->PlaySFX(kSnRoad);
                    engine::Node* g = grid.get();
                    auto* layout = g ? g->GetComponent<engine::GridLayout>() : nullptr;
                    if (!layout) return;
                    // At least 1, since the remainder below cannot be taken with a cell of 0.
                    const int cell = std::max(1, static_cast<int>(layout->cellSize.x));
                    // Whole cells are dropped because the tiles repeat: with cells of 100 a
                    // distance of 250 shifts the grid by -50, which looks the same as -250.
                    layout->padding.left = -(static_cast<int>(r) % cell);
                    // Switching the node off and on makes the grid lay its tiles out with the new
                    // padding.
                    g->SetActive(false);
                    g->SetActive(true);
                  })
                      .SetEase(engine::Ease::Linear)
                      .SetUpdate(true)
                      .SetLink(node())  // the popup may go with its scene mid-drive
                      .OnComplete([this] {
                        Refresh_RewardBtns();
                        AudioManager::Instance()->StopSFX(kSnRoad);
                      });

  engine::Node* panel = _markerPanel.get();
  engine::Node* goldT = _goldTemplate.get();
  engine::Node* shieldT = _shieldTemplate.get();
  if (panel && goldT && shieldT) {
    // The templates are switched on while they are copied so that the copies come out active, and
    // hidden again after the loop.
    goldT->SetActive(true);
    shieldT->SetActive(true);
    float p = 0;
    for (const auto& e : rewardList_p) {
      // Here y is the gap from the previous marker, not a position, so the gaps are added up: two
      // gaps of 20 with a factor of 2 put markers at 40 and 80.
      p += f * e.y;
      // In a stage, a value below 10 stands for shields and the rest for gold: 5 makes a shield
      // marker, 10 a gold one. A challenge lays gold alone, however small the value.
      const bool shield = e.x < 10 && _gameMode == GM_STAGE;
      engine::Node* copy = engine::Instantiate(shield ? shieldT : goldT, panel);
      if (!copy) continue;
      copy->SetName(shield ? "objShield" : "objGold");
      if (engine::Node* first = copy->GetChild(0))
        if (auto* l = first->GetComponent<engine::Label>()) l->SetText(std::to_string(static_cast<int>(e.x)));
      if (auto* rt = copy->GetComponent<engine::RectTransform>()) rt->SetAnchoredPosition(engine::Vec2(p, 0));
      _markers.emplace_back(copy);
    }
    goldT->SetActive(false);
    shieldT->SetActive(false);
    // Shifts the panel so that the point of the starting score lies at kRoadStart. With a factor
    // of 2 and a score from 40 to 100, the panel starts at kRoadStart - 80 and ends 120 further
    // left, which brings the marker at 200 exactly to kRoadStart.
    const float q0 = kRoadStart - f * startPoint_p;
    if (auto* rt = panel->GetComponent<engine::RectTransform>()) rt->SetAnchoredPosition(engine::Vec2(q0, -10));
    // The first pass sets the markers' visibility without fading or collecting, so what is already
    // in view is simply there when the popup opens.
    UpdateMarkers(false);

    // The panel moves while the car stays put. Each step checks the markers again, and that is how
    // they appear and get collected.
    tweener_road2 = engine::Tween::Float(q0, q0 - D, T, [this](float q) {
                      if (engine::Node* pn = _markerPanel.get())
                        if (auto* rt = pn->GetComponent<engine::RectTransform>()) rt->SetAnchoredPosition(engine::Vec2(q, 0));
                      UpdateMarkers(true);
                    })
                        .SetEase(engine::Ease::Linear)
                        .SetUpdate(true)
                        .SetLink(node())
                        .OnComplete([this] { Refresh_RewardBtns(); });
  } else {
    Debug::Log("GameResultPopup RewardAnimation() : the marker panel or its templates are missing");
  }

  // Three degrees for each unit of road, negative to turn clockwise: a distance of 120 is one full
  // turn. FastBeyond360 keeps the further turns of a longer road.
  const engine::Vec3 turn(0, 0, -3 * D);
  for (auto* tire : {_imgTire1.get(), _imgTire2.get()}) {
    if (!tire) continue;
    tire->SetLocalEulerAngles(engine::Vec3(0));
    auto tw = engine::Tween::LocalRotate(tire, turn, T, engine::RotateMode::FastBeyond360)
                  .SetEase(engine::Ease::Linear)
                  .SetUpdate(true);
    (tire == _imgTire1.get() ? tweener_tire1 : tweener_tire2) = tw;
  }
  // Nothing to drive: finish at once, so the buttons below show without waiting a frame.
  if (T <= 0) {
    // Completing the tweens runs their completion callbacks too, which show the reward buttons.
    tweener_road1.Complete();
    tweener_road2.Complete();
    tweener_tire1.Complete();
    tweener_tire2.Complete();
  }
}

// Works out from screen rectangles which markers to show and which the car has reached. With
// fadeIn false it sets each marker to fully shown or hidden; with true it fades in those entering
// the window and collects those under the car.
void GameResultPopup::UpdateMarkers(bool fadeIn) {
  engine::Node* car = _imgCar.get();
  engine::Node* window = _pnlItem.get();
  if (!car || !window) return;
  const engine::Rect carRect = ScreenRect(car);
  const engine::Rect windowRect = ScreenRect(window);
  for (auto& ref : _markers) {
    engine::Node* m = ref.get();
    if (!m) continue;
    const engine::Rect r = ScreenRect(m);
    const bool underCar = r.Overlaps(carRect);
    if (!fadeIn) {
      // A marker already under the car starts hidden. As collecting needs a fully shown marker,
      // rewards passed before this play are not counted again.
      SetAlpha(m, r.Overlaps(windowRect) && !underCar ? 1.0f : 0.0f);
      continue;
    }
    if (!underCar) {
      const engine::Vec2 pos(m->position().x, m->position().y);
      // The road's tween comes by here on every step, so the test for a running tween keeps a
      // second fade from being stacked on the first.
      if (windowRect.Contains(pos) && !engine::TweenManager::IsTweening(m) && AlphaOf(m) == 0) {
        engine::Tween::ToAlpha([m] { return AlphaOf(m); }, [m](float a) { SetAlpha(m, a); }, 1, 1)
            .SetTarget(m)
            .SetUpdate(true);
      }
    } else if (AlphaOf(m) >= 1) {
      // Just a fully visible marker is taken; one still fading in waits for a later step that
      // finds it at full alpha.
      CollectMarker(m);
    }
  }
}

// Takes one marker: a copy rises from the car and fades out, while the original is hidden in its
// place. The hidden one fails the alpha test in UpdateMarkers, so it is not taken again on the
// next step.
void GameResultPopup::CollectMarker(engine::Node* marker) {
  AudioManager::Instance()->PlaySFX(kSnCollect);
  ++_collectedCount;
  engine::Node* car = _imgCar.get();
  engine::Node* copy = engine::Instantiate(marker, car);
  if (copy) {
    copy->SetName("collected" + std::to_string(_collectedCount));
    // The copy hangs under the car, not under the sliding panel, so it is given the marker's world
    // position to start from the same spot.
    copy->SetPosition(marker->position());
    engine::Node* first = copy->GetChild(0);
    // The name of the first child tells gold from a shield; a shield rises in the same way but
    // adds nothing to the gold label.
    if (first && first->name() == "lblGold") {
      if (auto* l = first->GetComponent<engine::Label>()) {
        bool ok = false;
        const int gold = ParseInt(l->text, ok);
        if (ok) {
          _collectedGold += gold;
          Refresh_Gold(gold, false);
        }
      }
    }
    SetAlpha(copy, 1);
    engine::Tween::ToAlpha([copy] { return AlphaOf(copy); }, [copy](float a) { SetAlpha(copy, a); }, 0, 1)
        .SetTarget(copy)
        .SetUpdate(true);
    engine::Tween::LocalMoveY(copy, 110, 1).SetUpdate(true);
  }
  // The fade is stopped before the alpha is cleared, or it could raise the marker again.
  engine::TweenManager::KillTarget(marker);
  SetAlpha(marker, 0);
}

void GameResultPopup::PlayAnimation() {
  // The star sequence and the road tweens start on their first update; nothing else to kick off,
  // but the reward panel must reflect what is running right now.
  Refresh_RewardBtns();
}

// The meaning of `gold` depends on the flag: when immediate it is the new total, otherwise an
// amount to add. With 100 shown, (50, true) shows 50 at once, and (50, false) counts up to 150 in
// 0.2 s.
void GameResultPopup::Refresh_Gold(int gold, bool isImmidiatly) {
  engine::Label* label = _lblGold.get();
  if (isImmidiatly) {
    tweener_gold.Kill();
    _shownGold = gold;
    if (label) label->SetText(std::to_string(gold));
    return;
  }
  tweener_gold.Kill();
  const int from = _shownGold;
  const int to = from + gold;
  _shownGold = from;
  tweener_gold = engine::Tween::Float(static_cast<float>(from), static_cast<float>(to), 0.2f,
                                      [this](float v) {
                                        _shownGold = static_cast<int>(v);
                                        if (_lblGold.get()) _lblGold->SetText(std::to_string(_shownGold));
                                      })
                     .SetEase(engine::Ease::Linear)
                     .SetUpdate(true)
                     .SetLink(node())
                     .OnComplete([this, to] {
                       // The exact total is written at the end, because the steps before it are
                       // cut down from floating point.
                       _shownGold = to;
                       if (_lblGold.get()) _lblGold->SetText(std::to_string(to));
                     });
}

// Tires and gold counting are left out: the tires last as long as the road, and the buttons need
// not wait for the gold label.
bool GameResultPopup::isAnimating() const {
  return sequence_star.IsPlaying() || tweener_road1.IsPlaying() || tweener_road2.IsPlaying();
}

// Called whenever a star or a road tween ends, since it is not known which ends last. The panel
// appears once none of them is playing, and stays hidden in a multi result.
void GameResultPopup::Refresh_RewardBtns() {
  SetActive(_pnlRewardBtn.get(), _gameMode != GM_MULTI && !isAnimating());
}

// A rematch can be asked for just once, and just of a real opponent who is still connected.
void GameResultPopup::Refresh_Multi() {
  auto* mm = MainManager::Instance();
  const bool can = _isRealMulti && !mm->multiMyRematch && !mm->multiEnemyDisconnect;
  if (engine::Node* n = _btnRetry.get())
    if (auto* b = n->GetComponent<engine::Button>()) b->SetInteractable(can);
}

void GameResultPopup::OnClickExit() {
  if (!CanHandleInput()) return;
  Utils::PlayClickAction(_btnExit.get());
  Utils::PlayClickSound(Consts::UIConstants::CancelButtonSound);
  // Closed before the callback, because leaving may open the review question and that should not
  // come up over the result.
  UIManager::Instance()->Hide(GetViewName(), false);
  if (_exitCallback) _exitCallback();
  AdsManagerInfo::RequestInterstitial("the result's exit");
  Debug::Log("OnClickExit");
}

void GameResultPopup::OnClickRetry() {
  if (!CanHandleInput()) return;
  Utils::PlayClickAction(_btnRetry.get());
  Utils::PlayClickSound(Consts::UIConstants::DefaultButtonSound);
  // In a multi result the popup stays open: the press sets the rematch flag and greys the button,
  // and the retry callback is not run. In the other modes it closes and reloads the stage.
  if (_gameMode == GM_MULTI) {
    MainManager::Instance()->multiMyRematch = true;
    Refresh_Multi();
  } else {
    UIManager::Instance()->Hide(GetViewName(), false);
    if (_retryCallback) _retryCallback();
  }
  Debug::Log("OnClickRetry");
  AdsManagerInfo::RequestInterstitial("the result's retry");
}

void GameResultPopup::OnClickNext(engine::Node* go) {
  if (!CanHandleInput()) return;
  Utils::PlayClickAction(_btnNext.get() == go ? _btnNext.get() : go);
  Utils::PlayClickSound(Consts::UIConstants::DefaultButtonSound);
  // Continue costs gold and may be refused, so TryContinue decides by itself whether the popup
  // closes. Next is free and closes at once.
  if (go && go == _btnContinue.get()) {
    TryContinue();
    return;
  }
  UIManager::Instance()->Hide(GetViewName(), false);
  AdsManagerInfo::RequestInterstitial("the result's next");
  if (_nextCallback) _nextCallback();
}

// Pays for the continue, and goes on just if the payment went through. "next" then holds the
// dispatcher's continue action, which resets the crashes and restarts the clock.
void GameResultPopup::TryContinue() {
  auto* mm = MainManager::Instance();
  if (_continueGold <= 0) return;
  if (!mm->UseGold(_continueGold)) {
    // Too little gold: the popup stays, the shop opens on its gold tab and the continue can be
    // pressed again once there is enough.
    Debug::Log("GameResultPopup OnClickNext : not enough gold for the continue (" + std::to_string(mm->GetUserGold()) +
               " of " + std::to_string(_continueGold) + ")");
    Refresh_Gold(mm->GetUserGold(), true);
    Utils::PlayClickAction(_imgGold.get());
    Options o;
    o.Set("isGold", true);
    // Gold may have been bought in the shop, so the label is brought up to date when it closes.
    o.Set("exit", LambdaFunc([this] { Refresh_Gold(MainManager::Instance()->GetUserGold(), true); }));
    if (!UIManager::Instance()->Show("ShopPopup", o)) {
      // No shop in this build: say why nothing happened.
      Options m;
      m.Set("type", MP_TYPE_OK);
      m.Set("msg", TextManager::Instance()->GetText(TextList::NOT_ENOUGH_GOLD));
      m.Set("ads", false);
      m.Set("ok", LambdaFunc([] {}));
      UIManager::Instance()->Show("MessagePopup", m);
    }
    return;
  }
  // The gold is taken by now: the label shows the new balance, the popup closes, and then the play
  // goes on.
  Refresh_Gold(mm->GetUserGold(), true);
  UIManager::Instance()->Hide(GetViewName(), false);
  if (_nextCallback) _nextCallback();
  Debug::Log("OnClickNext");
}

// Leaves as the exit button does, without its click animation and without requesting an
// interstitial.
void GameResultPopup::BackKeyAction() {
  // The back key is not held by the lock: a play can always be left from its result.
  if (!UIManager::Instance()->IsTopView(GetViewName())) return;
  UIManager::Instance()->Hide(GetViewName(), false);
  Utils::PlayClickSound(Consts::UIConstants::CancelButtonSound);
  if (_exitCallback) _exitCallback();
}

// Starts the video through MainManager and keeps the popup open, so the player can still choose
// how to go on.
void GameResultPopup::OnClickVideoReward() {
  if (!CanHandleInput()) return;
  Utils::PlayClickSound(Consts::UIConstants::DefaultButtonSound);
  MainManager::Instance()->ShowVideoAds();
  Refresh_RewardBtns();
}

}  // namespace game
