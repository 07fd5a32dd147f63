// Physics service: bodies at rest, triggers and collisions per collider pair, the layer matrix,
// static colliders that change, raycasts, meshes, bad settings and the console command.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/Console.h"
#include "engine/Engine.h"
#include "engine/Json.h"
#include "engine/Layers.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/Template.h"
#include "engine/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"

using namespace engine;

namespace {

// Counts every physics hook it receives and keeps the last arguments.
class Recorder : public Component {
  CURBSIDE_COMPONENT(Recorder)
 public:
  // The counters run for the whole life of the component and nothing resets them, so tests compare
  // totals or remember an earlier value first.
  int triggerEnter = 0, triggerStay = 0, triggerExit = 0;
  int collisionEnter = 0, collisionStay = 0, collisionExit = 0;
  // A plain pointer that owns nothing. Once the other collider is destroyed it may be compared but
  // not dereferenced.
  Collider* lastOther = nullptr;
  // Kept by value, so a test can still read the contacts after the hook has returned. The next
  // enter, stay or exit overwrites it.
  Collision lastCollision;
  // Stays are left out on purpose: a full pass through a zone reads {"enter", "exit"} however many
  // steps it took.
  std::vector<std::string> order;
  std::function<void(Collider*)> onTriggerEnter;
  void OnTriggerEnter(Collider* c) override {
    ++triggerEnter;
    lastOther = c;
    order.push_back("enter");
    // Called last, when the count and the order are already written, so a callback that destroys
    // nodes does not lose the event that triggered it.
    if (onTriggerEnter) onTriggerEnter(c);
  }
  void OnTriggerStay(Collider* c) override {
    ++triggerStay;
    lastOther = c;
  }
  void OnTriggerExit(Collider* c) override {
    ++triggerExit;
    lastOther = c;
    order.push_back("exit");
  }
  void OnCollisionEnter(const Collision& c) override {
    ++collisionEnter;
    lastCollision = c;
  }
  void OnCollisionStay(const Collision& c) override {
    ++collisionStay;
    lastCollision = c;
  }
  void OnCollisionExit(const Collision& c) override {
    ++collisionExit;
    lastCollision = c;
  }
};

// Each frame lasts one fixed step, so n stands for physics steps as well as frames. The hook
// counts below depend on that, and so does deferred destruction, which runs at the end of a frame.
void Steps(int n) {
  for (int i = 0; i < n; ++i) Engine::Frame(Time::fixedDeltaTime);
}

// The fields are set after the component exists, so the collider has to take them up later. The
// pointer is returned for tests that edit or compare the collider.
BoxCollider* AddBox(Node* n, const Vec3& size, const Vec3& center = Vec3(0), bool trigger = false) {
  auto* b = n->AddComponent<BoxCollider>();
  b->size = size;
  b->center = center;
  b->isTrigger = trigger;
  return b;
}

// Static means that there is no Rigidbody on the node or above it. The position is in world space
// even with a parent.
Node* StaticBox(const std::string& name, const Vec3& pos, const Vec3& size, Node* parent = nullptr) {
  Node* n = Node::Create(name, parent);
  n->SetPosition(pos);
  AddBox(n, size);
  return n;
}

// A plate 40 x 1 x 40 whose top is at y = 0.
Node* Ground() { return StaticBox("Ground", Vec3(0, -0.5f, 0), Vec3(40, 1, 40)); }

// With the default size the box rests on Ground with its centre at y = 0.5, the height many tests
// expect.
Rigidbody* DynamicBox(const std::string& name, const Vec3& pos, const Vec3& size = Vec3(1), float mass = 1) {
  Node* n = Node::Create(name);
  n->SetPosition(pos);
  AddBox(n, size);
  auto* rb = n->AddComponent<Rigidbody>();
  rb->mass = mass;
  return rb;
}

// Draining empties the log, so a second call counts just the lines written since the first. It
// counts matching lines, not matches within a line.
int CountLog(const std::string& needle) {
  int n = 0;
  for (const auto& line : engine::Log::Drain())
    if (line.find(needle) != std::string::npos) ++n;
  return n;
}

// The engine state is global, so it is reset on both sides of a test. Tests may therefore leave
// their nodes behind.
class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::ResetForTests();
    // Set explicitly because PhysicsStaticEditTest switches merging off for half of its runs.
    Physics::SetMergeStaticColliders(true);
    // Drops lines left by earlier tests or by the reset itself, so that CountLog starts from
    // nothing.
    engine::Log::Drain();
  }
  void TearDown() override {
    Engine::ResetForTests();
    Physics::SetMergeStaticColliders(true);
  }
};

// ---- bodies

TEST_F(PhysicsTest, FallingBoxLandsAndRestsWithoutJitterThenSleeps) {
  Ground();
  // The box starts off the plate's centre, so a sideways slide during the fall or the landing
  // would show in x.
  Rigidbody* box = DynamicBox("Box", Vec3(0.3f, 3, -0.2f));
  Steps(100);
  const Vec3 landed = box->node()->position();
  EXPECT_NEAR(landed.y, 0.5f, 0.01f);
  EXPECT_NEAR(landed.x, 0.3f, 1e-3f);
  EXPECT_LT(glm::length(box->velocity()), 0.01f);
  // The lowest and highest y over the next 50 steps. Their distance is the jitter, and it must
  // stay below a tenth of a millimetre.
  float lo = landed.y, hi = landed.y;
  for (int i = 0; i < 50; ++i) {
    Steps(1);
    lo = std::min(lo, box->node()->position().y);
    hi = std::max(hi, box->node()->position().y);
  }
  EXPECT_LT(hi - lo, 1e-4f);
  // The dot product is 1 only while the box's up axis points straight up, so this catches a box
  // that came to rest tilted.
  EXPECT_LT(std::fabs(glm::dot(box->node()->up(), Vec3(0, 1, 0)) - 1), 1e-5f);
  Steps(150);
  EXPECT_TRUE(box->IsSleeping());
  // A sleeping body must wake when a force arrives. The impulse gives 50 / 1 = 50 m/s, and the
  // check asks for just over 1 to leave room for drag and friction.
  box->AddForce(Vec3(0, 0, 50), ForceMode::Impulse);
  Steps(1);
  EXPECT_FALSE(box->IsSleeping());
  EXPECT_GT(box->velocity().z, 1.0f);
}

