// Scene graph: lifecycle hooks, activation, destruction, lookups and transforms.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/Scene.h"
#include "engine/Time.h"

using namespace engine;

namespace {
// Checks the order of lifecycle hooks by having test components append strings such as "a.Update"
// to this one shared list, which a test then compares whole with what it expects. The fixture
// resets the engine and empties the list before each test. Within a test the list is often cleared
// just before a step, so that the comparison covers that step alone. Destruction, lookups and
// transforms are mostly checked by asking the nodes themselves.
std::vector<std::string> g_events;

class Probe : public Component {
  CURBSIDE_COMPONENT(Probe)
 public:
  // On an active node AddComponent runs Awake and OnEnable before the caller can set a tag, so
  // those two are logged under this default.
  std::string tag = "p";
  void Awake() override { g_events.push_back(tag + ".Awake"); }
  void OnEnable() override { g_events.push_back(tag + ".OnEnable"); }
  void OnDisable() override { g_events.push_back(tag + ".OnDisable"); }
  void Start() override { g_events.push_back(tag + ".Start"); }
  void Update() override { g_events.push_back(tag + ".Update"); }
  // Counted, not logged: fixed steps do not fall evenly on frames, and would clutter the lists the
  // tests compare.
  void FixedUpdate() override { ++fixedSteps; }
  void OnDestroy() override { g_events.push_back(tag + ".OnDestroy"); }
  int fixedSteps = 0;
};

class Killer : public Component {
  CURBSIDE_COMPONENT(Killer)
 public:
  NodeRef victim;
  void Update() override {
    // The reference turns false once its node is gone, so a second Update would not destroy the
    // victim twice.
    if (Node* v = victim.get()) Node::DestroyImmediate(v);
    // Deferred, because this component's own Update is still running on the node.
    Node::Destroy(node());
  }
};

// Hooks declared by a base class still count for the class that registers.
class LateBase : public Component {
 public:
  // Uses the name of the registered class, so the entry reads "LateChild.LateUpdate" although the
  // hook is written in the base.
  void LateUpdate() override { g_events.push_back(std::string(ClassName()) + ".LateUpdate"); }
};
class LateChild : public LateBase {
  CURBSIDE_COMPONENT(LateChild)
};
class Silent : public Component {
  CURBSIDE_COMPONENT(Silent)
};
static_assert(HookMaskOf<LateChild>() == kHookLateUpdate);
// Awake, OnEnable, OnDisable and OnDestroy are overridden too but have no part in the mask: it
// covers only hooks that a frame's passes call.
static_assert(HookMaskOf<Probe>() == (kHookStart | kHookFixedUpdate | kHookUpdate));
static_assert(HookMaskOf<Silent>() == 0);

class NodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset comes first, so that anything its hooks might log is cleared with the rest.
    Engine::ResetForTests();
    g_events.clear();
  }
};

// Adds a Probe and gives it a tag, also in what it has already logged: with tag "a", "p.Awake"
// becomes "a.Awake". Every entry starting with "p." is renamed, so a Probe left with the default
// tag would have its events taken over as well.
Probe* AddProbe(Node* n, const std::string& tag) {
  auto* p = n->AddComponent<Probe>();
  p->tag = tag;
  // Awake already ran with the default tag; rename the recorded events for readability.
  for (auto& e : g_events)
    if (e.rfind("p.", 0) == 0) e = tag + e.substr(1);
  return p;
}
}  // namespace

