// Parking bays on their real template: probe counting, line colours, the direction rule,
// completion with the lever in park-hold, and the turntable.
#include <string>

#include "engine/Resources.h"
#include "engine/render/MeshRenderer.h"
#include "game/play/ParkingArea.h"
#include "tests/game/test_car_fixture.h"

using namespace cartest;
using game::ParkingArea;

namespace {

class ParkingTest : public CarWorld {
 protected:
  // A bay from the template at `pos`, its forward direction +z turned by `yaw`; `directed` changes
  // the template's direction setting.
  ParkingArea* MakeBay(const Vec3& pos, float yaw = 0, bool directed = true) {
    auto text = Resources::LoadText("Prefabs/Ingame/MissionObject/ParkingArea");
    EXPECT_TRUE(text);
    Json j = *ParseJson(text->text);
    for (auto& c : j["components"])
      if (c["class"] == "ParkingArea") c["fields"]["_isDirection"] = directed;
    Node* n = InstantiateJson(j, Category("MissionObject"), "bay");
    n->SetName("ParkingArea 1");
    n->SetPosition(pos);
    n->SetEulerAngles(Vec3(0, yaw, 0));
    return n->GetComponent<ParkingArea>();
  }
  // Every line renderer of the bay (two levels) shows `m`.
  static bool LinesShow(ParkingArea* bay, const std::shared_ptr<Material>& m) {
    int lines = 0;
    for (auto& c : bay->node()->children()) {
      auto check = [&](Node* n) {
        if (auto* r = n->GetComponent<MeshRenderer>()) {
          ++lines;
          return r->GetMaterial(0) == m;
        }
        return true;
      };
      if (!check(c.get())) return false;
      if (!c->GetComponent<MeshRenderer>())
        for (auto& g : c->children())
          if (!check(g.get())) return false;
    }
    return lines >= 6;
  }
  void Teleport(game::PlayerController* car, const Vec3& pos, float yaw) {
    car->node()->SetPosition(pos);
    car->node()->SetEulerAngles(Vec3(0, yaw, 0));
    car->body()->SetVelocity(Vec3(0));
    car->body()->SetAngularVelocity(Vec3(0));
  }
};

TEST_F(ParkingTest, DrivenInAtCreepAndPutInParkTheBayCompletes) {
  ParkingArea* bay = MakeBay(Vec3(0, 0, 10));
  game::PlayerController* car = MakeCar(Vec3(0, 0, 2));
  Controls c = MakeControls(car);
  EXPECT_TRUE(bay->node()->GetChild(0)->activeSelf()) << "a directed bay shows its arrow";
  EXPECT_TRUE(LinesShow(bay, bay->_normalMaterial));
  for (int i = 0; i < 3000 && car->node()->position().z < 9.9f; ++i) Steps(1);
  c.pedals->Press(2);
  Steps(60);
  ASSERT_EQ(bay->triggerEnterCount, 4);
  EXPECT_TRUE(bay->targetInCollider());
  EXPECT_TRUE(LinesShow(bay, bay->_endMaterial));
  ASSERT_FALSE(view->missions.empty());
  EXPECT_TRUE(view->missions.back().onParking);
  EXPECT_FALSE(view->missions.back().clear);
  EXPECT_TRUE(view->_isOnParkingArea);

  c.lever->SetCursor(3);
  Steps(1);
  EXPECT_TRUE(view->missions.back().clear);
  EXPECT_EQ(view->missions.back().remaining, 0) << "the last bay leaves the count in the same frame";
  EXPECT_EQ(view->_remainMissionCount, 0);
  EXPECT_FALSE(Scene::FindIncludingInactive("ParkingArea 1")) << "gone at the end of that frame";
  bool chime = false;
  for (int i = 0; i < game::AudioManager::_MaxSfxCount; ++i)
    if (auto* s = game::AudioManager::Instance()->sfxAudioSource(i); s && s->isPlaying() && s->clip())
      chime = chime || s->clip()->path == "Sounds/SFX/Sn9";
  EXPECT_TRUE(chime);
}

TEST_F(ParkingTest, ACarAcrossTheLineIsNotParked) {
  ParkingArea* bay = MakeBay(Vec3(0, 0, 10));
  // Nose over the end line at a slant: the front-left probe is out, the other three are in.
  game::PlayerController* car = MakeCar(Vec3(0, 0, 11.2f), 10);
  Controls c = MakeControls(car);
  c.lever->SetCursor(3);
  Steps(30);
  EXPECT_EQ(bay->triggerEnterCount, 3);
  EXPECT_FALSE(bay->targetInCollider());
  EXPECT_TRUE(LinesShow(bay, bay->_normalMaterial));
  EXPECT_TRUE(Scene::Find("ParkingArea 1")) << "park-hold does nothing";
  for (const auto& m : view->missions) EXPECT_FALSE(m.onParking || m.clear);

  // Slid over: the fourth probe comes in, the lines turn, and with the lever already in
  // park-hold the bay completes with no further input.
  Teleport(car, Vec3(0, 0, 10), 0);
  Steps(1);
  EXPECT_FALSE(Scene::FindIncludingInactive("ParkingArea 1"));
  ASSERT_GE(view->missions.size(), 2u);
  EXPECT_TRUE(view->missions[view->missions.size() - 2].onParking);
  EXPECT_TRUE(view->missions.back().clear);
}

TEST_F(ParkingTest, OnlyParkCompletesTheBay) {
  ParkingArea* bay = MakeBay(Vec3(0, 0, 10));
  game::PlayerController* car = MakeCar(Vec3(0, 0, 10));
  Controls c = MakeControls(car);
  Steps(30);
  ASSERT_EQ(bay->triggerEnterCount, 4);
  ASSERT_TRUE(bay->targetInCollider());
  // Forward, hold, reverse: the car stands in the bay, but the bay waits for park.
  for (int lever : {0, 1, 2, 1, 0}) {
    SCOPED_TRACE(lever);
    c.lever->SetCursor(lever);
    Steps(2);
    ASSERT_EQ(c.lever->GetCursor(), lever);
    EXPECT_TRUE(Scene::Find("ParkingArea 1"));
    for (const auto& m : view->missions) EXPECT_FALSE(m.clear);
  }
  c.lever->SetCursor(3);
  Steps(1);
  EXPECT_FALSE(Scene::FindIncludingInactive("ParkingArea 1"));
  ASSERT_FALSE(view->missions.empty());
  EXPECT_TRUE(view->missions.back().clear);
}

TEST_F(ParkingTest, ADirectedBayWantsTheCarFacingItsWay) {
  ParkingArea* bay = MakeBay(Vec3(0, 0, 10), 30);
  game::PlayerController* car = MakeCar(Vec3(0, 0, 10), 210);  // backed in
  Controls c = MakeControls(car);
  c.lever->SetCursor(1);
  Steps(10);
  ASSERT_EQ(bay->triggerEnterCount, 4);
  EXPECT_FALSE(bay->targetInCollider());
  EXPECT_TRUE(LinesShow(bay, bay->_normalMaterial));
  c.lever->SetCursor(3);
  Steps(5);
  EXPECT_TRUE(Scene::Find("ParkingArea 1"));

  // The rule is the angle between the headings, strictly under 90 degrees.
  for (const auto& [yaw, parked] : std::vector<std::pair<float, bool>>{{120, false}, {119.9f, true}, {300, false},
                                                                       {300.1f, true}, {60, true}, {30, true}}) {
    car->node()->SetEulerAngles(Vec3(0, yaw, 0));
    EXPECT_EQ(bay->targetInCollider(), parked) << yaw;
  }
  // Turned round where it stands: every probe stays inside, so the lines keep their colour until a
  // probe crosses a line, but the lever now completes the bay.
  engine::Ref<ParkingArea> bayRef(bay);
  Teleport(car, Vec3(0, 0, 10), 30);
  Steps(1);
  // The completed bay is gone: read nothing through the old pointer.
  EXPECT_FALSE(bayRef);
  EXPECT_FALSE(Scene::FindIncludingInactive("ParkingArea 1"));
  EXPECT_TRUE(view->missions.back().clear);
}

TEST_F(ParkingTest, AnUndirectedBayTakesEitherHeadingAndHidesItsArrow) {
  ParkingArea* bay = MakeBay(Vec3(0, 0, 10), 0, false);
  EXPECT_FALSE(bay->node()->GetChild(0)->activeSelf());
  game::PlayerController* car = MakeCar(Vec3(0, 0, 10), 180);
  Controls c = MakeControls(car);
  c.lever->SetCursor(1);
  Steps(10);
  EXPECT_TRUE(bay->targetInCollider());
  c.lever->SetCursor(3);
  Steps(1);
  EXPECT_FALSE(Scene::FindIncludingInactive("ParkingArea 1"));
}

TEST_F(ParkingTest, AProbeThatLeavesAndComesBackSwitchesTheLinesEachTime) {
  ParkingArea* bay = MakeBay(Vec3(0, 0, 10));
  game::PlayerController* car = MakeCar(Vec3(0, 0, 10));
  Controls c = MakeControls(car);
  c.lever->SetCursor(1);
  Steps(5);
  ASSERT_EQ(bay->triggerEnterCount, 4);
  view->missions.clear();
  for (int round = 0; round < 2; ++round) {
    Teleport(car, Vec3(0, 0, 11.2f), 10);
    Steps(3);
    EXPECT_EQ(bay->triggerEnterCount, 3);
    EXPECT_TRUE(LinesShow(bay, bay->_normalMaterial));
    Teleport(car, Vec3(0, 0, 10), 0);
    Steps(3);
    EXPECT_EQ(bay->triggerEnterCount, 4);
    EXPECT_TRUE(LinesShow(bay, bay->_endMaterial));
  }
  ASSERT_EQ(view->missions.size(), 4u) << "one report per probe leaving or entering";
  EXPECT_FALSE(view->missions[0].onParking);
  EXPECT_TRUE(view->missions[1].onParking);
  EXPECT_FALSE(view->missions[2].onParking);
  EXPECT_TRUE(view->missions[3].onParking);
  // The car leaves altogether.
  Teleport(car, Vec3(0, 0, 30), 0);
  Steps(3);
  EXPECT_EQ(bay->triggerEnterCount, 0);
}

TEST_F(ParkingTest, ATurntableTurnsTheParkedCarInsteadOfCompleting) {
  Node* table = Instantiate("Prefabs/Ingame/Object/Turntable", Category("Object"));
  table->SetPosition(Vec3(20, 0, 0));
  auto* turn = table->GetComponent<ParkingArea>();
  ASSERT_TRUE(turn && turn->_isRotate);
  game::PlayerController* car = MakeCar(Vec3(20, 0, 0), 180);
  Controls c = MakeControls(car);
  c.lever->SetCursor(1);
  Steps(10);
  ASSERT_EQ(turn->triggerEnterCount, 4);
  const float tableYaw = table->eulerAngles().y;
  view->missions.clear();
  c.lever->SetCursor(3);
  Steps(50);  // one second of game time
  EXPECT_NEAR(table->eulerAngles().y - tableYaw, 10, 0.3f);
  EXPECT_NEAR(car->node()->eulerAngles().y, 190, 0.5f);
  EXPECT_EQ(view->missions.size(), 50u);
  for (const auto& m : view->missions) EXPECT_TRUE(m.clear && !m.onParking);
  EXPECT_TRUE(game::AudioManager::Instance()->IsPlayingSFX("Sounds/SFX/Sn4"));
  EXPECT_TRUE(Scene::Find("Turntable")) << "a turntable never completes";
}

}  // namespace