TEST_F(PhysicsTest, ForceModesFollowNewtonAndKinematicBodiesFollowTheirTargets) {
  // Without gravity and drag the applied forces alone change the velocities, so the results can be
  // compared with exact numbers.
  Physics::SetGravity(Vec3(0));
  Rigidbody* a = DynamicBox("A", Vec3(0, 10, 0), Vec3(1), 2);
  Rigidbody* b = DynamicBox("B", Vec3(5, 10, 0), Vec3(1), 2);
  a->drag = b->drag = a->angularDrag = b->angularDrag = 0;
  // Brings both bodies into the world with their new drag before the first force is applied.
  Steps(1);
  a->AddForce(Vec3(10, 0, 0));                          // 5 m/s² for one step
  b->AddForce(Vec3(1, 0, 0), ForceMode::VelocityChange);  // mass ignored
  Steps(1);
  EXPECT_NEAR(a->velocity().x, 5 * Time::fixedDeltaTime, 1e-5f);
  EXPECT_NEAR(b->velocity().x, 1, 1e-5f);
  // An impulse is divided by the mass but not scaled by the step: 4 / 2 = 2 m/s.
  a->AddForce(Vec3(0, 4, 0), ForceMode::Impulse);
  Steps(1);
  EXPECT_NEAR(a->velocity().y, 2, 1e-5f);
  // Off-centre impulses turn the body.
  b->SetVelocity(Vec3(0));
  // The lever arm is (0.5, 0, 0) and the impulse (0, 0, 1), so their cross product is (0, -0.5,
  // 0): the body spins negatively about y. The linear part is the same as for a central hit, 1 / 2
  // = 0.5 m/s.
  b->AddForceAtPosition(Vec3(0, 0, 1), b->worldCenterOfMass() + Vec3(0.5f, 0, 0), ForceMode::Impulse);
  Steps(1);
  EXPECT_NEAR(b->velocity().z, 0.5f, 1e-4f);
  EXPECT_LT(b->angularVelocity().y, -0.1f);

  // Gravity is back on, otherwise the check that a kinematic body ignores it would prove nothing.
  Physics::SetGravity(Vec3(0, -9.81f, 0));
  Node* k = Node::Create("Kinematic");
  AddBox(k, Vec3(1));
  auto* kb = k->AddComponent<Rigidbody>();
  kb->isKinematic = true;
  Steps(1);
  kb->MovePosition(Vec3(0, 2, 0));
  Steps(1);
  EXPECT_EQ(k->position(), Vec3(0, 2, 0));
  Steps(10);
  EXPECT_EQ(k->position(), Vec3(0, 2, 0)) << "gravity does not move kinematic bodies";
  // Placing the node directly must win over the target of the earlier MovePosition, which would
  // otherwise pull the body back to (0, 2, 0).
  k->SetPosition(Vec3(1, 2, 3));
  Steps(1);
  EXPECT_EQ(k->position(), Vec3(1, 2, 3));
}

TEST_F(PhysicsTest, KinematicBodyPushesDynamicOneAndCentreOfMassIsTheShapesCentre) {
  Ground();
  Rigidbody* box = DynamicBox("Box", Vec3(0, 0.5f, 0));
  Node* pusher = Node::Create("Pusher");
  pusher->SetPosition(Vec3(-3, 0.5f, 0));
  AddBox(pusher, Vec3(1, 1, 3));
  pusher->AddComponent<Rigidbody>()->isKinematic = true;
  Steps(5);
  for (int i = 0; i < 100; ++i) {
    // 100 moves of 0.04 take the pusher from x = -3 to x = 1. Its front face then stands at 1.5,
    // so the unit box should end near x = 2; the check below asks for much less.
    pusher->SetPosition(pusher->position() + Vec3(0.04f, 0, 0));
    Steps(1);
  }
  EXPECT_GT(box->node()->position().x, 0.5f);

  // An off-centre collider puts the mass there; an explicit centre of mass overrides it.
  Rigidbody* offset = DynamicBox("Offset", Vec3(0, 5, 10));
  // The centre changes before the first step, so the mass properties must come from the edited
  // shape. The expected 2 is relative to the body's node, which itself stands at z = 10.
  offset->node()->GetComponent<BoxCollider>()->center = Vec3(0, 0, 2);
  Steps(1);
  EXPECT_NEAR(offset->EffectiveCenterOfMass().z, 2, 1e-5f);
  offset->SetCenterOfMass(Vec3(0, -1, 0));
  Steps(1);
  EXPECT_EQ(offset->EffectiveCenterOfMass(), Vec3(0, -1, 0));
}

// ---- triggers

class PhysicsTriggerTest : public PhysicsTest {
 protected:
  // A static trigger 2 x 2 x 2 at the origin, and a kinematic body whose collider (0.5 cube) sits on
  // a child node, so the body's node and the collider's node are different receivers.
  void SetUp() override {
    // The base resets the engine, so it has to run before any node is made.
    PhysicsTest::SetUp();
    zone = Node::Create("Zone");
    zoneCollider = AddBox(zone, Vec3(2), Vec3(0), true);
    zoneRec = zone->AddComponent<Recorder>();
    mover = Node::Create("Mover");
    mover->SetPosition(Vec3(-5, 0, 0));
    moverBody = mover->AddComponent<Rigidbody>();
    // Kinematic, so the mover goes exactly where a test sends it and neither gravity nor contacts
    // disturb the overlap counts.
    moverBody->isKinematic = true;
    moverRec = mover->AddComponent<Recorder>();
    probe = Node::Create("Probe", mover);
    probeCollider = AddBox(probe, Vec3(0.5f));
    probeRec = probe->AddComponent<Recorder>();
  }
  // The engine owns these objects and the base TearDown clears them. After a test destroys a node,
  // its pointers here must not be followed.
  Node *zone = nullptr, *mover = nullptr, *probe = nullptr;
  BoxCollider *zoneCollider = nullptr, *probeCollider = nullptr;
  Rigidbody* moverBody = nullptr;
  Recorder *zoneRec = nullptr, *moverRec = nullptr, *probeRec = nullptr;
};

// The probe crosses the zone from x = -5 to 5 in steps of 0.1. The half widths 1 and 0.25 overlap
// while |x| < 1.25, which is x = -1.2 to 1.2, or 25 steps.
TEST_F(PhysicsTriggerTest, EnterStayExitOncePerStepOnEveryReceiver) {
  int overlappingSteps = 0;
  for (int i = 0; i <= 100; ++i) {
    moverBody->MovePosition(Vec3(-5 + 0.1f * static_cast<float>(i), 0, 0));
    Steps(1);
    // Read after the step, because MovePosition sets a target that the step carries out.
    const float x = mover->position().x;
    // The small margin keeps rounding at the edge of the zone from changing the count.
    if (std::fabs(x) < 1.25f - 1e-3f) ++overlappingSteps;
  }
  for (Recorder* r : {zoneRec, moverRec, probeRec}) {
    EXPECT_EQ(r->triggerEnter, 1);
    EXPECT_EQ(r->triggerExit, 1);
    EXPECT_EQ(r->collisionEnter, 0);
    // The first overlapping step reports the enter instead of a stay, so 25 steps give about 24
    // stays. One step of slack covers touching at the edges.
    EXPECT_NEAR(r->triggerStay, overlappingSteps - 1, 1);
    EXPECT_EQ(r->order, (std::vector<std::string>{"enter", "exit"}));
  }
  EXPECT_EQ(zoneRec->triggerStay, probeRec->triggerStay);
  // Each side is told of the collider opposite. The zone hears of the probe's collider, although
  // the Rigidbody sits on the probe's parent.
  EXPECT_EQ(zoneRec->lastOther, probeCollider);
  EXPECT_EQ(probeRec->lastOther, zoneCollider);
  EXPECT_EQ(moverRec->lastOther, zoneCollider);
}

