// The player's car: set-up on the body template for each model, the torque table, steering,
// the steering wheel's return speed, and crash reporting with its immunity.
#include <cmath>
#include <string>

#include "engine/Layers.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "game/data/MetaInfo.h"
#include "game/vehicle/CarModelInfo.h"
#include "tests/game/test_car_fixture.h"

using namespace cartest;
using Consts::MetaInfo;
using game::PlayerController;

namespace {

// Runs the real car in a small world and checks node layout, wheel torques and angles, motion, and
// the crashes the view records. A typical test builds the car with MakeCar, binds the HUD controls
// with MakeControls, sets a control and calls Steps, where each frame is one physics step, before
// it reads results. Set-up checks need no step, because the car is dressed while its template is
// instantiated. Some crash tests call OnCollisionEnter themselves with a hand-made contact. The
// outcome of a contact then depends on two values: crashImmunDistance on the car decides whether
// it is reported, and _itemTime on the view whether it costs anything.
class CarSetUpTest : public CarWorld, public ::testing::WithParamInterface<int> {};

TEST_P(CarSetUpTest, DressesTheBodyWithTheChosenModel) {
  const int index = GetParam();
  // Must be stored before MakeCar, since set-up picks the model from it during instantiation.
  game::MainManager::Instance()->GetUserInfo().carIndex = index;
  PlayerController* car = MakeCar(Vec3(3, 0, -2), 30);
  ASSERT_TRUE(car);
  Node* container = car->node()->GetChild(0);
  // The template brings Wheel Colliders, Car_Collider and CameraRoot, so the model added at set-up
  // is the fourth child, at index 3.
  ASSERT_EQ(container->childCount(), 4u);
  Node* model = container->GetChild(3);
  EXPECT_EQ(model, car->model());
  EXPECT_EQ(model->name(), MetaInfo::playerCarList[static_cast<size_t>(index)]);

  // The model and its direct children are the car as the trigger objects see it; deeper nodes
  // (the shield bubbles) keep their own layer.
  EXPECT_EQ(model->layer(), Layers::Player);
  for (auto& c : model->children()) EXPECT_EQ(c->layer(), Layers::Player) << c->name();
  EXPECT_NE(model->Find("Shield/Bubble")->layer(), Layers::Player);

  const auto* info = model->GetComponent<game::CarModelInfo>();
  ASSERT_TRUE(info);
  Node* wheels = container->Find("Wheel Colliders");
  for (const char* name : PlayerController::kWheelNames) {
    Node* collider = wheels->Find(name);
    Node* visible = model->Find(name);
    ASSERT_TRUE(collider && visible) << name;
    // Compared in world space because the two wheels hang under different parents. The tolerance
    // takes up rounding from the 30 degree turn.
    EXPECT_LT(glm::length(collider->position() - visible->position()), 1e-4f) << name;
    auto* wc = collider->GetComponent<WheelCollider>();
    ASSERT_TRUE(wc);
    EXPECT_EQ(wc->radius, info->wheelRadius);
  }
  // Axle 0 is the front and axle 1 the rear. In each, leftWheel and rightWheel are colliders,
  // while the ...Mesh members are the visible nodes on the model.
  ASSERT_EQ(car->truck_Infos.size(), 2u);
  EXPECT_EQ(car->truck_Infos[0].leftWheelMesh.get(), model->Find("Wheel_Front_L"));
  EXPECT_EQ(car->truck_Infos[1].rightWheelMesh.get(), model->Find("Wheel_Rear_R"));
  EXPECT_EQ(car->truck_Infos[1].rightWheel->node(), wheels->Find("Wheel_Rear_R"));

  const auto& area = MetaInfo::playerCarAreaList[static_cast<size_t>(index)];
  Node* probes = container->Find("Car_Collider");
  ASSERT_EQ(probes->childCount(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(probes->GetChild(i)->localPosition(), area[i]) << i;
  // Each camera takes two entries of the row, position then Euler angles: BackCamera, k = 2, reads
  // entries 4 and 5.
  const auto& cams = MetaInfo::playerCarCameraList[static_cast<size_t>(index)];
  const char* camNames[3] = {"LeftCamera", "RightCamera", "BackCamera"};
  for (size_t k = 0; k < 3; ++k) {
    Node* cam = container->Find(std::string("CameraRoot/") + camNames[k]);
    ASSERT_TRUE(cam);
    EXPECT_EQ(cam->localPosition(), cams[2 * k]) << camNames[k];
    EXPECT_LT(glm::length(cam->localEulerAngles() - cams[2 * k + 1]), 1e-3f) << camNames[k];
  }
  EXPECT_EQ(car->body()->EffectiveCenterOfMass(), Vec3(0, -1, 0));
  EXPECT_EQ(car->_material1, Material::Load(PlayerController::kNormalMaterial));
  EXPECT_EQ(car->_material2, Material::Load(PlayerController::kBrakeMaterial));
  // The two comparisons above would also pass if both sides were null, so the materials must be
  // shown to exist.
  EXPECT_TRUE(car->_material1 && car->_material2);
}

INSTANTIATE_TEST_SUITE_P(Cars, CarSetUpTest, ::testing::Values(0, 4, 6, 12, 15));

// Set-up has to survive a broken template: each missing part is logged, bad numbers are replaced,
// and the remaining steps still run.
TEST_F(CarWorld, ABodyWithoutItsPartsIsSetUpAsFarAsItGoes) {
  const char* body = R"({"name": "Bare", "components": [
      {"class": "Rigidbody", "fields": {"mass": 1000}},
      {"class": "PlayerController", "fields": {"maxMotorTorque": -5, "truck_Infos": [{"motor": true}]}}],
    "children": [{"name": "Car"}]})";
  game::MainManager::Instance()->GetUserInfo().carIndex = 99;
  Node* n = InstantiateJson(*ParseJson(body), Category("Player"), "test");
  ASSERT_TRUE(n);
  auto* car = n->GetComponent<PlayerController>();
  // The part names are searched with their quotes, so the log has to name the node itself in
  // quotes.
  for (const char* part : {"\"Wheel Colliders\"", "\"Car_Collider\"", "\"CameraRoot\"", "car index 99",
                           "maxMotorTorque", "axle 0 has no wheel collider"})
    EXPECT_TRUE(Logged(part)) << part;
  // The -5 is replaced by 150, the same full torque the table below expects, and the out-of-range
  // index 99 by car 0.
  EXPECT_EQ(car->maxMotorTorque, 150);
  EXPECT_EQ(car->carIndex(), 0);
  // The model still comes, as the container's only child.
  ASSERT_EQ(n->GetChild(0)->childCount(), 1u);
  EXPECT_EQ(n->GetChild(0)->GetChild(0)->name(), MetaInfo::playerCarList[0]);
  // Binding the controls lets the physics step get past its early exit, so the axle without wheel
  // colliders is really visited.
  MakeControls(car);
  Steps(30);  // nothing to drive, nothing breaks

