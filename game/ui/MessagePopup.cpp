/*
 * Shows the caller's message and runs the callback that belongs to the player's answer. Initialize
 * binds the nodes, copies the options into the fields and lets Refrehs pick the buttons for the
 * type. The button handlers test for input, give feedback and finish in CloseThenRun, while
 * BackKeyAction closes and calls back by itself.
 */
#include "game/ui/MessagePopup.h"

#include "engine/ui/Label.h"
#include "game/data/UIConstants.h"
#include "game/support/Utils.h"
#include "game/ui/PopupKit.h"
#include "game/ui/UIManager.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(MessagePopup);

using Consts::UIConstants;

void MessagePopup::SetChild() {
  engine::Node* self = node();
  if (!self) return;
  imgBg = self->Find("imgBg");
  imgPopup = self->Find("imgPopup");
  lblText = self->Find("imgPopup/lblText");
  btnNo = BindButton(self, "imgPopup/btnNo", [this] { OnClickNo(); });
  btnYes = BindButton(self, "imgPopup/btnYes", [this] { OnClickYes(); });
  btnYes2 = BindButton(self, "imgPopup/btnYes2", [this] { OnClickYes2(); });
}

// SetChild goes first because Refrehs works on the nodes it finds.
void MessagePopup::Initialize(const Options& options) {
  SetChild();
  const std::string who = GetViewName();
  ReadOption(options, "type", _type, who);
  ReadOption(options, "msg", _message, who);
  ReadOption(options, "ads", _midAds, who);
  ReadOption(options, "yes", _yesCallback, who);
  ReadOption(options, "no", _noCallback, who);
  ReadOption(options, "ok", _okCallback, who);
  Refrehs();
}

// A type other than these two leaves the buttons as they were, but the text is still set.
void MessagePopup::Refrehs() {
  if (_type == MP_TYPE_YESNO) {
    SetShown(btnYes.get(), true);
    SetShown(btnNo.get(), true);
    SetShown(btnYes2.get(), false);
  } else if (_type == MP_TYPE_OK) {
    SetShown(btnYes2.get(), true);
    SetShown(btnYes.get(), false);
    SetShown(btnNo.get(), false);
  }
  if (engine::Node* n = lblText.get())
    if (auto* label = n->GetComponent<engine::Label>()) label->text = _message;
}

// Takes the callback by value: reopening this popup from inside it overwrites the field, which
// must not replace the function while it runs.
void MessagePopup::CloseThenRun(LambdaFunc callback) {
  // Closed first: the callback may open another popup, even this one again.
  UIManager::Instance()->Hide(GetViewName(), false);
  if (callback) callback();
}

void MessagePopup::OnClickNo() {
  if (!CanHandleInput()) return;
  ClickFeedback(btnNo.get(), UIConstants::CancelButtonSound);
  CloseThenRun(_noCallback);
}

void MessagePopup::OnClickYes() {
  if (!CanHandleInput()) return;
  ClickFeedback(btnYes.get(), UIConstants::DefaultButtonSound);
  CloseThenRun(_yesCallback);
}

void MessagePopup::OnClickYes2() {
  if (!CanHandleInput()) return;
  ClickFeedback(btnYes2.get(), UIConstants::DefaultButtonSound);
  CloseThenRun(_okCallback);
}

void MessagePopup::BackKeyAction() {
  // The back key answers like the popup's cancelling button, with no on-top or lock test.
  if (_type != MP_TYPE_YESNO && _type != MP_TYPE_OK) return;
  const bool yesNo = _type == MP_TYPE_YESNO;
  // A local copy, for the same reason as in CloseThenRun.
  LambdaFunc callback = yesNo ? _noCallback : _okCallback;
  UIManager::Instance()->Hide(GetViewName(), false);
  Utils::PlayClickSound(yesNo ? UIConstants::CancelButtonSound : UIConstants::DefaultButtonSound);
  if (callback) callback();
}

}  // namespace game