TEST_F(PhysicsTriggerTest, DeactivationAndDestructionEndThePairAtOnce) {
  // One jump from x = -5 into the zone; the overlap at the target is enough for an enter.
  moverBody->MovePosition(Vec3(0));
  Steps(2);
  ASSERT_EQ(zoneRec->triggerEnter, 1);

  probe->SetActive(false);
  EXPECT_EQ(zoneRec->triggerExit, 1) << "the exit comes with the deactivation, not a step later";
  EXPECT_EQ(zoneRec->lastOther, probeCollider);
  EXPECT_EQ(moverRec->triggerExit, 1) << "the body's node is still active and hears it too";
  EXPECT_EQ(probeRec->triggerExit, 0) << "an inactive node's components hear nothing";
  // Further steps must not report the same exit again once the pair has ended.
  Steps(3);
  EXPECT_EQ(zoneRec->triggerExit, 1);
  const int staysBefore = zoneRec->triggerStay;
  // Only the zone's collider is left, since that of the inactive probe has gone from the world.
  EXPECT_EQ(Physics::colliderCount(), 1);

  // Coming back starts a new pair: a second enter, and no stay in that same step.
  probe->SetActive(true);
  Steps(1);
  EXPECT_EQ(zoneRec->triggerEnter, 2);
  EXPECT_EQ(zoneRec->triggerStay, staysBefore);

  // Disabling the component leaves the node active. This is the first exit probeRec gets, as it
  // missed the one above while its node was inactive.
  probeCollider->SetEnabled(false);
  EXPECT_EQ(zoneRec->triggerExit, 2);
  EXPECT_EQ(probeRec->triggerExit, 1) << "a disabled collider's active node still hears it";
  probeCollider->SetEnabled(true);
  Steps(1);
  EXPECT_EQ(zoneRec->triggerEnter, 3);

  Node::Destroy(mover);  // deferred: the exit comes when the destruction runs, at the end of the frame
  Steps(1);
  EXPECT_EQ(zoneRec->triggerExit, 3);
  Steps(2);
  EXPECT_EQ(zoneRec->triggerExit, 3);
  // The zone remains as the one collider, and the body went with the mover.
  EXPECT_EQ(Physics::colliderCount(), 1);
  EXPECT_EQ(Physics::bodyCount(), 0);
}

TEST_F(PhysicsTriggerTest, HooksMayDestroyEitherSideSafely) {
  // The first enter destroys the probe at once; the zone and body hooks still run safely.
  zoneRec->onTriggerEnter = [this](Collider*) { Node::DestroyImmediate(probe); };
  // The zone is told first and its callback destroys the probe during the same round of hooks.
  // probeRec goes with the probe, so nothing below may read it.
  moverBody->MovePosition(Vec3(0));
  Steps(3);
  EXPECT_EQ(zoneRec->triggerEnter, 1);
  // The zone had its enter, so it must get the matching exit even though the pair ended inside the
  // hook.
  EXPECT_EQ(zoneRec->triggerExit, 1);
  EXPECT_EQ(moverRec->triggerEnter, 0) << "the pair ended before its other side was told";
  EXPECT_EQ(moverRec->triggerExit, 0) << "no exit without an enter";
  EXPECT_EQ(zoneRec->triggerStay, 0);
}

TEST_F(PhysicsTriggerTest, PairsNeedARigidbodyOnOneSide) {
  // Static trigger against a static collider: no hooks (a body is needed), a dynamic box falling
  // through the zone: enter and exit.
  Node* wall = StaticBox("Wall", Vec3(0.8f, 0, 5), Vec3(1));
  auto* wallRec = wall->AddComponent<Recorder>();
  Rigidbody* faller = DynamicBox("Faller", Vec3(0, 4, 5), Vec3(0.4f));
  auto* fallRec = faller->node()->AddComponent<Recorder>();
  // The zone moves to z = 5 before the first step, away from the mover at the origin's side, so
  // the counts come from the wall and the faller alone.
  zone->SetPosition(Vec3(0, 0, 5));
  Steps(120);
  EXPECT_EQ(wallRec->triggerEnter, 0);
  EXPECT_EQ(fallRec->triggerEnter, 1);
  EXPECT_EQ(fallRec->triggerExit, 1);
  // A trigger does not hold a body up, and there is no ground here, so the box must have fallen on
  // below the zone.
  EXPECT_LT(faller->node()->position().y, -1);
}

// ---- collisions

TEST_F(PhysicsTest, CollisionReportsContactsNormalsAndTheOtherSide) {
  Node* ground = Ground();
  auto* groundRec = ground->AddComponent<Recorder>();
  Rigidbody* box = DynamicBox("Box", Vec3(0, 2, 0));
  auto* boxRec = box->node()->AddComponent<Recorder>();
  // Hold the velocity of the first contact step.
  Collision first;
  // The loop stops at the first contact, because one more step would replace lastCollision with
  // that of a stay. The limit of 80 ends the test if the box never lands.
  for (int i = 0; i < 80 && boxRec->collisionEnter == 0; ++i) Steps(1);
  ASSERT_EQ(boxRec->collisionEnter, 1);
  first = boxRec->lastCollision;
  EXPECT_EQ(first.collider, ground->GetComponent<BoxCollider>());
  EXPECT_EQ(first.other, ground);
  ASSERT_FALSE(first.contacts.empty());
  for (const auto& cp : first.contacts) {
    EXPECT_NEAR(cp.normal.y, 1, 1e-3f) << "normals point towards the receiver";
    EXPECT_NEAR(cp.point.y, 0, 0.05f);
    // Contacts may be reported while the shapes are still slightly apart, so the separation has an
    // upper limit and need not be negative.
    EXPECT_LE(cp.separation, Physics::kContactOffset);
  }
  // The velocity is that of the other side as seen by the receiver. The box falls, so it sees the
  // ground rise with a positive y, and the ground gets the opposite sign below.
  EXPECT_GT(first.relativeVelocity.y, 1) << "the ground comes up at the falling box";
  ASSERT_EQ(groundRec->collisionEnter, 1);
  EXPECT_EQ(groundRec->lastCollision.collider, box->node()->GetComponent<BoxCollider>());
  EXPECT_NEAR(groundRec->lastCollision.contacts[0].normal.y, -1, 1e-3f);
  EXPECT_LT(groundRec->lastCollision.relativeVelocity.y, -1);

  Steps(30);
  EXPECT_EQ(boxRec->collisionEnter, 1);
  // 30 more steps should give about 30 stays; the lower bound leaves a few steps of slack.
  EXPECT_GT(boxRec->collisionStay, 25);
  // Lifting the box out of reach ends the contact on the next step. The exit carries no contact
  // points, as nothing touches any more.
  box->node()->SetPosition(Vec3(0, 5, 0));
  Steps(1);
  EXPECT_EQ(boxRec->collisionExit, 1);
  EXPECT_EQ(groundRec->collisionExit, 1);
  EXPECT_TRUE(boxRec->lastCollision.contacts.empty());
}