  // No container at all: no model, and the physics step stays a no-op until the controls exist.
  Node* empty = InstantiateJson(*ParseJson(R"({"name": "Empty", "components": [{"class": "PlayerController"}]})"),
                                Category("Player"), "test");
  auto* idle = empty->GetComponent<PlayerController>();
  EXPECT_FALSE(idle->model());
  EXPECT_TRUE(Logged("no container"));
  EXPECT_TRUE(Logged("no Rigidbody"));
  Steps(3);
}

// ---- driving

struct TorqueCase {
  // Pedal 0 is none, 1 accelerates, 2 brakes. Lever 0 drives forward, 2 backward, and 1 and 3 keep
  // the car in place.
  int pedal, lever;
  float motor, brake;
  bool lamps;
};
// Printed by value, not as raw bytes: the padding after `lamps` is never initialised.
void PrintTo(const TorqueCase& c, std::ostream* os) {
  *os << "pedal " << c.pedal << " lever " << c.lever << " motor " << c.motor << " brake " << c.brake << " lamps "
      << c.lamps;
}

class CarTorqueTest : public CarWorld, public ::testing::WithParamInterface<TorqueCase> {};

// One step is enough for the controller to turn pedal and lever into torques. Both axles are
// checked, as all four wheels are driven and braked alike.
TEST_P(CarTorqueTest, PedalAndLeverChooseTorquesAndLamps) {
  const TorqueCase& tc = GetParam();
  PlayerController* car = MakeCar();
  Controls c = MakeControls(car);
  c.lever->SetCursor(tc.lever);
  c.pedals->Press(tc.pedal);
  Steps(1);
  for (const auto& axle : car->truck_Infos)
    for (auto* w : {axle.leftWheel.get(), axle.rightWheel.get()}) {
      EXPECT_EQ(w->motorTorque, tc.motor) << w->node()->name();
      EXPECT_EQ(w->brakeTorque, tc.brake) << w->node()->name();
    }
  EXPECT_EQ(car->brakeLampsLit(), tc.lamps);
  auto* body = car->model()->GetComponent<MeshRenderer>();
  EXPECT_EQ(body->GetMaterial(0), tc.lamps ? car->_material2 : car->_material1);
  EXPECT_EQ(car->model()->Find("BrakeLamps")->activeSelf(), tc.lamps);
}

