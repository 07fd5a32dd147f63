#pragma once
// A small world for the vehicle tests: flat ground, the category nodes of a stage, a UI root with
// an in-game view that records what the stage objects report, and helpers to add the player's car
// and the three driving controls from their real templates.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Template.h"
#include "engine/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UISystem.h"
#include "game/data/MainManager.h"
#include "game/play/GameView.h"
#include "game/play/ParkingArea.h"
#include "game/support/AudioManager.h"
#include "game/vehicle/BreakAccelButton.h"
#include "game/vehicle/GearButton.h"
#include "game/vehicle/HandleButton.h"
#include "game/vehicle/PlayerController.h"

namespace cartest {

using namespace engine;

// The in-game view as the tests see it: every report is kept, then handled as the view does.
class RecordingView : public game::GameView {
 public:
  struct Mission {
    bool onParking, clear;
    int remaining;  // open missions when the report came
  };
  std::vector<Vec3> crashes;
  std::vector<Mission> missions;
  std::vector<std::pair<game::ItemObject::ItemType, std::int32_t>> items;
  int refreshes = 0;

  void AddCrashCount(const Vec3& p) override {
    crashes.push_back(p);
    GameView::AddCrashCount(p);
  }
  void RefreshMission(bool onParking, bool clear) override {
    Node* m = Scene::FindIncludingInactive("MissionObject");
    missions.push_back({onParking, clear, m ? static_cast<int>(m->childCount()) : -1});
    GameView::RefreshMission(onParking, clear);
  }
  void GetItem(game::ItemObject::ItemType type, std::int32_t index) override {
    items.emplace_back(type, index);
    GameView::GetItem(type, index);
  }
  void Refresh() override { ++refreshes; }
};

struct Controls {
  game::HandleButton* wheel = nullptr;
  game::GearButton* lever = nullptr;
  game::BreakAccelButton* pedals = nullptr;
};

class CarWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::ResetForTests();
    EventSystem::Reset();
    Screen::SetSize(1280, 720);
    Log::Drain();
    Node* ground = Node::Create("Ground");
    ground->SetPosition(Vec3(0, -0.5f, 0));
    ground->AddComponent<BoxCollider>()->size = Vec3(400, 1, 400);
    Node* ui = Node::Create("UIRoot");
    ui->SetLayer(5);
    ui->AddComponent<Canvas>();
    Node* viewNode = Node::Create("GameView", ui);
    view = viewNode->AddComponent<RecordingView>();
    gameRoot = Node::Create("GameRoot");
    for (const char* n : {"Object", "Plane", "Player", "MissionObject", "Deco"}) Node::Create(n, gameRoot);
    game::MainManager::Instance()->GetUserInfo().carIndex = 0;
  }
  void TearDown() override {
    Input::Reset();
    Engine::ResetForTests();
    EventSystem::Reset();
  }

  Node* Category(const char* name) const { return gameRoot->Find(name); }

  // The player's car from its body template, placed on the ground facing `yaw` degrees.
  game::PlayerController* MakeCar(const Vec3& pos = Vec3(0), float yaw = 0) {
    Node* n = Instantiate("Prefabs/Ingame/Player/PlayerCar", Category("Player"));
    EXPECT_TRUE(n);
    if (!n) return nullptr;
    n->SetPosition(pos);
    n->SetEulerAngles(Vec3(0, yaw, 0));
    auto* car = n->GetComponent<game::PlayerController>();
    view->_player = car;
    HandOver();
    return car;
  }

  // The three HUD controls from their templates, under the view, bound to `car` when given.
  Controls MakeControls(game::PlayerController* car = nullptr) {
    Controls c;
    for (const char* name : {"btnHand", "btnGear", "btnBreakAccel"}) {
      Node* n = Instantiate(std::string("UI/Controls/") + name, view->node());
      EXPECT_TRUE(n) << name;
    }
    UI::UpdateLayout();
    c.wheel = Scene::Find("btnHand")->GetComponent<game::HandleButton>();
    c.lever = Scene::Find("btnGear")->GetComponent<game::GearButton>();
    c.pedals = Scene::Find("btnBreakAccel")->GetComponent<game::BreakAccelButton>();
    if (car) car->SetButton();
    HandOver();
    return c;
  }

  // What the stage builder and the play hand over: the view to report to, to every stage object
  // and control, and the car and lever to every bay.
  void HandOver() {
    game::HandPlayReport(gameRoot, view);
    game::HandPlayReport(view->node(), view);
    Node* players = Category("Player");
    Node* car = players ? players->GetChild(0) : nullptr;
    Node* lever = view->node()->Find("btnGear");
    std::vector<game::ParkingArea*> bays;
    gameRoot->GetComponentsInChildren<game::ParkingArea>(bays, true);
    for (auto* bay : bays) bay->SetPartners(car, lever ? lever->GetComponent<game::GearButton>() : nullptr);
  }

  // Frames of exactly one physics step each.
  void Steps(int n) {
    HandOver();
    for (int i = 0; i < n; ++i) Engine::Frame(Time::fixedDeltaTime);
  }
  static bool Logged(const std::string& part) {
    for (const auto& l : Log::All())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  static Node* StaticBox(const std::string& name, const Vec3& pos, const Vec3& size) {
    Node* n = Node::Create(name);
    n->SetPosition(pos);
    n->AddComponent<BoxCollider>()->size = size;
    return n;
  }
  static float ForwardSpeed(game::PlayerController* car) {
    return glm::dot(car->body()->velocity(), car->node()->forward());
  }

  RecordingView* view = nullptr;
  Node* gameRoot = nullptr;
};

}  // namespace cartest