TEST_F(NodeTest, HooksRunInFrameOrder) {
  Node* n = Node::Create("a");
  AddProbe(n, "a");
  EXPECT_EQ(g_events, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
  g_events.clear();
  Engine::Frame();
  Engine::Frame();
  // Start runs once, ahead of the first Update, and not again in the second frame.
  EXPECT_EQ(g_events, (std::vector<std::string>{"a.Start", "a.Update", "a.Update"}));
}

TEST_F(NodeTest, RemovingAComponentEndsItAndLeavesTheOthers) {
  Node* n = Node::Create("a");
  Probe* a = AddProbe(n, "a");
  Node* other = Node::Create("other");
  Probe* kept = AddProbe(n, "b");
  Engine::Frame();
  g_events.clear();

  other->RemoveComponent(a);
  EXPECT_TRUE(g_events.empty()) << "only the node that holds it removes it";
  n->RemoveComponent(a);
  EXPECT_EQ(g_events, (std::vector<std::string>{"a.OnDisable", "a.OnDestroy"}));
  EXPECT_EQ(n->GetComponent<Probe>(), kept);
  n->RemoveComponent(a);
  EXPECT_EQ(g_events.size(), 2u) << "a second removal does nothing";
  g_events.clear();
  Engine::Frame();
  EXPECT_EQ(g_events, (std::vector<std::string>{"b.Update"}));
  n->SetActive(false);
  n->SetActive(true);
  // The list was not cleared after the frame, so "b.Update" still leads it.
  EXPECT_EQ(g_events, (std::vector<std::string>{"b.Update", "b.OnDisable", "b.OnEnable"})) << "the removed one stays out";
}

TEST_F(NodeTest, PassesVisitTheHookedInCreationOrderAndFollowEnabling) {
  Node* n = Node::Create("a");
  n->AddComponent<Silent>();
  AddProbe(n, "a");
  n->AddComponent<LateChild>();
  Probe* b = AddProbe(Node::Create("b"), "b");
  // b was enabled when it was added; switched off before any frame has run, it has not had its
  // Start.
  b->SetEnabled(false);
  g_events.clear();
  Engine::Frame();
  EXPECT_EQ(g_events, (std::vector<std::string>{"a.Start", "a.Update", "LateChild.LateUpdate"}));
  // Enabled later, b starts then and updates after a, as it was made after a.
  b->SetEnabled(true);
  g_events.clear();
  Engine::Frame();
  // LateChild was made before b, yet its hook comes after b's Update: each pass finishes with all
  // components before the next kind of hook begins.
  EXPECT_EQ(g_events, (std::vector<std::string>{"b.Start", "a.Update", "b.Update", "LateChild.LateUpdate"}));
  // Silences both a and LateChild, which sit on this node; b is on a node of its own.
  n->SetActive(false);
  g_events.clear();
  Engine::Frame();
  EXPECT_EQ(g_events, (std::vector<std::string>{"b.Update"}));
}

// The hook lists follow enabling while a pass runs over them: a component switched off and on
// again by another's hook keeps its turn, and one switched off and then destroyed is gone safely.
class Toggler : public Component {
  CURBSIDE_COMPONENT(Toggler)
 public:
  std::function<void()> action;
  void Update() override {
    if (action) action();
    // Cleared after the call, so the action runs in one frame only and is not destroyed while it
    // is still executing.
    action = nullptr;
  }
};

TEST_F(NodeTest, SwitchingOthersOffAndOnDuringAPassKeepsTheirTurn) {
  // Made first, so its Update runs before the others' turns in the same pass.
  Toggler* first = Node::Create("first")->AddComponent<Toggler>();
  Probe* b = AddProbe(Node::Create("b"), "b");
  Node* doomed = Node::Create("doomed");
  AddProbe(doomed, "d");
  Probe* c = AddProbe(Node::Create("c"), "c");
  // Gets every Start out of the way while no action is set, so the lists below hold only the
  // switching and the updates.
  Engine::Frame();
  g_events.clear();
  first->action = [&] {
    b->SetEnabled(false);
    b->SetEnabled(true);
    doomed->SetActive(false);
    Node::DestroyImmediate(doomed);
    c->node()->SetActive(false);
    c->node()->SetActive(true);
  };
  Engine::Frame();
  // All the switching happens inside the first Update. After it b and c still update in this very
  // pass, without a second Start, and d has no turn any more.
  EXPECT_EQ(g_events, (std::vector<std::string>{"b.OnDisable", "b.OnEnable", "d.OnDisable", "d.OnDestroy", "c.OnDisable",
                                                "c.OnEnable", "b.Update", "c.Update"}));
  g_events.clear();
  b->SetEnabled(false);
  Engine::Frame();
  b->SetEnabled(true);
  Engine::Frame();
  EXPECT_EQ(g_events, (std::vector<std::string>{"b.OnDisable", "c.Update", "b.OnEnable", "b.Update", "c.Update"}))
      << "switched off between frames it misses them; back on, it takes its old place";
}

TEST_F(NodeTest, InactiveParentDefersAwakeUntilActivated) {
  Node* parent = Node::Create("parent");
  // Switched off before the child exists, so the component is added to a node that is already
  // inactive through its parent.
  parent->SetActive(false);
  Node* child = Node::Create("child", parent);
  child->AddComponent<Probe>();
  EXPECT_TRUE(g_events.empty());
  EXPECT_FALSE(child->activeInHierarchy());
  parent->SetActive(true);
  EXPECT_EQ(g_events, (std::vector<std::string>{"p.Awake", "p.OnEnable"}));
  parent->SetActive(false);
  EXPECT_EQ(g_events.back(), "p.OnDisable");
  g_events.clear();
  Engine::Frame();
  EXPECT_TRUE(g_events.empty()) << "an inactive component neither starts nor updates";
}

TEST_F(NodeTest, DeferredDestroyWaitsForEndOfFrameImmediateDoesNot) {
  Node* a = Node::Create("a");
  a->AddComponent<Probe>();
  NodeRef ref(a);
  // The node is only marked here; the frame run below carries the destruction out.
  Node::Destroy(a);
  EXPECT_TRUE(ref) << "a deferred destruction keeps the node until the end of the frame";
  Engine::Frame();
  EXPECT_FALSE(ref);
  EXPECT_EQ(g_events.back(), "p.OnDestroy");

  Node* b = Node::Create("b");
  Node* c = Node::Create("c", b);
  NodeRef refC(c);
  // No frame runs between this and the checks, so both the parent and its child must be gone on
  // return.
  Node::DestroyImmediate(b);
  EXPECT_FALSE(refC) << "children go with their parent";
  EXPECT_EQ(Scene::Roots().size(), 0u);
}

TEST_F(NodeTest, DestroyInsideUpdateIsSafe) {
  // Made before the killer, so it has its Update first and is then destroyed in the middle of the
  // pass that still lists it. The second frame must run with neither of them left.
  Node* victim = Node::Create("victim");
  victim->AddComponent<Probe>();
  Node* k = Node::Create("killer");
  k->AddComponent<Killer>()->victim = victim;
  Engine::Frame();
  Engine::Frame();
  EXPECT_EQ(Scene::Roots().size(), 0u);
}

TEST_F(NodeTest, FindByPathAndSceneWide) {
  Node* root = Node::Create("UIRoot");
  Node* popup = Node::Create("imgPopup", root);
  Node* yes = Node::Create("btnYes", popup);
  // The path starts below the node it is asked of, so "UIRoot" is not part of it.
  EXPECT_EQ(root->Find("imgPopup/btnYes"), yes);
  EXPECT_EQ(root->Find("imgPopup/btnNo"), nullptr);
  EXPECT_EQ(Scene::Find("btnYes"), yes);
  // btnYes itself stays switched on; it counts as inactive because its parent is.
  popup->SetActive(false);
  EXPECT_EQ(Scene::Find("btnYes"), nullptr) << "scene-wide lookup sees only active nodes";
  EXPECT_EQ(Scene::FindIncludingInactive("btnYes"), yes);
  EXPECT_EQ(root->Find("imgPopup/btnYes"), yes) << "a path lookup from a node includes inactive ones";
}

TEST_F(NodeTest, WorldTransformFollowsParent) {
  Node* p = Node::Create("p");
  Node* c = Node::Create("c", p);
  p->SetLocalPosition(Vec3(10, 0, 0));
  p->SetLocalEulerAngles(Vec3(0, 90, 0));
  p->SetLocalScale(Vec3(2));
  // Scale, then rotation, then position: (0, 0, 1) doubles to (0, 0, 2), turns to (2, 0, 0) and
  // moves by 10 to (12, 0, 0).
  c->SetLocalPosition(Vec3(0, 0, 1));
  // A positive turn about y takes +z to +x.
  EXPECT_NEAR(c->position().x, 12, 1e-4);
  EXPECT_NEAR(c->position().z, 0, 1e-4);
  // With true the world transform is kept, so the parent's scale of 2 and turn of 90 move into the
  // child's own values.
  c->SetParent(nullptr, true);
  EXPECT_NEAR(c->position().x, 12, 1e-4);
  EXPECT_NEAR(c->localScale().x, 2, 1e-5);
  EXPECT_NEAR(c->eulerAngles().y, 90, 1e-3);
}

TEST_F(NodeTest, EulerAnglesRoundTripInRange) {
  const Vec3 cases[] = {{0, -90, 0}, {30, 45, 10}, {350, 200, 5}, {0, 0, 180}};
  const Vec3 expected[] = {{0, 270, 0}, {30, 45, 10}, {350, 200, 5}, {0, 0, 180}};
  for (size_t i = 0; i < 4; ++i) {
    const Vec3 e = QuatToEuler(EulerToQuat(cases[i]));
    // Compared as rotations, since different angle triples can describe the same one. The absolute
    // value is needed because a quaternion and its negative are the same rotation too.
    const Quat a = EulerToQuat(e), b = EulerToQuat(expected[i]);
    EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-5) << i;
    // Whatever triple comes back, each angle must lie from 0 up to but not including 360; -90
    // therefore returns as 270.
    for (int k = 0; k < 3; ++k) {
      EXPECT_GE(e[k], 0);
      EXPECT_LT(e[k], 360);
    }
  }
  EXPECT_NEAR(QuatToEuler(EulerToQuat(Vec3(0, -90, 0))).y, 270, 1e-3);
}

