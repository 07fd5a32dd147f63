/*
 * Shows a pairing screen and turns it into a scene switch. Initialize looks up the children,
 * merges the options into the fields and calls Refresh, which branches on name2: empty starts the
 * WaitMatch timer, filled starts the StartMatch timer. WaitMatch feeds a made-up opponent back
 * through Initialize, so a given and a made-up opponent reach the game scene by the same path. The
 * fields persist between calls on an open popup and the timers read them after their wait, so a
 * later Initialize can change what a running timer does.
 */
#include "game/ui/MultiMatchPopup.h"

#include "engine/Log.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Image.h"
#include "game/data/MainManager.h"
#include "game/data/MetaInfo.h"
#include "game/data/UIConstants.h"
#include "game/support/TextManager.h"
#include "game/support/Utils.h"
#include "game/ui/PopupKit.h"
#include "game/ui/SceneLoader.h"
#include "game/ui/UIManager.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(MultiMatchPopup);

using Consts::MetaInfo;
using Consts::UIConstants;

void MultiMatchPopup::SetChild() {
  engine::Node* self = node();
  if (!self) return;
  imgBg = self->Find("imgBg");
  imgVs = self->Find("imgVs");
  imgPanel1 = self->Find("imgPanel1");
  imgFlag1 = self->Find("imgPanel1/imgFlag1");
  lblName1 = self->Find("imgPanel1/lblName1");
  imgPanel2 = self->Find("imgPanel2");
  imgFlag2 = self->Find("imgPanel2/imgFlag2");
  lblName2 = self->Find("imgPanel2/lblName2");
  imgSearch = self->Find("imgPanel2/imgSearch");
  // SetChild runs on each Initialize; BindButton replaces the earlier handler, so one press still
  // closes once. The handler reads btnExit when pressed instead of holding a raw node pointer.
  btnExit = BindButton(self, "btnExit", [this] { OnClickExit(btnExit.get()); });
  if (!btnExit.get()) Debug::Log("MultiMatchPopup SetChild() : no \"btnExit\"; only the back key closes the search");
  StartSearchAnimation();
}

void MultiMatchPopup::StartSearchAnimation() {
  engine::Node* sign = imgSearch.get();
  if (!sign) return;
  // Each opening starts the swing again from where the sign rests, not from where it was caught.
  engine::TweenManager::KillTarget(sign);
  // The rest position is recorded once. A second opening may find the sign in mid-swing, say 12
  // units to the right, and recording that would make it the new centre.
  if (!_searchHomeKnown) {
    _searchHome = sign->localPosition();
    _searchHomeKnown = true;
  }
  sign->SetLocalPosition(_searchHome);
  const float x = _searchHome.x, y = _searchHome.y;
  const auto ease = engine::Ease::InOutSine;
  engine::Sequence s = engine::Sequence::Create();
  // Sideways: 20 units right over 2 s and back over 2 s.
  s.Insert(0.0f, engine::Tween::LocalMoveX(sign, x + 20, 2.0f).SetEase(ease));
  s.Insert(2.0f, engine::Tween::LocalMoveX(sign, x, 2.0f).SetEase(ease));
  // Meanwhile a bob, twice: up 5, down to 5 below, back.
  for (float at : {0.0f, 2.0f}) {
    s.Insert(at, engine::Tween::LocalMoveY(sign, y + 5, 0.5f).SetEase(ease));
    s.Insert(at + 0.5f, engine::Tween::LocalMoveY(sign, y - 5, 1.0f).SetEase(ease));
    s.Insert(at + 1.5f, engine::Tween::LocalMoveY(sign, y, 0.5f).SetEase(ease));
  }
  // Both axes are back at rest after 4 s (the second bob ends at 2 + 1.5 + 0.5), so restarting the
  // loop shows no jump.
  s.SetEase(engine::Ease::Linear).SetLoops(-1, engine::LoopType::Restart).SetTarget(sign);
}

