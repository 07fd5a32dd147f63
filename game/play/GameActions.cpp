// The game-action dispatcher: pause, shield, the end of a play with the settlement of each mode,
// retry, next, continue, exit, the scene change with its review prompt, and the two disconnects.
#include <algorithm>
#include <type_traits>
#include <variant>

#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "game/data/Consts.h"
#include "game/data/FileManager.h"
#include "game/data/MainManager.h"
#include "game/data/MetaInfo.h"
#include "game/play/GameView.h"
#include "game/support/TextManager.h"
#include "game/ui/SceneLoader.h"
#include "game/ui/UIManager.h"
#include "game/vehicle/BreakAccelButton.h"
#include "game/vehicle/GearButton.h"
#include "game/vehicle/HandleButton.h"

namespace game {

using Consts::MetaInfo;

namespace {
// Sets the global time scale, so a stopped clock also holds whatever runs on scaled time. The
// result popup opens on a stopped clock, and its tweens ask for SetUpdate(true) so that they still
// move.
void RunClock(bool on) { engine::Time::timeScale = on ? 1.0f : 0.0f; }

std::int32_t Board(Consts::LEADERBOARD b) { return static_cast<std::int32_t>(b); }

// The settlement as one log line: what the result screen is given, callbacks by name only.
void LogSettlement(const Options& o) {
  // The type tests come before the plain assignment because a callback has no JSON form. `if
  // constexpr` drops the branches not taken at compile time, so a new Options type that JSON
  // cannot hold needs its own branch here.
  engine::Json j = engine::Json::object();
  for (const auto& entry : o.values()) {
    const auto& key = entry.first;  // not a structured binding: clang 14 cannot capture one
    std::visit(
        [&j, &key](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, LambdaFunc>) j[key] = "callback";
          else if constexpr (std::is_same_v<T, GameMode>) j[key] = ToString(v);
          else if constexpr (std::is_same_v<T, engine::Vec3> || std::is_same_v<T, MessagePopupType>) j[key] = "?";
          else j[key] = v;
        },
        entry.second);
  }
  Debug::Log("GameView GA_GAMECLEAR : " + engine::DumpJson(j));
}
}  // namespace

// Picks the number that SceneChangeTo hands to SetFullAds. Stage 20 gives 0, stage 21 gives 1, a
// challenge gives 2, and other modes, multi among them, give -1.
std::int32_t GameView::AdsPointType(GameMode gm, std::int32_t stageNumber) {
  switch (gm) {
    case GM_STAGE: return stageNumber <= 20 ? 0 : 1;
    case GM_CHALLENGE: return 2;
    default: return -1;
  }
}

// Builds the scene change without running it. The names are copied now, while the view is alive,
// and the returned function holds values and no pointer to the view, so it may run after a popup
// has been answered.
LambdaFunc GameView::SceneChangeTo(const std::string& path, std::int32_t stageNumber, GameMode gm, std::int32_t pointType,
                                   bool withNames) {
  Options names;
  if (withNames) {
    names.Set("name1", _name1);
    names.Set("nation1", _nation1);
    names.Set("name2", _name2);
    names.Set("nation2", _nation2);
  }
  return [path, stageNumber, gm, pointType, names] {
    // The advert pacing is asked when the scene actually changes, after any review prompt.
    const bool delay = MainManager::Instance()->SetFullAds(pointType);
    SceneLoader::Instance()->SceneLoad(path, stageNumber, gm, delay, names);
  };
}

