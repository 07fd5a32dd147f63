#pragma once
// A notice or a question over whatever is open: one button (OK) or two (yes, no), the caller's
// message and callbacks, each run after the popup has closed.
#include <string>

#include "engine/Node.h"
#include "game/ui/Options.h"
#include "game/ui/ViewBase.h"

namespace game {

class MessagePopup : public ViewBase {
  CURBSIDE_COMPONENT(MessagePopup)
 public:
  static const char* GetViewName() { return "MessagePopup"; }

  // Options not given at an opening keep what the previous opening set.
  MessagePopupType _type = MP_TYPE_OK;
  std::string _message;
  bool _midAds = false;  // kept for the caller; nothing acts on it
  LambdaFunc _yesCallback, _noCallback, _okCallback;

  engine::NodeRef imgBg, imgPopup, lblText, btnNo, btnYes, btnYes2;

  void SetChild() override;
  // Options "type", "msg", "ads", "yes", "no", "ok".
  void Initialize(const Options& options) override;
  void Refrehs();
  void OnClickNo();
  void OnClickYes();
  void OnClickYes2();
  void BackKeyAction() override;

 private:
  void CloseThenRun(LambdaFunc callback);
};

}  // namespace game