TEST_F(PhysicsTest, ACompoundBodyNamesTheChildColliderThatTouched) {
  Ground();
  Node* body = Node::Create("Dumbbell");
  body->SetPosition(Vec3(0, 3, 0));
  // With the arms 1.5 long, 30 degrees puts the left box 1.5 * sin 30 = 0.75 below the centre and
  // the right one as far above it.
  body->SetEulerAngles(Vec3(0, 0, 30));  // left end lower: it lands first
  auto* rb = body->AddComponent<Rigidbody>();
  rb->mass = 4;
  Node* left = Node::Create("Left", body);
  left->SetLocalPosition(Vec3(-1.5f, 0, 0));
  auto* leftBox = AddBox(left, Vec3(0.6f));
  Node* right = Node::Create("Right", body);
  right->SetLocalPosition(Vec3(1.5f, 0, 0));
  AddBox(right, Vec3(0.6f));
  auto* bodyRec = body->AddComponent<Recorder>();
  auto* leftRec = left->AddComponent<Recorder>();
  auto* rightRec = right->AddComponent<Recorder>();
  // Stops at the first touch, before the dumbbell tips over, so that the right box can still be
  // shown to have none.
  for (int i = 0; i < 100 && bodyRec->collisionEnter == 0; ++i) Steps(1);
  EXPECT_EQ(bodyRec->collisionEnter, 1);
  EXPECT_EQ(leftRec->collisionEnter, 1);
  EXPECT_EQ(rightRec->collisionEnter, 0);
  // Two colliders on child nodes share the one body above them.
  EXPECT_EQ(Physics::bodyCount(), 1);
  EXPECT_EQ(leftBox->attachedRigidbody(), rb);
  // Time to tip over and settle on both boxes. The centre then lies at half their height, 0.6 / 2
  // = 0.3.
  Steps(150);
  EXPECT_EQ(rightRec->collisionEnter, 1);
  EXPECT_NEAR(body->position().y, 0.3f, 0.02f) << "the centre of mass is between the two boxes";
  EXPECT_NEAR(rb->EffectiveCenterOfMass().x, 0, 1e-5f);
}

// ---- layers

TEST_F(PhysicsTest, TheLayerMatrixFiltersPairsRaysAndTriggersAndMayChangeAtRunTime) {
  constexpr int kA = 20, kB = 21, kC = 22;
  // Switched off before the objects exist, so the pair is filtered from the first step.
  Layers::SetCollision(kA, kB, false);
  Node* floorB = StaticBox("FloorB", Vec3(0, -0.5f, 0), Vec3(4, 1, 4));
  floorB->SetLayer(kB);
  Node* floorC = StaticBox("FloorC", Vec3(10, -0.5f, 0), Vec3(4, 1, 4));
  floorC->SetLayer(kC);
  Rigidbody* onB = DynamicBox("OnB", Vec3(0, 1, 0));
  onB->node()->SetLayer(kA);
  Rigidbody* onC = DynamicBox("OnC", Vec3(10, 1, 0));
  onC->node()->SetLayer(kA);
  Node* zone = Node::Create("Zone");
  // The zone's top is at y = -1.5, straight below OnB. A box centre below -1 has its bottom past
  // that height, so a count of zero is due to the matrix and not to a miss.
  zone->SetPosition(Vec3(0, -3, 0));
  zone->SetLayer(kB);
  AddBox(zone, Vec3(3), Vec3(0), true);
  auto* zoneRec = zone->AddComponent<Recorder>();
  Steps(60);
  EXPECT_LT(onB->node()->position().y, -1) << "layers that do not collide pass through";
  EXPECT_NEAR(onC->node()->position().y, 0.5f, 0.01f);
  EXPECT_EQ(zoneRec->triggerEnter, 0) << "triggers obey the matrix too";

  RaycastHit hit;
  // At x = z = 1.5 the ray meets the floor, which reaches 2, and passes clear of the unit box's
  // column in the middle.
  EXPECT_TRUE(Physics::Raycast(Vec3(1.5f, 5, 1.5f), Vec3(0, -1, 0), hit, 10, Layers::Mask(kB)));
  EXPECT_EQ(hit.node(), floorB);
  EXPECT_FALSE(Physics::Raycast(Vec3(1.5f, 5, 1.5f), Vec3(0, -1, 0), hit, 10, Layers::Mask(kC)));

  // A change of the matrix while bodies rest on each other takes effect.
  Layers::SetCollision(kA, kC, false);
  // OnC was at rest, so the change has to reach existing contacts and not just new pairs.
  Steps(30);
  EXPECT_LT(onC->node()->position().y, -1);
  // Puts the shared matrix back as it was for the tests that follow.
  Layers::SetCollision(kA, kB, true);
  Layers::SetCollision(kA, kC, true);
}

// ---- static colliders that change, merged and unmerged

class PhysicsStaticEditTest : public PhysicsTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    // Must follow the base SetUp, which turns merging on.
    Physics::SetMergeStaticColliders(GetParam());
    // A field of static boxes; the plate under the test box is one of them.
    for (int i = 0; i < 60; ++i)
      StaticBox("Post" + std::to_string(i), Vec3(-30 + (i % 10) * 6.0f, 0.5f, 20 + (i / 10) * 6.0f), Vec3(1));
    // The top is at -0.1 + 0.1 = 0, so the box, dropped from 0.6, rests at 0.5.
    plate = StaticBox("Plate", Vec3(0, -0.1f, 0), Vec3(2, 0.2f, 2));
    Node* otherPlate = StaticBox("OtherPlate", Vec3(5, -0.1f, 0), Vec3(2, 0.2f, 2));
    (void)otherPlate;
    box = DynamicBox("Box", Vec3(0, 0.6f, 0));
    rec = box->node()->AddComponent<Recorder>();
    Steps(160);  // lands and falls asleep
  }
  Node* plate = nullptr;
  Rigidbody* box = nullptr;
  Recorder* rec = nullptr;
};

TEST_P(PhysicsStaticEditTest, ContactsNameTheRightStaticCollider) {
  ASSERT_EQ(rec->collisionEnter, 1);
  EXPECT_EQ(rec->lastCollision.other, plate);
  EXPECT_NEAR(box->node()->position().y, 0.5f, 0.01f);
  EXPECT_TRUE(box->IsSleeping());
  RaycastHit hit;
  // Post0 stands at x = -30, z = 20 with its top at y = 1, so a ray from y = 5 travels 4. Even
  // when static shapes are merged, the hit must name the single node.
  ASSERT_TRUE(Physics::Raycast(Vec3(-30, 5, 20), Vec3(0, -1, 0), hit));
  EXPECT_EQ(hit.node()->name(), "Post0");
  EXPECT_NEAR(hit.distance, 4, 1e-4f);
  ASSERT_TRUE(Physics::Raycast(Vec3(5, 5, 0), Vec3(0, -1, 0), hit));
  EXPECT_EQ(hit.node()->name(), "OtherPlate");
}