// Carries out one action. Retry, next and exit pack their target into a "callback" option and come
// back in as GA_SCENECHANGE, the one case that reads pDic; the disconnects come back in as a game
// end or a pause. Each case returns, so the log line at the bottom is reached just by a value
// outside the list.
void GameView::RunGameAction(GameAction action, const Options* pDic) {
  UIManager* ui = UIManager::Instance();
  MainManager* mm = MainManager::Instance();
  engine::Ref<GameView> self(this);
  // Wraps a popup callback so that it looks the view up when pressed and does nothing if the view
  // has gone by then.
  auto back = [self](auto fn) {
    return LambdaFunc([self, fn] {
      if (GameView* v = self.get()) fn(*v);
    });
  };
  switch (action) {
    case GA_PAUSE: {
      // A multi play keeps running under the pause popup, while the other modes stand still.
      RunClock(_gameMode == GM_MULTI);
      // The popup takes over the touches, so the held state of pedals, wheel and lever is dropped
      // here; otherwise a control could still count as held after resuming. A control that was not
      // made is skipped.
      if (BreakAccelButton* b = _btnBreakAccel.get()) b->ReleasePointer();
      if (HandleButton* h = _btnHand.get()) h->_isHandling = false;
      if (GearButton* g = _btnGear.get()) g->_isClick = false;
      Options o;
      o.Set("retry", back([](GameView& v) { v.RunGameAction(GA_RETRY); }));
      // Resume is the one choice that restarts the clock here; retry and exit leave it as it is
      // and go on to a scene change.
      o.Set("continue", back([](GameView& v) {
              RunClock(true);
              v.Refresh();
            }));
      o.Set("exit", back([](GameView& v) { v.RunGameAction(GA_EXIT); }));
      o.Set("multi", _gameMode == GM_MULTI);
      ui->Show("GamePausePopup", o);
      return;
    }
    case GA_ITEMUSE: {
      // With a shield in stock, one is taken and its timer runs as a routine on this view's node.
      // With none, the clock stops for the shop and starts again when the shop calls "exit".
      if (mm->GetItem(0) > 0) {
        RunClock(true);
        mm->UseItem(0);
        engine::Routines::Start(node(), ItemTimerUpdate(MetaInfo::itemTimer));
        return;
      }
      RunClock(false);
      Options o;
      o.Set("exit", back([](GameView& v) {
              RunClock(true);
              v.Refresh();
            }));
      o.Set("isItem", true);
      // A shop that did not open never calls "exit", so the clock has to be restarted here or the
      // play would stay frozen.
      if (!ui->Show("ShopPopup", o)) {
        // The shop comes with the lobby; until then the play simply goes on.
        Debug::Log("GameView RunGameAction(GA_ITEMUSE) : no shield left and no shop yet; the play goes on");
        RunClock(true);
        Refresh();
      }
      return;
    }
    case GA_GAMECLEAR: {
      // A play is settled once: a disconnect that arrives after the end finds GP_GAMEEND and
      // returns, so rewards are not granted twice. GA_CONTINUE sets GP_PLAYING again, which lets a
      // continued play end a second time.
      if (_gP == GP_GAMEEND) return;
      _gP = GP_GAMEEND;
      Refresh();
      if (_gameMode == GM_STAGE) SettleStage();
      else if (_gameMode == GM_CHALLENGE) SettleChallenge();
      else if (_gameMode == GM_MULTI) SettleMulti();
      return;
    }
    case GA_RETRY: {
      // A multi play cannot be reloaded by itself, so its retry leads to the main scene; the other
      // modes load the same stage again with the names kept.
      LambdaFunc change = _gameMode == GM_MULTI
                              ? SceneChangeTo("Scene/Main", 0, GM_STAGE, -1, false)
                              : SceneChangeTo("Scene/Game", _stageNumber, _gameMode, AdsPointType(_gameMode, _stageNumber), true);
      Options o;
      o.Set("callback", change);
      RunGameAction(GA_SCENECHANGE, &o);
      return;
    }
    case GA_NEXT: {
      Options o;
      // The advert type comes from the stage just finished, not from the one being loaded: going
      // from 20 to 21 still uses type 0.
      o.Set("callback", SceneChangeTo("Scene/Game", _stageNumber + 1, _gameMode, AdsPointType(_gameMode, _stageNumber), true));
      RunGameAction(GA_SCENECHANGE, &o);
      return;
    }
    // Takes up a lost stage again with the crash count at zero and the remaining missions
    // untouched. The result popup has already taken the gold; the raised _continueCount goes into
    // the price of the next continue.
    case GA_CONTINUE: {
      RunClock(true);
      _crashCount = 0;
      _gP = GP_PLAYING;
      ++_continueCount;
      Refresh();
      return;
    }
    case GA_EXIT: {
      Options o;
      o.Set("callback", SceneChangeTo("Scene/Main", 0, GM_STAGE, AdsPointType(_gameMode, _stageNumber), false));
      RunGameAction(GA_SCENECHANGE, &o);
      return;
    }
    case GA_SCENECHANGE: {
      LambdaFunc callback;
      // Without a usable callback there is no scene to go to, so the request is logged and
      // dropped.
      if (!pDic || !pDic->TryGet("callback", callback) || !callback) {
        Debug::Log("GameView RunGameAction(GA_SCENECHANGE) : no \"callback\" to run");
        return;
      }
      if (!mm->GetCanReviewPopup()) {
        callback();
        return;
      }
      // Both answers record the choice and then run the same callback, so the scene changes
      // whether the player says yes or no.
      Options o;
      o.Set("type", MP_TYPE_YESNO);
      o.Set("msg", TextManager::Instance()->GetText(TextList::REVIEW));
      o.Set("ads", false);
      o.Set("yes", LambdaFunc([callback] {
              MainManager::Instance()->SetReview(true);
              callback();
            }));
      o.Set("no", LambdaFunc([callback] {
              MainManager::Instance()->SetReview(false);
              callback();
            }));
      // If the question cannot be shown, nobody would answer it, so the change runs at once.
      if (!ui->Show("MessagePopup", o)) callback();
      return;
    }
    case GA_SELFDISCONNECT:
    case GA_ENEMYDISCONNECT: {
      // In a multi play the side that dropped out loses: using up the own crashes leaves no lives,
      // and clearing the remaining missions counts as a win. In other modes either action just
      // pauses, and not when another view is already on top.
      if (_gameMode == GM_MULTI) {
        if (action == GA_SELFDISCONNECT) _crashCount = MetaInfo::multiCrashCountMax;
        else _remainMissionCount = 0;
        RunGameAction(GA_GAMECLEAR);
      } else if (ui->IsTopView(GetViewName())) {
        RunGameAction(GA_PAUSE);
      }
      return;
    }
  }
  Debug::Log("GameView RunGameAction() : unknown action " + std::to_string(static_cast<int>(action)));
}