void MultiMatchPopup::Initialize(const Options& options) {
  SetChild();
  const std::string who = GetViewName();
  // An absent key leaves its field as it was, so a later call carrying only the opponent's keys
  // keeps the player's name and nation.
  ReadOption(options, "name1", name1, who);
  ReadOption(options, "nation1", nation1, who);
  ReadOption(options, "name2", name2, who);
  ReadOption(options, "nation2", nation2, who);
  ReadOption(options, "isWaiting", isWaiting, who);
  ReadOption(options, "mapIndex", mapIndex, who);
  if (name1.empty()) name1 = kDefaultName;
  if (nation1.empty()) nation1 = kDefaultNation;
  Refresh();
}

void MultiMatchPopup::SetFlag(engine::Node* image, const std::string& sprite) {
  // A code without a picture leaves the image empty; the Image logs the missing sprite.
  if (auto* img = image ? image->GetComponent<engine::Image>() : nullptr) img->SetSprite(sprite);
}

void MultiMatchPopup::Refresh() {
  _lockButton = false;
  SetFlag(imgFlag1.get(), kFlagFolder + nation1);
  SetLabel(lblName1.get(), name1);
  if (!name2.empty()) {
    SetShown(imgSearch.get(), false);
    SetFlag(imgFlag2.get(), kFlagFolder + nation2);
    SetLabel(lblName2.get(), name2);
    SetShown(btnExit.get(), false);
    _lockButton = true;
    engine::Routines::Start(node(), StartMatch(MetaInfo::multiStartTime));
  } else {
    SetShown(imgSearch.get(), true);
    SetFlag(imgFlag2.get(), kUnknownFlag);
    SetLabel(lblName2.get(), lang::Lang::Get(kSearchingKey));
    engine::Routines::Start(node(), WaitMatch(MetaInfo::multiWaitTime));
    SetShown(btnExit.get(), true);
  }
}

engine::Routine MultiMatchPopup::WaitMatch(float timer) {
  co_await engine::WaitSeconds{timer};
  // A later opening may have brought the opponent, or word that a real one is on the way.
  if (!name2.empty() || isWaiting) co_return;
  MainManager* mm = MainManager::Instance();
  // isWaiting and mapIndex are left out and so keep their values. Once name2 is filled, Refresh
  // takes the opponent branch and starts StartMatch.
  Initialize(Options{{"name1", name1},
                     {"nation1", nation1},
                     {"name2", mm->GetMultiFakeName()},
                     {"nation2", mm->GetMultiFakeNation()}});
}

engine::Routine MultiMatchPopup::StartMatch(float timer) {
  co_await engine::WaitSeconds{timer};
  // The opponent may be shown more than once (the host repeating its start): one switch only.
  if (_matchStarted) co_return;
  _matchStarted = true;
  // isRealMulti must be worked out before mapIndex is replaced below: -1 means that no map was
  // given, and after a stage is filled in this can no longer be told.
  Options options{{"name1", name1}, {"nation1", nation1}, {"name2", name2}, {"nation2", nation2},
                  {"isRealMulti", mapIndex != -1}};
  if (mapIndex == -1) mapIndex = MainManager::Instance()->GetMultiStage();
  Debug::Log("MultiMatchPopup StartMatch() : map " + std::to_string(mapIndex) + " against " + name2);
  SceneLoader::Instance()->SceneLoad("Scene/Game", mapIndex, GM_MULTI, false, options);
}

void MultiMatchPopup::Close() { UIManager::Instance()->Hide(GetViewName(), true); }

void MultiMatchPopup::BackKeyAction() {
  if (!CanHandleInput()) return;
  Utils::PlayClickSound(UIConstants::CancelButtonSound);
  Close();
}

void MultiMatchPopup::OnClickExit(engine::Node* go) {
  if (!CanHandleInput()) return;
  ClickFeedback(go, UIConstants::CancelButtonSound);
  Close();
}

}  // namespace game