TEST_P(PhysicsStaticEditTest, ADestroyedStaticColliderDropsWhatRestedOnIt) {
  Node::DestroyImmediate(Scene::Find("Post0"));  // another one first: indices of the rest shift
  Steps(1);
  // Removing a distant post must not disturb the box or end its contact with the plate.
  EXPECT_EQ(rec->collisionExit, 0);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Vec3(-24, 5, 20), Vec3(0, -1, 0), hit));
  EXPECT_EQ(hit.node()->name(), "Post1");
  // The range of 4.5 would have reached the top of Post0 at distance 4, so a miss proves that it
  // is gone.
  EXPECT_FALSE(Physics::Raycast(Vec3(-30, 5, 20), Vec3(0, -1, 0), hit, 4.5f));
  // The box was asleep on the plate and has to wake, get its exit and fall.
  Node::Destroy(plate);
  Steps(40);
  EXPECT_EQ(rec->collisionExit, 1);
  EXPECT_LT(box->node()->position().y, -1);
}

TEST_P(PhysicsStaticEditTest, ADeactivatedStaticColliderLeavesAndComesBack) {
  plate->SetActive(false);
  Steps(10);
  EXPECT_LT(box->node()->position().y, 0.3f);
  plate->SetActive(true);
  // The box has dropped below the plate's top by now. It is put back above, and its speed cleared,
  // so that the second landing starts like the first.
  box->node()->SetPosition(Vec3(0, 0.6f, 0));
  box->SetVelocity(Vec3(0));
  Steps(60);
  EXPECT_NEAR(box->node()->position().y, 0.5f, 0.01f);
  RaycastHit hit;
  // At 0.9 the ray hits the plate, which reaches 1, and misses the box, which reaches 0.5.
  ASSERT_TRUE(Physics::Raycast(Vec3(0.9f, 5, 0.9f), Vec3(0, -1, 0), hit));
  EXPECT_EQ(hit.node(), plate);
}

TEST_P(PhysicsStaticEditTest, AMovedStaticColliderCarriesTheWorldWithIt) {
  // The top moves from 0 to -1.1 + 0.1 = -1, so the sleeping box must wake and follow it down to
  // -0.5.
  plate->SetPosition(Vec3(0, -1.1f, 0));
  Steps(60);
  EXPECT_NEAR(box->node()->position().y, -0.5f, 0.01f);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Vec3(0.9f, 5, 0.9f), Vec3(0, -1, 0), hit));
  EXPECT_EQ(hit.node(), plate);
  EXPECT_NEAR(hit.point.y, -1, 1e-4f);
  // A changed size is a new shape.
  plate->GetComponent<BoxCollider>()->size = Vec3(2, 2.2f, 2);
  Steps(60);
  // The plate's top is now at -1.1 + 1.1 = 0. It grew into the resting box, which has to be pushed
  // up by 1.
  EXPECT_NEAR(box->node()->position().y, 0.5f, 0.01f);
}

// A resting static collider is skipped by the step until something tells on it: every kind of
// change must still reach the world, also through the nodes above it and more than once.
TEST_P(PhysicsStaticEditTest, EveryChangeOfARestingStaticReachesTheWorld) {
  // One kind of edit with the result it should have. The callbacks get the whole chain of nodes,
  // because some edits are made above the plate.
  struct Case {
    const char* what;
    std::function<void(Node* holder, Node* mid, Node* plate)> edit;
    // A value below -10 means that the box falls without landing.
    float boxY;  // where the box comes to rest after the edit
  };
  constexpr int kLoner = 23;  // collides with nothing the box is on
  // The plate's top starts at 0. Lowering an ancestor by 1 puts the box at -0.5. A height of 0.6
  // gives a top of -0.1 + 0.3 = 0.2, and a centre of 0.2 gives -0.1 + 0.2 + 0.1 = 0.2, so both of
  // these lift the box to 0.7.
  const std::vector<Case> cases = {
      {"its grandparent moves, twice",
       [](Node* holder, Node*, Node*) {
         // The steps in between let the plate come to rest again, so the second move shows that a
         // change is noticed more than once.
         holder->SetPosition(Vec3(10, -0.5f, 0));
         Steps(3);
         holder->SetPosition(Vec3(10, -1, 0));
       },
       -0.5f},
      {"its parent moves after the plate was read",
       [](Node*, Node* mid, Node* plate) {
         (void)plate->position();
         // The plate's world position was read just before. The parent's move must reach the world
         // even so.
         mid->SetLocalPosition(Vec3(0, -1, 0));
       },
       -0.5f},
      {"its size changes",
       [](Node*, Node*, Node* plate) { plate->GetComponent<BoxCollider>()->size = Vec3(2, 0.6f, 2); }, 0.7f},
      {"its centre changes",
       [](Node*, Node*, Node* plate) { plate->GetComponent<BoxCollider>()->center = Vec3(0, 0.2f, 0); }, 0.7f},
      {"its node changes layer", [](Node*, Node*, Node* plate) { plate->SetLayer(kLoner); }, -100},
  };
  // The layer collides with itself alone, so a plate put on it stops carrying the box.
  for (int layer = 0; layer < Layers::kCount; ++layer) Layers::SetCollision(kLoner, layer, layer == kLoner);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Node* holder = Node::Create("Holder");
    holder->SetPosition(Vec3(10, 0, 0));
    Node* mid = Node::Create("Mid", holder);
    // Hides the fixture's plate. This one is at x = 10, clear of the two plates from SetUp.
    Node* plate = StaticBox("HeldPlate", Vec3(10, -0.1f, 0), Vec3(2, 0.2f, 2), mid);
    Rigidbody* held = DynamicBox("Held", Vec3(10, 0.6f, 0));
    Steps(160);
    ASSERT_NEAR(held->node()->position().y, 0.5f, 0.01f);
    // The box must be asleep before the edit, otherwise the case would not show that the edit
    // wakes it.
    ASSERT_TRUE(held->IsSleeping());
    c.edit(holder, mid, plate);
    Steps(90);
    if (c.boxY < -10)
      EXPECT_LT(held->node()->position().y, -1);
    else
      EXPECT_NEAR(held->node()->position().y, c.boxY, 0.02f);
    // Removes the plate along with its ancestors, so the next case finds the place empty.
    Node::DestroyImmediate(holder);
    Node::DestroyImmediate(held->node());
  }
  for (int layer = 0; layer < Layers::kCount; ++layer) Layers::SetCollision(kLoner, layer, true);
}