// Settles a stage as won when no missions remain, or else as lost when no lives remain. The
// missions are tested first, so finishing the last one on the last crash is a win.
void GameView::SettleStage() {
  UIManager* ui = UIManager::Instance();
  MainManager* mm = MainManager::Instance();
  auto action = [this](GameAction a) { return ActionCallback(a); };
  const std::int32_t lives = std::max(MetaInfo::stageCrashCountMax - _crashCount, 0);
  Options o;
  o.Set("mode", _gameMode);
  if (_remainMissionCount < 1) {
    RunClock(false);
    // Gold, stars and score are read before ClearStage changes them, because the popup shows the
    // old figures and animates towards the new ones.
    const std::int32_t g0 = mm->GetUserInfo().gold;
    const std::int32_t s0 = mm->GetStageStar(_stageNumber);
    const std::int32_t r0 = mm->GetUserInfo().rewardScore;
    // Each life left is a star, and the star picked up on the stage adds one: two lives and the
    // pickup make 3.
    const std::int32_t stars = lives + (_isGetStar ? 1 : 0);
    const std::int32_t earned = mm->ClearStage(_stageNumber, stars);
    const std::int32_t g1 = mm->GetUserInfo().gold;
    o.Set("win", true);
    o.Set("gold", g0);
    o.Set("gold2", g1);
    o.Set("star", s0);
    o.Set("star2", stars);
    o.Set("reward", r0);
    o.Set("reward2", r0 + earned);
    o.Set("retry", action(GA_RETRY));
    o.Set("next", action(GA_NEXT));
    o.Set("exit", action(GA_EXIT));
    LogSettlement(o);
    ui->Show("GameResultPopup", o);
  } else if (lives == 0) {
    RunClock(false);
    o.Set("win", false);
    o.Set("star", std::int32_t{0});
    o.Set("star2", std::int32_t{0});
    // Shown as done out of total: with 5 missions and 2 remaining it reads "3 / 5".
    o.Set("mission", std::to_string(_remainMissionCountMax - _remainMissionCount) + " / " + std::to_string(_remainMissionCountMax));
    o.Set("continue", mm->ContinueGold(_continueCount));
    o.Set("retry", action(GA_RETRY));
    // On a loss "next" means continue. The popup charges the "continue" price before it calls
    // this, and hides the button when the price is 0.
    o.Set("next", action(GA_CONTINUE));
    o.Set("exit", action(GA_EXIT));
    LogSettlement(o);
    ui->Show("GameResultPopup", o);
  }
  mm->CheckLeaderboard(Board(Consts::LEADERBOARD::STAR));
}