// The brake pedal wins over every lever position. Otherwise levers 1 and 3 brake with the same
// 750, but without lamps, which follow the pedal alone. Levers 0 and 2 give 150 with the
// accelerator and a tenth of it, 15, without, negative in reverse.
INSTANTIATE_TEST_SUITE_P(
    Table, CarTorqueTest,
    ::testing::Values(TorqueCase{2, 0, 0, 750, true}, TorqueCase{2, 1, 0, 750, true}, TorqueCase{2, 2, 0, 750, true},
                      TorqueCase{2, 3, 0, 750, true}, TorqueCase{1, 0, 150, 0, false},
                      TorqueCase{1, 2, -150, 0, false}, TorqueCase{0, 0, 15, 0, false},
                      TorqueCase{0, 2, -15, 0, false}, TorqueCase{1, 1, 0, 750, false},
                      TorqueCase{1, 3, 0, 750, false}, TorqueCase{0, 1, 0, 750, false},
                      TorqueCase{0, 3, 0, 750, false}),
    [](const auto& info) {
      // Test names must be unique and free of punctuation; this gives names such as Pedal2Lever0.
      return "Pedal" + std::to_string(info.param.pedal) + "Lever" + std::to_string(info.param.lever);
    });

TEST_F(CarWorld, SteeringWheelAngleMapsToWheelAnglesBothWays) {
  PlayerController* car = MakeCar();
  Controls c = MakeControls(car);
  // The rear axle steers too, the other way round.
  car->truck_Infos[1].steering = true;
  car->truck_Infos[1].reverseTurn = true;
  struct Row {
    float wheel, front;
  };
  // The wheels turn by -40/540 of the steering wheel's angle: 270 gives -20 and -135 gives 10. The
  // reversed rear axle gets the same amount with the opposite sign.
  for (const Row& r : {Row{540, -40}, Row{270, -20}, Row{-540, 40}, Row{-135, 10}, Row{0, 0}}) {
    c.wheel->Hold(r.wheel);
    Steps(1);
    EXPECT_FLOAT_EQ(car->truck_Infos[0].leftWheel->steerAngle, r.front) << r.wheel;
    EXPECT_FLOAT_EQ(car->truck_Infos[0].rightWheel->steerAngle, r.front) << r.wheel;
    EXPECT_FLOAT_EQ(car->truck_Infos[1].leftWheel->steerAngle, -r.front) << r.wheel;
  }
  // Multiplying 0 by a negative ratio gives -0, which compares equal to 0, so only the sign bit
  // shows the difference. This relies on 0 being the last row.
  EXPECT_FALSE(std::signbit(car->truck_Infos[0].leftWheel->steerAngle)) << "a centred wheel is +0";
}

