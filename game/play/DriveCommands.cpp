// Console commands that drive the car of a built stage headless, as a player's touches would:
//   drive                  binds the in-game view's three controls to the car (as the play
//                          controller does) and runs the game clock
//   pedal <0|1|2>          none, accelerator, brake (held until the next `pedal`)
//   lever <0..3>           drive, hold, reverse, park-hold (dropped there and released)
//   wheel <degrees|release> turn the wheel and keep holding it; `release` lets it centre
//   car                    one JSON line: pose, tilt, speed, wheels, brake lamps, immunity, bay probes
#include <algorithm>
#include <cmath>

#include "engine/Console.h"
#include "engine/Json.h"
#include "engine/Scene.h"
#include "engine/Startup.h"
#include "engine/Template.h"
#include "engine/Time.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/ui/RectTransform.h"
#include "game/data/MainManager.h"
#include "game/play/GameView.h"
#include "game/play/ParkingArea.h"
#include "game/ui/UIManager.h"
#include "game/vehicle/BreakAccelButton.h"
#include "game/vehicle/GearButton.h"
#include "game/vehicle/HandleButton.h"
#include "game/vehicle/PlayerController.h"

namespace game {
namespace {

using engine::Console;
using engine::Json;

PlayerController* StageCar() {
  engine::Node* players = engine::Scene::Find("Player");
  engine::Node* car = players ? players->GetChild(0) : nullptr;
  return car ? car->GetComponent<PlayerController>() : nullptr;
}

template <class T>
T* Control(const char* name) {
  engine::Node* n = engine::Scene::Find(name);
  return n ? n->GetComponent<T>() : nullptr;
}

// Places of the three controls in the two HUD layouts (control type 0 and 1).
struct Place {
  const char* name;
  engine::Vec2 type0, type1;
};
const Place kPlaces[3] = {
    {"btnBreakAccel", {-467, -287}, {467, -287}},
    {"btnGear", {557, 210}, {-557, 210}},
    {"btnHand", {452, -170}, {-452, -170}},
};

Json Vec(const engine::Vec3& v) { return Json::array({v.x, v.y, v.z}); }

// Rounded to `step`, and never -0.
float Rounded(float v, float step) { return std::round(v / step) * step + 0.0f; }

void Drive(const Console::Args& a) {
  if (!a.empty()) return Console::PrintUsage("drive");
  PlayerController* car = StageCar();
  if (!car) return Console::Print("drive: no car on the stage (build one with `stage`)");
  GameView* view = GameView::Find();
  engine::Node* parent = view ? view->node() : UIManager::Instance()->uiRootTransform();
  const std::int32_t layout = MainManager::Instance()->GetControlType();
  Json made = Json::array();
  for (const Place& p : kPlaces) {
    if (engine::Scene::Find(p.name)) continue;
    engine::Node* n = engine::Instantiate(std::string("UI/Controls/") + p.name, parent);
    if (!n) return Console::Print(std::string("drive: no control template UI/Controls/") + p.name);
    n->SetName(p.name);
    if (auto* rt = n->GetComponent<engine::RectTransform>(); rt && (layout == 0 || layout == 1))
      rt->SetAnchoredPosition(layout == 0 ? p.type0 : p.type1);
    made.push_back(p.name);
  }
  car->SetButton();
  if (!car->controlsBound()) return Console::Print("drive: the controls could not be bound");
  if (view) view->_player = car;
  // Until the play controller starts the play, the builder leaves the game clock stopped.
  engine::Time::timeScale = 1;
  Json j = Json::object();
  j["car"] = car->node()->Path();
  j["made"] = made;
  j["bound"] = true;
  Console::Print(engine::DumpJson(j));
}

void Pedal(const Console::Args& a) {
  int v = 0;
  if (a.size() != 1 || !Console::ParseInt(a[0], v) || v < 0 || v > 2) return Console::PrintUsage("pedal");
  auto* pedals = Control<BreakAccelButton>("btnBreakAccel");
  if (!pedals) return Console::Print("pedal: no pedal pair (run `drive` first)");
  pedals->Press(v);
  Console::Print(engine::DumpJson(Json{{"pedal", pedals->GetCursor()}}));
}

void Lever(const Console::Args& a) {
  int v = 0;
  if (a.size() != 1 || !Console::ParseInt(a[0], v) || v < 0 || v > 3) return Console::PrintUsage("lever");
  auto* gear = Control<GearButton>("btnGear");
  if (!gear) return Console::Print("lever: no gear lever (run `drive` first)");
  gear->SetCursor(v);
  Console::Print(engine::DumpJson(Json{{"lever", gear->GetCursor()}}));
}

void Wheel(const Console::Args& a) {
  float deg = 0;
  const bool release = a.size() == 1 && a[0] == "release";
  if (a.size() != 1 || (!release && !Console::ParseFloat(a[0], deg))) return Console::PrintUsage("wheel");
  auto* wheel = Control<HandleButton>("btnHand");
  if (!wheel) return Console::Print("wheel: no steering wheel (run `drive` first)");
  if (release) wheel->Release();
  else wheel->Hold(deg);
  Json j = Json::object();
  j["wheel"] = wheel->GetAngle();
  j["held"] = wheel->_isHandling;
  Console::Print(engine::DumpJson(j));
}

void Car(const Console::Args& a) {
  if (!a.empty()) return Console::PrintUsage("car");
  PlayerController* car = StageCar();
  if (!car) return Console::Print("car: no car on the stage");
  engine::Node* n = car->node();
  const engine::Vec3 fwd = n->forward();
  Json j = Json::object();
  j["position"] = Vec(n->position());
  float heading = engine::Repeat360(Rounded(glm::degrees(std::atan2(fwd.x, fwd.z)), 0.001f));
  if (heading >= 359.9995f) heading = 0;  // a hair left of north reads as 0, not 360
  j["heading"] = heading;
  // How far the body leans from upright, degrees (pitch and roll together).
  j["tilt"] = Rounded(glm::degrees(std::acos(std::clamp(n->up().y, -1.0f, 1.0f))), 0.001f);
  const engine::Rigidbody* rb = car->body();
  j["speed"] = rb ? Rounded(glm::dot(rb->velocity(), fwd), 0.0001f) : 0.0f;
  Json wheels = Json::array();
  for (const WheelInfo& axle : car->truck_Infos)
    for (const engine::WheelCollider* w : {axle.leftWheel.get(), axle.rightWheel.get()}) {
      if (!w) continue;
      Json wj = Json::object();
      wj["name"] = w->node()->name();
      wj["motorTorque"] = w->motorTorque;
      wj["brakeTorque"] = w->brakeTorque;
      wj["steerAngle"] = w->steerAngle;
      wheels.push_back(wj);
    }
  j["wheels"] = wheels;
  j["brakeLamps"] = car->brakeLampsLit();
  j["crashImmunDistance"] = car->crashImmunDistance;
  // The bay with the most of the car's corner probes inside it.
  Json bay = nullptr;
  std::int32_t best = 0;
  for (ParkingArea* p : engine::Scene::FindObjectsOfType<ParkingArea>())
    if (p->triggerEnterCount > best || bay.is_null()) {
      best = p->triggerEnterCount;
      bay = Json{{"name", p->node()->name()}, {"probes", p->triggerEnterCount}, {"parked", p->targetInCollider()}};
    }
  j["bay"] = bay;
  Console::Print(engine::DumpJson(j));
}

}  // namespace
}  // namespace game

CURBSIDE_STARTUP(VehicleCommands, 100) {
  using engine::Console;
  Console::Register("drive", "drive", game::Drive);
  Console::Register("pedal", "pedal <0|1|2>", game::Pedal);
  Console::Register("lever", "lever <0..3>", game::Lever);
  Console::Register("wheel", "wheel <degrees|release>", game::Wheel);
  Console::Register("car", "car", game::Car);
}