// A popup's exit that leads back into the dispatcher, and does nothing once the play is gone.
LambdaFunc GameView::ActionCallback(GameAction a) {
  engine::Ref<GameView> self(this);
  return [self, a] {
    if (GameView* v = self.get()) v->RunGameAction(a);
  };
}

// A challenge has no win or loss, just a count of cleared missions. Gold is read on both sides of
// ClearChallenge so that the popup can start from the old amount.
void GameView::SettleChallenge() {
  UIManager* ui = UIManager::Instance();
  MainManager* mm = MainManager::Instance();
  auto action = [this](GameAction a) { return ActionCallback(a); };
  const std::int32_t g0 = mm->GetUserInfo().gold;
  mm->ClearChallenge(_missionClearCount);
  const std::int32_t g1 = mm->GetUserInfo().gold;
  RunClock(false);
  Options o;
  o.Set("gold", g0);
  o.Set("gold2", g1);
  o.Set("mode", _gameMode);
  // Sent as a bare number because the popup parses it to work out the length of the road.
  o.Set("mission", std::to_string(_missionClearCount));
  o.Set("retry", action(GA_RETRY));
  o.Set("exit", action(GA_EXIT));
  LogSettlement(o);
  ui->Show("GameResultPopup", o);
  mm->SetAddScore(1, _missionClearCount);
  mm->CheckLeaderboard(Board(Consts::LEADERBOARD::CHALLENGE));
}

void GameView::SettleMulti() {
  UIManager* ui = UIManager::Instance();
  MainManager* mm = MainManager::Instance();
  auto action = [this](GameAction a) { return ActionCallback(a); };
  // The ghost status can overrule the count: 2 takes the lives away and 3 clears the remaining
  // missions. The debug recording is written just when neither applies. Whether the play is won is
  // then read from the missions alone.
  std::int32_t lives = std::max(MetaInfo::multiCrashCountMax - _crashCount, 0);
  if (_ghostStatus == 2) lives = 0;
  else if (_ghostStatus == 3) _remainMissionCount = 0;
  else if (MetaInfo::debugRecord) {
    if (_remainMissionCount < 1) _myRecord.gameClearFrame = _ghostFrame;
    else if (lives == 0) _myRecord.gameOverFrame = _ghostFrame;
    FileManager::Instance()->WriteRecordCar(_myRecord, _stageNumber);
  }
  const bool won = _remainMissionCount < 1;
  RunClock(false);
  Options o;
  o.Set("mode", _gameMode);
  o.Set("win", won);
  o.Set("name1", _name1);
  o.Set("nation1", _nation1);
  o.Set("name2", _name2);
  o.Set("nation2", _nation2);
  o.Set("isRealMulti", _isRealMulti);
  o.Set("retry", action(GA_RETRY));
  o.Set("exit", action(GA_EXIT));
  // The end frame is the length so far plus the positions still in the list: a length of 300 with
  // 12 positions gives 312. It is set before SendGhostData so that the record sent carries it.
  const auto frames = static_cast<std::int32_t>(_mySendRecord.listPosition.size());
  if (won) {
    _mySendRecord.gameClearFrame = _mySendRecord.length + frames;
    SendGhostData();
  } else if (lives == 0) {
    _mySendRecord.gameOverFrame = _mySendRecord.length + frames;
    SendGhostData();
  }
  mm->ClearMulti(won);
  LogSettlement(o);
  ui->Show("GameResultPopup", o);
  if (won) mm->SetAddScore(0, 1);
  mm->CheckLeaderboard(Board(Consts::LEADERBOARD::MULTI));
}

}  // namespace game