// Each test of the suite runs twice, with merging off and on, under the names OneObjectEach and
// Merged.
INSTANTIATE_TEST_SUITE_P(MergedAndSeparate, PhysicsStaticEditTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Merged" : "OneObjectEach"; });

// A body's collider on a node below it keeps its frame on the body while the body drives, and
// takes a new one when a node between them, or the scale above the body, changes.
TEST_F(PhysicsTest, ABodyColliderFollowsTheNodesBetweenItAndItsBody) {
  struct Case {
    const char* what;
    std::function<void(Node* stand, Node* arm, Node* part)> edit;
    Vec3 top;  // where a ray from above meets the part
  };
  // The part starts at (1, 1) + (1, 0) = (2, 1), with its top at 1.5. Turning the arm by 90
  // degrees moves it to (1, 2). Growing threefold gives 1 + 1.5 = 2.5. Doubling the stand's y
  // scale doubles both height and half size, 2 + 1 = 3.
  const std::vector<Case> cases = {
      {"nothing but the body moves", [](Node*, Node*, Node*) {}, Vec3(2, 1.5f, 0)},
      {"the part moves on its arm", [](Node*, Node*, Node* part) { part->SetLocalPosition(Vec3(1, 1, 0)); },
       Vec3(2, 2.5f, 0)},
      {"the arm turns", [](Node*, Node* arm, Node*) { arm->SetLocalEulerAngles(Vec3(0, 0, 90)); }, Vec3(1, 2.5f, 0)},
      {"the part grows", [](Node*, Node*, Node* part) { part->SetLocalScale(Vec3(1, 3, 1)); }, Vec3(2, 2.5f, 0)},
      {"the stand above the body grows", [](Node* stand, Node*, Node*) { stand->SetLocalScale(Vec3(1, 2, 1)); },
       Vec3(2, 3, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Node* stand = Node::Create("Stand");
    Node* cart = Node::Create("Cart", stand);
    auto* rb = cart->AddComponent<Rigidbody>();
    // Kinematic, so the cart stays where the test puts it and the expected heights hold exactly.
    rb->isKinematic = true;
    AddBox(cart, Vec3(0.5f), Vec3(0, 0.25f, 0));
    Node* arm = Node::Create("Arm", cart);
    arm->SetLocalPosition(Vec3(1, 1, 0));
    Node* part = Node::Create("Part", arm);
    part->SetLocalPosition(Vec3(1, 0, 0));
    AddBox(part, Vec3(1));
    Steps(2);
    // The body drives a while first: its colliders' frames on it must not drift.
    for (int i = 0; i < 20; ++i) {
      cart->SetPosition(Vec3(0.05f * static_cast<float>(i), 0, 0));
      Steps(1);
    }
    // Back to the start, because the expected points are given for a cart at the origin.
    cart->SetPosition(Vec3(0));
    c.edit(stand, arm, part);
    Steps(1);
    RaycastHit hit;
    // The ray starts 5 above the expected top and reaches 5 below it, so a part at the wrong
    // height is still hit and fails on the height check.
    ASSERT_TRUE(Physics::Raycast(c.top + Vec3(0, 5, 0), Vec3(0, -1, 0), hit, 10));
    EXPECT_EQ(hit.node(), part);
    EXPECT_NEAR(hit.point.y, c.top.y, 1e-3f);
    Node::DestroyImmediate(stand);
  }
}

// ---- raycasts

TEST_F(PhysicsTest, RaycastFindsTheNearestHitWithinRangeAndTriggersOnRequest) {
  // The front faces along z are at 4 for Near, 9 for Far and 1.5 for the trigger. No step runs in
  // this test, so the queries must see freshly added colliders.
  StaticBox("Near", Vec3(0, 0, 5), Vec3(2));
  StaticBox("Far", Vec3(0, 0, 10), Vec3(2));
  Node* zone = Node::Create("Zone");
  zone->SetPosition(Vec3(0, 0, 2));
  AddBox(zone, Vec3(1), Vec3(0), true);
  Rigidbody* body = DynamicBox("Body", Vec3(0, 0, 20));
  body->useGravity = false;

  RaycastHit hit;
  // The direction has length 2, yet the distance below is 4: it is measured in world units, not in
  // multiples of the direction.
  ASSERT_TRUE(Physics::Raycast(Vec3(0), Vec3(0, 0, 2), hit, 100, Physics::kDefaultRaycastLayers,
                               QueryTriggerInteraction::Ignore));
  EXPECT_EQ(hit.node()->name(), "Near");
  EXPECT_NEAR(hit.distance, 4, 1e-4f);
  EXPECT_NEAR(hit.normal.z, -1, 1e-4f);
  EXPECT_EQ(hit.rigidbody(), nullptr);
  // The same line with triggers included now meets the zone first.
  ASSERT_TRUE(Physics::Raycast(Vec3(0), Vec3(0, 0, 1), hit, 100, Physics::kDefaultRaycastLayers,
                               QueryTriggerInteraction::Collide));
  EXPECT_EQ(hit.node(), zone);
  // 3.9 ends just short of Near's face at 4, and the trigger in front of it is ignored.
  EXPECT_FALSE(Physics::Raycast(Vec3(0), Vec3(0, 0, 1), hit, 3.9f, Physics::kDefaultRaycastLayers,
                                QueryTriggerInteraction::Ignore));
  // From the other end, the body's face is at 20 + 0.5, so the distance is 30 - 20.5 = 9.5.
  ASSERT_TRUE(Physics::Raycast(Vec3(0, 0, 30), Vec3(0, 0, -1), hit));
  EXPECT_EQ(hit.rigidbody(), body);
  EXPECT_NEAR(hit.distance, 9.5f, 1e-4f);
  // Nonsense in, no hit out.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(Physics::Raycast(Vec3(nan), Vec3(0, 0, 1), hit));
  // A direction of zero length cannot be normalised and counts as a miss.
  EXPECT_FALSE(Physics::Raycast(Vec3(0), Vec3(0), hit));
}

// ---- meshes

class PhysicsMeshTest : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    // The process id keeps test processes that run side by side out of each other's files.
    dir = std::filesystem::temp_directory_path() / ("curbside-physics-mesh-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "Models");
    Resources::SetOverlay(dir);
  }
  void TearDown() override {
    // The engine is reset first, then the overlay is dropped, and the files go last, when neither
    // refers to them.
    PhysicsTest::TearDown();
    Resources::SetOverlay({});
    std::error_code ec;
    // The overload with an error code does not throw on a file system error, so a directory that
    // cannot be removed does not fail the test.
    std::filesystem::remove_all(dir, ec);
  }
  void Write(const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the whole text is written
    // before the overlay is set again.
    std::ofstream(dir / "Models" / (name + ".mesh")) << text;
    Resources::SetOverlay(dir);
  }
  // The mesh is given as a resource path without the ".mesh" ending that Write adds.
  Node* MeshNode(const std::string& name, const std::string& mesh, bool convex) {
    Node* n = Node::Create(name);
    auto* m = n->AddComponent<MeshCollider>();
    m->mesh = mesh;
    m->convex = convex;
    return n;
  }
  std::filesystem::path dir;
};

// A 10 x 10 square at y = 0 made of two triangles that face up. It is valid as a static triangle
// mesh, but has no volume for a convex hull.
const char* kQuad =
    R"({"positions":[-5,0,-5, 5,0,-5, 5,0,5, -5,0,5],"normals":[0,1,0,0,1,0,0,1,0,0,1,0],)"
    R"("submeshes":[[0,2,1, 0,3,2]]})";
// A unit cube around the origin: 8 corners and 12 triangles, without normals.
const char* kCube =
    R"({"positions":[-0.5,-0.5,-0.5, 0.5,-0.5,-0.5, 0.5,0.5,-0.5, -0.5,0.5,-0.5,)"
    R"( -0.5,-0.5,0.5, 0.5,-0.5,0.5, 0.5,0.5,0.5, -0.5,0.5,0.5],)"
    R"("submeshes":[[0,2,1,0,3,2, 4,5,6,4,6,7, 0,1,5,0,5,4, 3,7,6,3,6,2, 0,4,7,0,7,3, 1,2,6,1,6,5]]})";

TEST_F(PhysicsMeshTest, StaticTriangleMeshAndConvexHullBodyCollide) {
  Write("Quad", kQuad);
  Write("Cube", kCube);
  Node* floor = MeshNode("Floor", "Models/Quad", false);
  Node* cube = MeshNode("CubeBody", "models/cube", true);  // path case does not matter
  cube->SetPosition(Vec3(1, 2, 1));
  cube->AddComponent<Rigidbody>();
  // Asked before any step has run, so the bounds must come from the mesh file and not from a
  // simulated shape.
  EXPECT_NEAR(cube->GetComponent<MeshCollider>()->bounds().size().x, 1, 1e-5f);
  Steps(120);
  EXPECT_NEAR(cube->position().y, 0.5f, 0.015f);
  EXPECT_GT(glm::dot(cube->up(), Vec3(0, 1, 0)), 0.999f) << "it lands flat";
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Vec3(-3, 4, -3), Vec3(0, -1, 0), hit));
  EXPECT_EQ(hit.node(), floor);
  EXPECT_NEAR(hit.point.y, 0, 1e-4f);
  EXPECT_NEAR(hit.normal.y, 1, 1e-4f);
  // Scaled: the same mesh, stretched.
  floor->SetLocalScale(Vec3(1, 1, 3));
  Steps(1);
  // The quad ends at z = 5, or at 15 once stretched by 3, so a hit at z = 12 needs the scaled
  // shape.
  EXPECT_TRUE(Physics::Raycast(Vec3(0, 4, 12), Vec3(0, -1, 0), hit));
}