TEST_F(CarWorld, CreepsWithoutAPedalAndHoldsInHoldAndPark) {
  PlayerController* car = MakeCar();
  Controls c = MakeControls(car);
  Steps(20);
  const float z0 = car->node()->position().z;
  Steps(150);
  EXPECT_GT(ForwardSpeed(car), 0.2f) << "creeps forward in drive";
  EXPECT_GT(car->node()->position().z, z0 + 0.3f);

  // Brake before shifting, so that the speed read afterwards comes from the reverse creep and not
  // from leftover forward motion.
  c.pedals->Press(2);
  Steps(100);
  c.pedals->Press(0);
  c.lever->SetCursor(2);
  Steps(150);
  EXPECT_LT(ForwardSpeed(car), -0.2f) << "creeps backward in reverse";

  for (int lever : {1, 3}) {
    c.lever->SetCursor(lever);
    // Full accelerator on purpose: these lever positions must still give no drive. The first 100
    // steps bring the car to rest, the next 100 measure drift.
    c.pedals->Press(1);
    Steps(100);
    const Vec3 held = car->node()->position();
    Steps(100);
    EXPECT_LT(glm::length(car->node()->position() - held), 0.01f) << "lever " << lever;
  }
}

// The return speed is the car's speed times toZeroHandleValue, so a released wheel stays turned on
// a standing car.
TEST_F(CarWorld, TheWheelCentresOnlyWhileTheCarMoves) {
  PlayerController* car = MakeCar();
  Controls c = MakeControls(car);
  c.lever->SetCursor(1);
  c.wheel->Hold(300);
  Steps(30);
  c.wheel->Release();
  Steps(120);
  EXPECT_LT(c.wheel->_toZeroVelocity, 1e-3f) << "at rest the return speed is 0";
  EXPECT_GT(c.wheel->GetAngle(), 299.99f);

  c.lever->SetCursor(0);
  c.pedals->Press(1);
  Steps(150);
  EXPECT_NEAR(c.wheel->_toZeroVelocity, glm::length(car->body()->velocity()) * MetaInfo::toZeroHandleValue, 20);
  EXPECT_GT(c.wheel->_toZeroVelocity, 100);
  // Exactly 0: the return has to stop on the centre, not swing past it.
  EXPECT_EQ(c.wheel->GetAngle(), 0) << "centred as the car drives";
}

TEST_F(CarWorld, TheVisibleWheelsFollowTheColliders) {
  PlayerController* car = MakeCar();
  Controls c = MakeControls(car);
  c.pedals->Press(1);
  c.wheel->Hold(-270);
  Steps(90);
  for (const auto& axle : car->truck_Infos) {
    Vec3 p;
    Quat q;
    axle.leftWheel->GetWorldPose(p, q);
    // Copied at the start of the last step, before the body moved on by one step.
    EXPECT_LT(glm::length(axle.leftWheelMesh->position() - p), 0.2f);
  }
  Vec3 p;
  Quat q;
  car->truck_Infos[0].leftWheel->GetWorldPose(p, q);
  // Called without a step in between, so the lag allowed above is gone and the tolerance can be
  // tight.
  car->VisualizeWheel(car->truck_Infos[0]);
  EXPECT_LT(glm::length(car->truck_Infos[0].leftWheelMesh->position() - p), 1e-5f);
  // An unsteered wheel gives 0 here whatever its spin, which turns about the car's right axis. At
  // 20 degrees of steering the value reaches at most about 0.34.
  EXPECT_GT(std::fabs(glm::dot(q * Vec3(0, 0, 1), car->node()->right())), 0.2f) << "steered";
}

// ---- crashes

