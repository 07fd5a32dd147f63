/*
 * Asks whether to quit and carries out the answer. Initialize looks up the child nodes, binds both
 * buttons and fills in the question; after that the No button and the back key hide the view by
 * name, while the Yes button asks the engine to quit.
 */
#include "game/ui/ExitGamePopup.h"

#include "engine/Console.h"
#include "engine/Log.h"
#include "engine/ui/Label.h"
#include "game/data/UIConstants.h"
#include "game/support/TextManager.h"
#include "game/support/Utils.h"
#include "game/ui/PopupKit.h"
#include "game/ui/UIManager.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(ExitGamePopup);

using Consts::UIConstants;

void ExitGamePopup::SetChild() {
  engine::Node* self = node();
  if (!self) return;
  imgBg = self->Find("imgBg");
  imgPopup = self->Find("imgPopup");
  lblText = self->Find("imgPopup/lblText");
  btnNo = BindButton(self, "imgPopup/btnNo", [this] { OnClickNo(); });
  btnYes = BindButton(self, "imgPopup/btnYes", [this] { OnClickYes(); });
}

void ExitGamePopup::Initialize(const Options& options) {
  (void)options;
  // Must come first: it fills lblText, which the next step reads.
  SetChild();
  // The text is fetched at each Initialize, so it follows the language loaded at that time. A
  // missing node or Label just leaves the text unset.
  if (engine::Node* n = lblText.get())
    if (auto* label = n->GetComponent<engine::Label>()) label->text = TextManager::Instance()->GetText(TextList::APP_EXIT);
}

void ExitGamePopup::OnClickNo() {
  if (!CanHandleInput()) return;
  ClickFeedback(btnNo.get(), UIConstants::CancelButtonSound);
  UIManager::Instance()->Hide(GetViewName(), false);
}

void ExitGamePopup::OnClickYes() {
  if (!CanHandleInput()) return;
  ClickFeedback(btnYes.get(), UIConstants::DefaultButtonSound);
  // Every record was written when it changed, so ending here loses nothing; the program still
  // ends through its own loop rather than being cut off mid-frame.
  Debug::Log("ExitGamePopup OnClickYes() : quitting the game");
  engine::Console::RequestQuit();
}

// Leaves the same way as No, with the cancel sound and then Hide.
void ExitGamePopup::BackKeyAction() {
  Utils::PlayClickSound(UIConstants::CancelButtonSound);
  UIManager::Instance()->Hide(GetViewName(), false);
}

}  // namespace game