// ---- bad settings

struct BadCase {
  // Becomes part of the test's name, so it may hold only characters that GoogleTest accepts there.
  const char* name;
  std::function<void(Node*)> setup;
  // A part of the expected message, which must appear in exactly one log line.
  const char* logged;
};

class PhysicsBadInputTest : public PhysicsMeshTest, public ::testing::WithParamInterface<BadCase> {};

// Each case sets up one bad component above a good ground. The fault must be logged once and kept
// out of the world while the rest goes on working.
TEST_P(PhysicsBadInputTest, OneLogLineAndNoCollider) {
  Write("NoTriangles", R"({"positions":[0,0,0, 1,0,0, 0,1,0]})");
  // The three points lie on one line, so the triangle has no area.
  Write("Degenerate", R"({"positions":[0,0,0, 1,0,0, 2,0,0],"submeshes":[[0,1,2]]})");
  // Index 7 with three vertices.
  Write("OutOfRange", R"({"positions":[0,0,0, 1,0,0, 0,1,0],"submeshes":[[0,1,7]]})");
  Write("Flat", kQuad);
  Write("Broken", R"({"positions":[0,0,)");
  Ground();
  Node* n = Node::Create("Bad");
  // In the path of the ray below, so a bad collider that got into the world would be hit before
  // the ground.
  n->SetPosition(Vec3(0, 2, 0));
  GetParam().setup(n);
  Steps(5);
  EXPECT_EQ(CountLog(GetParam().logged), 1);
  Steps(5);
  // The first count drained the log, so this sees just the last five steps.
  EXPECT_EQ(CountLog(GetParam().logged), 0) << "logged once, not every step";
  EXPECT_EQ(Physics::colliderCount(), 1) << "only the ground";
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Vec3(0, 10, 0), Vec3(0, -1, 0), hit));
  EXPECT_EQ(hit.node()->name(), "Ground");
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Cases, PhysicsBadInputTest,
    ::testing::Values(
        BadCase{"ZeroSize", [](Node* n) { AddBox(n, Vec3(0, 1, 1)); }, "degenerate size (0, 1, 1); no collider"},
        BadCase{"NegativeSize", [](Node* n) { AddBox(n, Vec3(1, -1, 1)); }, "BoxCollider Bad: degenerate size"},
        BadCase{"NaNCenter", [](Node* n) { AddBox(n, Vec3(1), Vec3(kNaN, 0, 0)); }, "center is not finite"},
        BadCase{"InfiniteSize", [](Node* n) { AddBox(n, Vec3(1, kInf, 1)); }, "size is not finite"},
        BadCase{"ZeroRadius", [](Node* n) { n->AddComponent<SphereCollider>()->radius = 0; }, "degenerate radius"},
        BadCase{"ZeroScale", [](Node* n) { n->SetLocalScale(Vec3(1, 0, 1)); AddBox(n, Vec3(1)); }, "zero scale"},
        BadCase{"NaNPosition", [](Node* n) { n->SetLocalPosition(Vec3(0, kNaN, 0)); AddBox(n, Vec3(1)); },
                "transform is not finite"},
        BadCase{"MissingMesh", [](Node* n) { n->AddComponent<MeshCollider>()->mesh = "Models/Nowhere"; }, "not found"},
        BadCase{"MeshWithoutTriangles", [](Node* n) { n->AddComponent<MeshCollider>()->mesh = "Models/NoTriangles"; },
                "has no triangles"},
        BadCase{"OnlyZeroAreaTriangles", [](Node* n) { n->AddComponent<MeshCollider>()->mesh = "Models/Degenerate"; },
                "has no triangles"},
        BadCase{"IndexOutOfRange", [](Node* n) { n->AddComponent<MeshCollider>()->mesh = "Models/OutOfRange"; },
                "index out of range"},
        BadCase{"BrokenJson", [](Node* n) { n->AddComponent<MeshCollider>()->mesh = "Models/Broken"; },
                "is not a JSON object"},
        BadCase{"FlatConvexMesh",
                [](Node* n) {
                  auto* m = n->AddComponent<MeshCollider>();
                  m->mesh = "Models/Flat";
                  // The same quad passes as a triangle mesh; asking for a convex hull is what
                  // makes it invalid.
                  m->convex = true;
                },
                "is flat"},
        BadCase{"NaNMass",
                [](Node* n) {
                  // The box itself is valid. With the body rejected, its collider has to stay out
                  // of the world too, as the count of one shows.
                  AddBox(n, Vec3(1));
                  n->AddComponent<Rigidbody>()->mass = kNaN;
                },
                "Rigidbody Bad: a setting is not a finite number; not simulated"},
        BadCase{"InfiniteDrag",
                [](Node* n) {
                  AddBox(n, Vec3(1));
                  n->AddComponent<Rigidbody>()->drag = kInf;
                },
                "not simulated"},
        BadCase{"NaNWheel",
                [](Node* n) {
                  // The body is there so that the wheel fails on its damper and not for want of a
                  // Rigidbody. The bad number sits in a nested setting.
                  n->AddComponent<Rigidbody>();
                  n->AddComponent<WheelCollider>()->suspensionSpring.damper = kNaN;
                },
                "WheelCollider Bad: a setting is not a finite number"},
        BadCase{"WheelWithoutBody", [](Node* n) { n->AddComponent<WheelCollider>(); }, "a wheel needs a Rigidbody"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, FixedSettingsBringTheColliderIn) {
  Ground();
  Node* n = Node::Create("Late");
  n->SetPosition(Vec3(0, 2, 0));
  // Both the box and the body start out bad, and they are mended one after the other to show that
  // each is judged on its own settings.
  auto* box = AddBox(n, Vec3(0, 1, 1));
  auto* rb = n->AddComponent<Rigidbody>();
  rb->mass = kNaN;
  Steps(2);
  EXPECT_FALSE(box->inWorld());
  EXPECT_FALSE(rb->inWorld());
  rb->mass = 2;
  Steps(2);
  EXPECT_TRUE(rb->inWorld());
  // The body is in the world without a shape, since the box still has zero width.
  EXPECT_FALSE(box->inWorld());
  // Changing the field is enough: a later step looks at the settings again and lets the collider
  // in.
  box->size = Vec3(1);
  Steps(100);
  EXPECT_TRUE(box->inWorld());
  EXPECT_NEAR(n->position().y, 0.5f, 0.01f);
  // Runtime calls with bad numbers are ignored with a line.
  engine::Log::Drain();
  rb->AddForce(Vec3(kNaN, 0, 0));
  rb->SetVelocity(Vec3(0, kInf, 0));
  rb->MovePosition(Vec3(kNaN));
  // One line for each of the three calls above.
  EXPECT_EQ(CountLog("is not finite; ignored"), 3);
  // The box still rests where it was, so none of the rejected numbers reached the body.
  Steps(5);
  EXPECT_NEAR(n->position().y, 0.5f, 0.01f);
}

// ---- templates and the console

TEST_F(PhysicsTest, ComponentsComeFromTemplatesWithTheirFields) {
  // Nested objects such as suspensionSpring fill the fields of a struct setting, and may name just
  // some of them.
  const Json tpl = Json::parse(R"({"name":"Crate","position":[0,4,0],"components":[
      {"class":"Rigidbody","fields":{"mass":3,"drag":0.5,"isKinematic":false}},
      {"class":"BoxCollider","fields":{"center":[0,0.25,0],"size":[1,0.5,1]}}],
    "children":[{"name":"Wheel","components":[{"class":"WheelCollider","fields":{"radius":0.3,
      "suspensionSpring":{"spring":20000,"damper":2000,"targetPosition":0.4},
      "sidewaysFriction":{"extremumSlip":0.3,"stiffness":2}}}]}]})");
  Node* crate = InstantiateJson(tpl, nullptr, "test");
  ASSERT_NE(crate, nullptr);
  auto* rb = crate->GetComponent<Rigidbody>();
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(rb->mass, 3);
  EXPECT_EQ(rb->drag, 0.5f);
  auto* wheel = crate->Find("Wheel")->GetComponent<WheelCollider>();
  ASSERT_NE(wheel, nullptr);
  EXPECT_EQ(wheel->suspensionSpring.targetPosition, 0.4f);
  EXPECT_EQ(wheel->sidewaysFriction.extremumSlip, 0.3f);
  EXPECT_EQ(wheel->sidewaysFriction.asymptoteSlip, 0.5f) << "unset fields keep their defaults";
  // The wheel sits on a child node and finds the body on its parent.
  EXPECT_EQ(wheel->attachedRigidbody(), rb);
  Steps(2);
  EXPECT_EQ(Physics::bodyCount(), 1);
  // The wheel counts as a collider beside the box.
  EXPECT_EQ(Physics::colliderCount(), 2);
}

