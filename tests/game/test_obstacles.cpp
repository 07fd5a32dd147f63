// Moving obstacles on their real templates: the patrol car's stretch and its waiting, the cart
// that stops for good, the gate and the crossing checkpoint.
#include <cmath>
#include <string>

#include "engine/Layers.h"
#include "engine/anim/Animator.h"
#include "game/data/MetaInfo.h"
#include "game/vehicle/MovingObstacles.h"
#include "tests/game/test_car_fixture.h"

using namespace cartest;
using game::CartObject;
using game::PatrolCarObject;

namespace {

class ObstacleTest : public CarWorld {
 protected:
  Node* Place(const std::string& tpl, const Vec3& pos, float yaw = 0, Node* parent = nullptr) {
    Node* n = Instantiate("Prefabs/Ingame/" + tpl, parent ? parent : Category("Object"));
    EXPECT_TRUE(n) << tpl;
    n->SetPosition(pos);
    n->SetEulerAngles(Vec3(0, yaw, 0));
    HandOver();
    return n;
  }
  // A patrol car at the origin facing +x, with its stretch as the builder sets it.
  PatrolCarObject* Patrol(float velo, float wait, float dist) {
    Node* n = Place("Object/PatrolCar", Vec3(0), 90);
    auto* p = n->GetComponent<PatrolCarObject>();
    p->_moveVelo = velo;
    p->_waitTime = wait;
    p->_distance = dist;
    return p;
  }
  // The player's car held still with its brakes, its nose towards -x.
  game::PlayerController* ParkedCar(const Vec3& pos, float yaw = 270) {
    game::PlayerController* car = MakeCar(pos, yaw);
    Controls c = MakeControls(car);
    c.lever->SetCursor(1);
    lever = c.lever;
    return car;
  }
  void Teleport(game::PlayerController* car, const Vec3& pos) {
    car->node()->SetPosition(pos);
    car->body()->SetVelocity(Vec3(0));
  }
  bool Playing(const char* clip) { return game::AudioManager::Instance()->IsPlayingSFX(clip); }
  game::GearButton* lever = nullptr;
};

TEST_F(ObstacleTest, APatrolCarDrivesItsStretchAndRollsItsWheels) {
  PatrolCarObject* p = Patrol(2, 1, 6);
  Steps(1);
  EXPECT_EQ(p->_moveTime, 3);
  Steps(49);
  EXPECT_NEAR(p->node()->position().x, 0, 1e-3f) << "waits first";
  Steps(150);  // the outward move, sine-eased, 3 s
  EXPECT_NEAR(p->node()->position().x, 6, 0.05f);
  const float x = p->node()->position().x;
  Node* wheel = p->node()->GetChild(0)->Find("Wheel_Rear_L");
  EXPECT_NEAR(wheel->localEulerAngles().x, engine::Repeat360(std::fmod(x * 114.0f, 360.0f)), 0.05f);
  Steps(50 + 150);  // wait, and back
  EXPECT_NEAR(p->node()->position().x, 0, 0.05f) << "each cycle starts where the last began";
  EXPECT_NEAR(p->node()->position().z, 0, 1e-3f);
}

TEST_F(ObstacleTest, APatrolCarWaitsThreeSecondsAfterTheWayClears) {
  PatrolCarObject* p = Patrol(1, 0.5f, 20);
  game::PlayerController* car = ParkedCar(Vec3(60, 0, 0));
  Steps(25 + 150);  // under way
  const float moving = p->node()->position().x;
  ASSERT_GT(moving, 0.5f);
  // The car stands in front of it: it stops at once, and stays stopped while the car stays.
  Teleport(car, Vec3(moving + 6.5f, 0, 0));
  Steps(3);
  const float stopped = p->node()->position().x;
  EXPECT_FALSE(p->_isRun);
  Steps(500);
  EXPECT_EQ(p->node()->position().x, stopped) << "the delay is renewed every step";
  EXPECT_FLOAT_EQ(p->_delayTime, Consts::MetaInfo::patrolCarDelay - Time::fixedDeltaTime);
  const int loops = p->_mySequence.CompletedLoops();

  Teleport(car, Vec3(60, 0, 0));
  int still = 0;
  while (p->node()->position().x == stopped && still < 400) {
    Steps(1);
    ++still;
  }
  // 3 s of game time after the last step with the car in front (150 frames here), then on.
  EXPECT_NEAR(still, 150, 2);
  EXPECT_TRUE(p->_isRun);
  Steps(20);
  EXPECT_GT(p->node()->position().x, stopped) << "on from where it stopped, the same way";
  EXPECT_EQ(p->_mySequence.CompletedLoops(), loops) << "within the same cycle";
  EXPECT_TRUE(view->crashes.empty()) << "it never touched the car";
}

TEST_F(ObstacleTest, AStopZoneHoldsAPatrolCarLikeACar) {
  PatrolCarObject* p = Patrol(2, 0, 20);
  Place("Object/PatrolStop", Vec3(10, 0, 0));
  Steps(400);
  const float x = p->node()->position().x;
  EXPECT_GT(x, 3);
  EXPECT_LT(x, 10 - 2.4f) << "stopped with the zone at its sensor";
  Steps(200);
  EXPECT_EQ(p->node()->position().x, x);
}

TEST_F(ObstacleTest, ACartHitWhileMovingStopsForGood) {
  Node* n = Place("Object/Cart", Vec3(0), 90);
  auto* cart = n->GetComponent<CartObject>();
  cart->_moveVelo = 1;
  cart->_waitTime = 1;
  cart->_distance = 8;
  // Cycle: 8 s out, hidden for 1 s, then back at the start.
  Steps(400);
  EXPECT_NEAR(n->position().x, 8, 0.01f);
  Steps(10);
  EXPECT_FALSE(n->activeSelf()) << "hidden at the end of its run";
  Steps(45);
  EXPECT_TRUE(n->activeSelf());
  EXPECT_NEAR(n->position().x, 0, 0.01f) << "back at the start";

  // Something that is not the player's car does not stop it.
  Node* box = Node::Create("Box");
  box->SetPosition(Vec3(2, 0.5f, 0));
  box->AddComponent<BoxCollider>()->size = Vec3(0.5f);
  box->AddComponent<Rigidbody>()->mass = 5;
  Steps(150);
  EXPECT_TRUE(cart->_isRun);

  game::PlayerController* car = ParkedCar(Vec3(6.5f, 0, 0));
  for (int i = 0; i < 600 && cart->_isRun; ++i) Steps(1);
  ASSERT_FALSE(cart->_isRun);
  EXPECT_EQ(view->crashes.size(), 1u) << "the car counts the contact as a crash";
  const Vec3 hit = n->position();
  EXPECT_LT(hit.x, 8);
  Teleport(car, Vec3(30, 0, 30));
  Steps(600);
  EXPECT_EQ(n->position(), hit) << "stays where it was hit";
  EXPECT_TRUE(n->activeSelf());
}

TEST_F(ObstacleTest, AHiddenCartCannotBeHit) {
  Node* n = Place("Object/Cart", Vec3(0), 90);
  auto* cart = n->GetComponent<CartObject>();
  cart->_moveVelo = 4;
  cart->_waitTime = 3;
  cart->_distance = 4;
  Steps(60);
  ASSERT_FALSE(n->activeSelf());
  // The car parks right where the hidden cart stands.
  ParkedCar(Vec3(4, 0, 0), 0);
  Steps(60);
  EXPECT_TRUE(cart->_isRun);
  EXPECT_TRUE(view->crashes.empty());
}

TEST_F(ObstacleTest, TheGateOpensForTheCarAndSoundsWhileItsArmMoves) {
  Node* gate = Place("Object/Gate", Vec3(0, 0, 10));
  Node* barrier = gate->Find("Barrier");
  auto* anim = barrier->GetComponent<Animator>();
  ASSERT_TRUE(anim);
  game::PlayerController* car = ParkedCar(Vec3(-2, 0, 30), 180);
  Steps(5);
  EXPECT_FALSE(anim->GetBool("isOpen"));
  EXPECT_FALSE(Playing("Sounds/SFX/Sn4"));
  Teleport(car, Vec3(-2, 0, 14.5f));
  Steps(2);
  EXPECT_TRUE(anim->GetBool("isOpen"));
  Steps(10);
  const float z = barrier->localEulerAngles().z;
  EXPECT_GT(z, 270);
  EXPECT_LT(z, 360);
  EXPECT_TRUE(Playing("Sounds/SFX/Sn4")) << "the arm is on its way up";
  Steps(120);
  EXPECT_NEAR(barrier->localEulerAngles().z, 268, 0.01f) << "open";
  Steps(80);
  EXPECT_FALSE(Playing("Sounds/SFX/Sn4")) << "quiet once it stands open";
  Teleport(car, Vec3(-2, 0, 30));
  Steps(2);
  EXPECT_FALSE(anim->GetBool("isOpen"));
  Steps(120);
  EXPECT_NEAR(barrier->localEulerAngles().z, 0, 1e-3f) << "closed again";

  // A gate whose arm is not an obstacle opens and closes silently.
  Steps(80);
  barrier->GetChild(0)->SetLayer(Layers::Default);
  Teleport(car, Vec3(-2, 0, 14.5f));
  Steps(30);
  EXPECT_GT(anim->Progress("isOpen"), 0.2f);
  EXPECT_FALSE(Playing("Sounds/SFX/Sn4"));
}

TEST_F(ObstacleTest, DrivingThroughACrossingClearsItOnce) {
  Node* missions = Category("MissionObject");
  Node* cross = Place("MissionObject/CheckPoint", Vec3(0, 0, 10), 0, missions);
  cross->SetName("CheckPoint 1");
  Place("MissionObject/ParkingArea", Vec3(0, 0, 40), 0, missions);
  game::PlayerController* car = MakeCar(Vec3(0, 0, 0));
  Controls c = MakeControls(car);
  c.pedals->Press(1);
  for (int i = 0; i < 600 && view->missions.empty(); ++i) Steps(1);
  ASSERT_EQ(view->missions.size(), 1u);
  EXPECT_TRUE(view->missions[0].clear);
  EXPECT_FALSE(view->missions[0].onParking);
  EXPECT_EQ(view->missions[0].remaining, 1) << "out of the count in the same frame";
  EXPECT_EQ(view->_remainMissionCount, 1);
  EXPECT_TRUE(Playing("Sounds/SFX/Sn9"));
  EXPECT_FALSE(Scene::FindIncludingInactive("CheckPoint 1"));
  Steps(100);
  EXPECT_EQ(view->missions.size(), 1u);
  EXPECT_TRUE(view->crashes.empty()) << "driven between the posts";

  // A second touch in the same frame (another part of the car) does not clear it twice.
  Node* again = Place("MissionObject/CheckPoint", Vec3(50, 0, 50), 0, missions);
  auto* trigger = again->Find("Trigger")->GetComponent<game::CrossObject>();
  Collider* body = car->model()->GetComponent<BoxCollider>();
  trigger->OnTriggerEnter(body);
  trigger->OnTriggerEnter(body);
  EXPECT_EQ(view->missions.size(), 2u);
}

}  // namespace
