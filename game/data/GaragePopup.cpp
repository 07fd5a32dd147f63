/*
 * Runs the car selection popup: the toggles choose a car, and the buttons buy it, use it or leave.
 * Initialize binds the nodes through SetChild, wires the toggles, selects the car in use and ends
 * with Refresh. _toggleIndex carries the selection from there on; Refresh reads ownership, price
 * and gold from MainManager and redraws from them, so the handlers change state first and refresh
 * afterwards. ShowModel swaps the car under a turning node, and LateUpdate keeps the camera in
 * front of it.
 */
#include "game/data/GaragePopup.h"

#include <algorithm>
#include <cstdio>

#include "engine/Layers.h"
#include "engine/Log.h"
#include "engine/Template.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/Selectable.h"
#include "game/bridge/AdaptTargets.h"
#include "game/bridge/HostActivity.h"
#include "game/data/MainManager.h"
#include "game/data/MetaInfo.h"
#include "game/data/UIConstants.h"
#include "game/support/Utils.h"
#include "game/play/PopupFit.h"
#include "game/ui/PopupKit.h"
#include "game/ui/ResourceManager.h"
#include "game/ui/UIManager.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(GaragePopup);

using Consts::MetaInfo;
using Consts::UIConstants;

namespace {
// Pads to two digits for the icon file names: 7 gives "07" and 12 gives "12". The buffer has room
// for any 32-bit int with its sign.
std::string TwoDigits(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}
void SetLayerDeep(engine::Node* n, int layer) {
  n->SetLayer(layer);
  for (auto& k : n->children()) SetLayerDeep(k.get(), layer);
}
}  // namespace

// Gives up early when the root or imgPopup is missing, which leaves the remaining references as
// they were.
void GaragePopup::SetChild() {
  engine::Node* self = node();
  if (!self) return;
  imgBg = self->Find("imgBg");
  imgPopup = self->Find("imgPopup");
  objGarageCamera = self->Find("objGarageCamera");
  engine::Node* popup = imgPopup.get();
  if (!popup) return;
  imgTitle = popup->Find("imgTitle");
  btnClose = BindButton(popup, "btnClose", [this] { OnClickClose(); });
  imgGold = popup->Find("imgGold");
  lblGold = popup->Find("imgGold/lblGold");
  TogglePanel = popup->Find("TogglePanel");
  objCar = popup->Find("objCar");
  btnBuy = BindButton(popup, "btnBuy", [this] { OnClickBuy(); });
  lblBuy = popup->Find("btnBuy/lblBuy");
  imgInUse = popup->Find("imgInUse");
  btnUse = BindButton(popup, "btnUse", [this] { OnClickUse(); });
  imgLock = popup->Find("imgLock");
  rawCar = popup->Find("imgCarView/rawCar");
  // SetChild runs on each Initialize, so the old entries must go first. A toggle's position in
  // this list is its car index, which makes the child order under TogglePanel significant.
  _toggles.clear();
  if (engine::Node* panel = TogglePanel.get())
    for (auto& k : panel->children())
      if (k->GetComponent<engine::Toggle>()) _toggles.emplace_back(k.get());
  // A mismatch is only logged; the code that indexes either list by car checks the bounds itself.
  if (_toggles.size() != MetaInfo::playerCarList.size())
    Debug::Log("GaragePopup SetChild() : " + std::to_string(_toggles.size()) + " car toggles for " +
               std::to_string(MetaInfo::playerCarList.size()) + " cars");
}

