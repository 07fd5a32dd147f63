#pragma once
// The pause popup of a stage or challenge play: music and effects switches, the two control
// layouts, leave and restart (each behind a yes/no question) and resume. The game-action
// dispatcher opens it with "exit", "retry" and "continue" callbacks and the flag "multi".
#include "engine/Node.h"
#include "game/ui/Options.h"
#include "game/ui/ViewBase.h"

namespace engine {
class Button;
class Toggle;
}  // namespace engine

namespace game {

class GamePausePopup : public ViewBase {
  CURBSIDE_COMPONENT(GamePausePopup)
 public:
  static const char* GetViewName() { return "GamePausePopup"; }

  void SetChild() override;
  void Initialize(const Options& options) override;
  void BackKeyAction() override;

  void OnClickExit();
  void OnClickRetry();
  void OnClickYes();
  void OnValueChangedBgm(bool isOn);
  void OnValueChangedEff(bool isOn);
  void OnValueChangedControl1(bool isOn);
  void OnValueChangedControl2(bool isOn);

  bool isMulti() const { return _isMulti; }

 protected:
  LambdaFunc _exitCallback, _retryCallback, _continueCallback;
  bool _isMulti = false;
  engine::Ref<engine::Toggle> _tglBgm, _tglEff, _tglControl1, _tglControl2;
  engine::Ref<engine::Button> _btnExit, _btnRetry, _btnYes;
  bool _isBound = false;
};

}  // namespace game
