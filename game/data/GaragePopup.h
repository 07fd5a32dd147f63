#pragma once
// The garage: the 16 player cars as toggles, the selected one turning on a turntable, its price,
// buying and choosing it. The turning model is drawn by the popup's own camera into a picture.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "game/ui/ViewBase.h"

namespace game {

class GaragePopup : public ViewBase {
  CURBSIDE_COMPONENT(GaragePopup)
 public:
  static const char* GetViewName() { return "GaragePopup"; }

  engine::NodeRef imgBg, imgPopup, imgTitle, btnClose, imgGold, lblGold, TogglePanel, objCar, btnBuy, lblBuy, imgInUse,
      btnUse, imgLock, rawCar, objGarageCamera;
  std::vector<engine::NodeRef> _toggles;
  std::int32_t _toggleIndex = 0;
  LambdaFunc _exitCallback = [] {};

  void SetChild() override;
  void Initialize(const Options& options) override;
  void Refresh();
  void BackKeyAction() override;
  void LateUpdate() override;

  void OnClickToggle(std::int32_t index, bool isOn);
  void OnClickBuy();
  void OnClickUse();
  void OnClickClose();

  // The model on the turntable ("" for none).
  std::string shownModel() const;

 private:
  void ShowModel(const std::string& name);
  void StartTurntable();
  bool _settingUp = false;
};

}  // namespace game