void GaragePopup::Initialize(const Options& options) {
  SetChild();
  FitPopupToScreen(node(), {imgPopup.get()}, 1040, 690);
  // Switching a toggle on below can call OnClickToggle. While this flag is set, that handler only
  // stores the index, with no sound, refresh or message to the host.
  _settingUp = true;
  MainManager* mm = MainManager::Instance();
  for (size_t i = 0; i < _toggles.size(); ++i) {
    engine::Node* n = _toggles[i].get();
    engine::Toggle* t = ToggleOf(n);
    if (!t) continue;
    const auto index = static_cast<std::int32_t>(i);
    // Without this, a second Initialize would leave two listeners on the toggle and one click
    // would be handled twice.
    t->onValueChanged.RemoveAllListeners();
    t->onValueChanged.AddListener([this, index](bool on) { OnClickToggle(index, on); });
    if (engine::Node* car = n->Find("imgCar"))
      if (auto* image = car->GetComponent<engine::Image>())
        image->SetSprite("Sprites/00_main/shop/cars_icon/shop_car_" + TwoDigits(index + 1));
  }
  // Start from a callback that does nothing, so one given at an earlier opening cannot run when
  // this one brings no "exit" option.
  _exitCallback = [] {};
  LambdaFunc exit;
  if (ReadOption(options, "exit", exit, "GaragePopup") && exit) _exitCallback = exit;
  // The inner max keeps the upper bound at 0 or more when no toggle was found. With 16 toggles a
  // stored index of 20 becomes 15; with none it becomes 0.
  _toggleIndex = std::clamp(mm->GetCarIndex(), 0, static_cast<std::int32_t>(std::max<size_t>(1, _toggles.size())) - 1);
  if (engine::Toggle* t = ToggleOf(static_cast<size_t>(_toggleIndex) < _toggles.size()
                                       ? _toggles[static_cast<size_t>(_toggleIndex)].get()
                                       : nullptr))
    t->SetIsOn(true);
  _settingUp = false;
  if (engine::Node* cam = objGarageCamera.get())
    if (auto* camera = cam->GetComponent<engine::Camera>())
      if (auto* raw = rawCar.get() ? rawCar->GetComponent<engine::RawImage>() : nullptr)
        raw->SetTexture(camera->GetTargetTexture());
  StartTurntable();
  Refresh();
}

// Turns the first child of objCar rather than the model itself, so ShowModel can replace the car
// without disturbing the rotation. Each loop adds 180 degrees, so two loops make a full turn.
void GaragePopup::StartTurntable() {
  engine::Node* car = objCar.get();
  engine::Node* turn = car && car->childCount() > 0 ? car->GetChild(0) : nullptr;
  if (!turn) return;
  // The rotation loops forever, so reopening the popup must not stack a second one on the same
  // node.
  if (engine::TweenManager::IsTweening(turn)) return;
  engine::Tween::LocalRotate(turn, engine::Vec3(0, 180, 0), 4, engine::RotateMode::LocalAxisAdd)
      .SetEase(engine::Ease::Linear)
      .SetLoops(-1, engine::LoopType::Incremental)
      .SetUpdate(true)
      .SetLink(turn);
}

std::string GaragePopup::shownModel() const {
  engine::Node* car = objCar.get();
  engine::Node* turn = car && car->childCount() > 0 ? car->GetChild(0) : nullptr;
  if (!turn || turn->childCount() == 0) return "";
  return turn->GetChild(0)->name();
}

// Puts the named car on the turntable in place of the old one. If its template cannot be loaded,
// the turntable stays empty and the failure is logged.
void GaragePopup::ShowModel(const std::string& name) {
  engine::Node* car = objCar.get();
  engine::Node* turn = car && car->childCount() > 0 ? car->GetChild(0) : nullptr;
  if (!turn) return;
  // Refresh calls this after each click; a model already on show is kept instead of being built
  // again.
  if (turn->childCount() == 1 && turn->GetChild(0)->name() == name) return;
  while (turn->childCount() > 0) engine::Node::DestroyImmediate(turn->GetChild(0));
  auto tpl = ResourceManager::Instance()->Load<engine::Template>("Prefabs/Ingame/Object/" + name, true);
  engine::Node* copy = tpl ? engine::Instantiate(*tpl, turn) : nullptr;
  if (!copy) {
    Debug::Log("GaragePopup Refresh() : no car template " + name);
    return;
  }
  // The check at the top and shownModel both identify the car by this name.
  copy->SetName(name);
  // A model to look at: no collider in the physics world.
  std::vector<engine::Collider*> colliders;
  copy->GetComponentsInChildren(colliders, true);
  // The colliders were gathered into a list first, so removing them does not alter the tree while
  // it is being walked.
  for (engine::Collider* c : colliders) c->node()->RemoveComponent(c);
  SetLayerDeep(copy, engine::Layers::UI);
}