TEST_F(NodeTest, FixedStepRunsFiftyTimesPerSecondAndStopsAtTimeScaleZero) {
  Node* n = Node::Create("n");
  auto* p = n->AddComponent<Probe>();
  // Sixty frames make one second of game time here, which holds 50 fixed steps: some frames run
  // none.
  Engine::RunFrames(60);
  EXPECT_EQ(p->fixedSteps, 50);
  Time::timeScale = 0;
  // At time scale zero frames still run but game time stands still, so no further step falls due.
  Engine::RunFrames(60);
  EXPECT_EQ(p->fixedSteps, 50);
}

TEST_F(NodeTest, ReparentingUnderInactiveDisablesAndCyclesAreRefused) {
  Node* off = Node::Create("off");
  off->SetActive(false);
  Node* n = Node::Create("n");
  n->AddComponent<Probe>();
  g_events.clear();
  // The node's own switch is untouched; moving under an inactive parent is enough to disable its
  // components at once.
  n->SetParent(off);
  EXPECT_EQ(g_events, (std::vector<std::string>{"p.OnDisable"}));
  Node* child = Node::Create("child", n);
  // Accepting this would make n and child each other's parent, and a walk up the parents would
  // never end.
  n->SetParent(child);
  EXPECT_EQ(n->parent(), off) << "a node cannot become a child of its own descendant";
}