TEST_F(CarWorld, TheFirstContactCountsThenTheImmunityRunsOutWithDistance) {
  PlayerController* car = MakeCar();
  Controls c = MakeControls(car);
  // Centred at z = 8 and 0.5 deep, so the near face is at 8 - 0.25 = 7.75.
  StaticBox("Wall", Vec3(0, 1, 8), Vec3(10, 2, 0.5f));
  c.pedals->Press(1);
  // Stops on the very step of the crash, while the immunity still has its full starting value; the
  // cap ends the loop if no contact comes.
  for (int i = 0; i < 600 && view->crashes.empty(); ++i) Steps(1);
  ASSERT_EQ(view->crashes.size(), 1u) << "the immunity starts at 0";
  EXPECT_NEAR(view->crashes[0].z, 7.75f, 0.1f) << "at the contact, on the wall's face";
  EXPECT_EQ(car->crashImmunDistance, MetaInfo::crashImmunDistance);
  EXPECT_EQ(view->GetCrashCount(), 1);
  // Pressed against the wall, the contact stays: no new crash.
  Steps(120);
  EXPECT_EQ(view->crashes.size(), 1u);

  // Standing still keeps the immunity.
  c.pedals->Press(0);
  c.lever->SetCursor(1);
  Steps(200);
  const float kept = car->crashImmunDistance;
  EXPECT_GT(kept, 95);
  Collision hit;
  hit.other = Scene::Find("Wall");
  car->OnCollisionEnter(hit);
  EXPECT_EQ(view->crashes.size(), 1u) << "ignored while immune";

  // Each driven axle takes the car's speed off the immunity once per step.
  c.lever->SetCursor(2);
  c.pedals->Press(1);
  float expected = car->crashImmunDistance;
  int steps = 0;
  // Repeats the controller's arithmetic. The speed is read before the step and taken off whole,
  // not scaled by the step time. With 3 left at speed 2, axle 0 leaves 1 and axle 1 leaves -1;
  // once at or below 0 nothing more is taken.
  while (expected > 0 && steps < 2000) {
    const float v = glm::length(car->body()->velocity());
    for (int axle = 0; axle < 2; ++axle)
      if (expected > 0) expected -= v;
    Steps(1);
    ++steps;
    ASSERT_NEAR(car->crashImmunDistance, expected, 1e-3f) << "step " << steps;
  }
  ASSERT_LE(car->crashImmunDistance, 0);
  car->OnCollisionEnter(hit);
  EXPECT_EQ(view->crashes.size(), 2u) << "counts again once the immunity is used up";
}

TEST_F(CarWorld, ContactsWithASpeedBumpNeverCount) {
  PlayerController* car = MakeCar();
  MakeControls(car);
  // The text Object_Bump may stand anywhere in the name, with a prefix or a suffix. Object_Bum
  // below falls one letter short and counts.
  for (const char* name : {"Object_Bump", "Object_Bump (3)", "StageObject_Bump_7"}) {
    Node* bump = Node::Create(name);
    Collision hit;
    hit.other = bump;
    hit.contacts.push_back(ContactPoint{Vec3(1, 0, 1), Vec3(0, 1, 0), 0});
    car->OnCollisionEnter(hit);
    EXPECT_TRUE(view->crashes.empty()) << name;
    // A bump must not start the immunity either, or it would hide a real crash right after it.
    EXPECT_EQ(car->crashImmunDistance, 0) << name;
  }
  Collision wall;
  wall.other = Node::Create("Object_Bum");
  wall.contacts.push_back(ContactPoint{Vec3(1, 0, 1), Vec3(0, 1, 0), 0});
  car->OnCollisionEnter(wall);
  ASSERT_EQ(view->crashes.size(), 1u);
  EXPECT_EQ(view->crashes[0], Vec3(1, 0, 1));
}

TEST_F(CarWorld, ACountedCrashStopsTheCarUnlessAShieldIsUp) {
  PlayerController* car = MakeCar();
  Controls c = MakeControls(car);
  c.pedals->Press(1);
  Steps(120);
  ASSERT_GT(ForwardSpeed(car), 1);
  Collision hit;
  hit.other = Node::Create("Cone");
  car->OnCollisionEnter(hit);
  // Zero at once, with no step run since the contact.
  EXPECT_EQ(glm::length(car->body()->velocity()), 0);
  EXPECT_EQ(view->GetCrashCount(), 1);

  // Cleared by hand, because the first crash started the immunity and the second contact would be
  // ignored.
  car->crashImmunDistance = 0;
  view->_itemTime = 5;
  Steps(60);
  car->OnCollisionEnter(hit);
  // The car reports the contact even under the shield; it is the view that leaves its count alone,
  // and the car keeps its speed.
  EXPECT_EQ(view->crashes.size(), 2u);
  EXPECT_EQ(view->GetCrashCount(), 1) << "the shield takes it";
  EXPECT_GT(ForwardSpeed(car), 0.5f);
}

}  // namespace
