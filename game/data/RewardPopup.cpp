/*
 * Shows a granted amount of gold and runs the opener's callback on confirmation. Initialize looks
 * up the nodes first, then fills the labels and stores the callback from the options; the button
 * and the back key both end in OnClickYes2. No gold is added here: the amount is only displayed.
 */
#include "game/data/RewardPopup.h"

#include <string>

#include "engine/Log.h"
#include "engine/ui/Label.h"
#include "game/data/UIConstants.h"
#include "game/play/PopupFit.h"
#include "game/ui/PopupKit.h"
#include "game/ui/UIManager.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(RewardPopup);

using Consts::UIConstants;

void RewardPopup::SetChild() {
  engine::Node* self = node();
  if (!self) return;
  imgBg = self->Find("imgBg");
  imgPopup = self->Find("imgPopup");
  engine::Node* popup = imgPopup.get();
  if (!popup) return;
  lblTitle = popup->Find("lblTitle");
  btnYes2 = BindButton(popup, "btnYes2", [this] { OnClickYes2(); });
  imgGold = popup->Find("imgGold");
  lblGold = popup->Find("lblGold");
}

void RewardPopup::Initialize(const Options& options) {
  SetChild();
  FitPopupToScreen(node(), {imgPopup.get()}, 620, 520);
  std::string title;
  if (ReadOption(options, "title", title, "RewardPopup")) SetLabel(lblTitle.get(), title);
  std::int32_t gold = 0;
  if (ReadOption(options, "gold", gold, "RewardPopup")) SetLabel(lblGold.get(), std::to_string(gold));
  // Each opening brings its own callback; an opening without one runs nothing.
  _okCallback = nullptr;
  LambdaFunc ok;
  if (ReadOption(options, "ok", ok, "RewardPopup")) _okCallback = ok;
}

void RewardPopup::OnClickYes2() {
  if (!CanHandleInput()) return;
  ClickFeedback(btnYes2.get(), UIConstants::DefaultButtonSound);
  UIManager::Instance()->Hide(GetViewName(), false);
  // Taken out and cleared before the call, so it runs at most once per opening, and a callback
  // that opens this popup again does not have its new callback wiped. The view is hidden first, so
  // the callback runs after that request.
  LambdaFunc ok = std::move(_okCallback);
  _okCallback = nullptr;
  if (ok) ok();
  Debug::Log("OnClickYes2");
}

}  // namespace game