void GaragePopup::Refresh() {
  MainManager* mm = MainManager::Instance();
  const std::int32_t inUse = mm->GetCarIndex();
  for (size_t i = 0; i < _toggles.size(); ++i) {
    engine::Node* n = _toggles[i].get();
    engine::Toggle* t = ToggleOf(n);
    if (!t) continue;
    const auto index = static_cast<std::int32_t>(i);
    // A toggle that is on overrides the remembered index, which brings _toggleIndex back in line
    // with what the player sees.
    if (t->isOn()) _toggleIndex = index;
    // The parts of a toggle are found by position: child 1 marks the car in use, child 2 is the
    // picture, greyed until owned, and child 3 shows while the car is not owned. Reordering them
    // breaks this.
    SetShown(n->GetChild(1), index == inUse);
    const bool owned = mm->GetHaveACar(index);
    SetShown(n->GetChild(3), !owned);
    if (engine::Node* pic = n->GetChild(2))
      if (auto* image = pic->GetComponent<engine::Image>()) image->material = owned ? "" : "Materials/GrayScale";
  }
  if (static_cast<size_t>(_toggleIndex) < MetaInfo::playerCarList.size())
    ShowModel(MetaInfo::playerCarList[static_cast<size_t>(_toggleIndex)]);
  const bool owned = mm->GetHaveACar(_toggleIndex);
  // One of three states results: not owned shows the buy button and the lock, owned but not in use
  // shows the use button, and owned and in use shows imgInUse.
  SetShown(btnBuy.get(), !owned);
  SetLabel(lblBuy.get(), std::to_string(mm->GetCarPrice(_toggleIndex)));
  SetShown(btnUse.get(), owned && _toggleIndex != inUse);
  SetShown(imgInUse.get(), owned && _toggleIndex == inUse);
  SetShown(imgLock.get(), !owned);
  SetLabel(lblGold.get(), std::to_string(std::max(0, mm->GetUserGold())));
}

void GaragePopup::LateUpdate() {
  // The camera looks at the turntable wherever the layout put it on this screen.
  engine::Node* cam = objGarageCamera.get();
  engine::Node* car = objCar.get();
  if (!cam || !car) return;
  const engine::Vec3 at = car->position();
  // Sits 2.9 above and 9.6 behind the car. Tilted by 14 degrees, the view line drops about 2.4
  // over that distance and passes roughly 0.5 above the car's origin.
  cam->SetPosition(at + engine::Vec3(0, 2.9f, -9.6f));
  cam->SetEulerAngles(engine::Vec3(14, 0, 0));
}

void GaragePopup::OnClickToggle(std::int32_t index, bool isOn) {
  // A toggle being switched off also reports here; only the one switched on is a selection.
  if (!isOn) return;
  if (_settingUp || !CanHandleInput()) {
    _toggleIndex = index;
    return;
  }
  engine::Node* n = static_cast<size_t>(index) < _toggles.size() ? _toggles[static_cast<size_t>(index)].get() : nullptr;
  ClickFeedback(n, UIConstants::DefaultButtonSound);
  _toggleIndex = index;
  Refresh();
  Debug::Log("OnClickToggle");
  if (!HostActivity::Send("SelectCar")) Debug::Log("GaragePopup OnClickToggle() : the host did not take SelectCar");
}

// A refused purchase leads to the gold shop instead. BuyCar also refuses a car already owned, but
// Refresh hides the buy button for those.
void GaragePopup::OnClickBuy() {
  if (!CanHandleInput()) return;
  ClickFeedback(btnBuy.get(), UIConstants::DefaultButtonSound);
  if (MainManager::Instance()->BuyCar(_toggleIndex)) {
    Refresh();
  } else {
    UIManager::Instance()->Hide(GetViewName(), false);
    Options o;
    o.Set("isGold", true);
    // Captures nothing and looks the lobby up when it runs, so it does not depend on this popup
    // still being there when the shop closes.
    o.Set("exit", LambdaFunc([] {
            if (ViewBase* lobby = UIManager::Instance()->GetView("MainView"))
              if (auto* target = dynamic_cast<AdaptLobbyTarget*>(lobby)) target->Refresh();
          }));
    UIManager::Instance()->Show("ShopPopup", o);
  }
  Debug::Log("OnClickBuy");
}

void GaragePopup::OnClickUse() {
  if (!CanHandleInput()) return;
  ClickFeedback(btnUse.get(), UIConstants::DefaultButtonSound);
  MainManager::Instance()->SetCarIndex(_toggleIndex);
  Refresh();
  Debug::Log("OnClickUse");
}

void GaragePopup::OnClickClose() {
  if (!CanHandleInput()) return;
  ClickFeedback(btnClose.get(), UIConstants::CancelButtonSound);
  // Run from a local copy, so the callable stays alive even if the callback leads to _exitCallback
  // being replaced.
  LambdaFunc exit = _exitCallback;
  if (exit) exit();
  UIManager::Instance()->Hide(GetViewName(), false);
  Debug::Log("OnClickClose");
}

// Same result as the close button, but the popup is hidden before the callback runs, not after it.
void GaragePopup::BackKeyAction() {
  if (!CanHandleInput()) return;
  UIManager::Instance()->Hide(GetViewName(), false);
  Utils::PlayClickSound(UIConstants::CancelButtonSound);
  LambdaFunc exit = _exitCallback;
  if (exit) exit();
}

}  // namespace game