TEST_F(PhysicsTest, ConsoleCommandPrintsCounts) {
  Ground();
  DynamicBox("Box", Vec3(0, 1, 0));
  Steps(3);
  Console::BeginCapture();
  EXPECT_TRUE(Console::Execute("physics"));
  // An unexpected argument must give the usage line and no counts.
  Console::Execute("physics extra");
  auto lines = Console::EndCapture();
  ASSERT_EQ(lines.size(), 2u);
  auto j = ParseJson(lines[0]);
  ASSERT_TRUE(j && j->is_object());
  // rfind with position 0 tests for a prefix. The comparison stops before the step time, which
  // differs from run to run.
  EXPECT_EQ(lines[0].rfind("{\"bodies\":1,\"colliders\":2,\"stepMicros\":", 0), 0u) << lines[0];
  EXPECT_GE((*j)["stepMicros"].get<float>(), 0);
  EXPECT_EQ(lines[1].rfind("usage: ", 0), 0u);
}

// The curve needs no engine, so there is no fixture.
TEST(PhysicsFrictionCurve, RisesToTheExtremumThenFallsToTheAsymptote) {
  // Peak 1 at slip 0.4, then 0.5 from slip 0.8 on, all multiplied by the stiffness 2. That gives
  // the 2 and the 1 expected below.
  const WheelFrictionCurve c{0.4f, 1, 0.8f, 0.5f, 2};
  EXPECT_EQ(c.Evaluate(0), 0);
  EXPECT_NEAR(c.Evaluate(0.4f), 2, 1e-6f);
  // The sign of the slip does not matter: the result is a positive amount.
  EXPECT_NEAR(c.Evaluate(-0.4f), 2, 1e-6f);
  // A straight line to the peak would give exactly 2 * 0.1 / 0.4 = 0.5 here, so the curve must
  // rise faster than that at first.
  EXPECT_GT(c.Evaluate(0.1f), 0.5f) << "steep near zero";
  EXPECT_LT(c.Evaluate(0.2f), c.Evaluate(0.3f));
  EXPECT_GT(c.Evaluate(0.5f), c.Evaluate(0.7f));
  EXPECT_NEAR(c.Evaluate(0.8f), 1, 1e-6f);
  // Far past the asymptote the value stays level and does not go on falling.
  EXPECT_NEAR(c.Evaluate(5), 1, 1e-6f);
}

}  // namespace
