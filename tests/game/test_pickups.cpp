// Trigger objects and pickups on their real templates: coins credited once, the life pickup,
// knock-over props, guide arrows, billboards and the repeating effect spawner.
#include <set>
#include <string>
#include <utility>

#include "engine/Layers.h"
#include "engine/anim/Animator.h"
#include "engine/render/MeshRenderer.h"
#include "game/data/MetaInfo.h"
#include "game/ui/LoadingPopup.h"
#include "game/ui/UIManager.h"
#include "game/vehicle/ItemObject.h"
#include "game/vehicle/ParticleGenerator.h"
#include "game/vehicle/TriggerObjects.h"
#include "tests/game/test_car_fixture.h"

using namespace cartest;
using game::ItemObject;

namespace {

// Each test starts with the car 20 units short of the origin and the lever at 1, which holds it
// there, so nothing is touched until a test teleports the car or sets the lever to 0 and presses
// the pedal. The view's stage number is 7 because a coin is recorded under the stage it was taken
// in.
class PickupTest : public CarWorld {
 protected:
  void SetUp() override {
    CarWorld::SetUp();
    car = MakeCar(Vec3(0, 0, -20));
    controls = MakeControls(car);
    controls.lever->SetCursor(1);
    view->_stageNumber = 7;
  }
  Node* Place(const std::string& tpl, const Vec3& pos) {
    Node* n = Instantiate("Prefabs/Ingame/Object/" + tpl, Category("Object"));
    EXPECT_TRUE(n) << tpl;
    n->SetPosition(pos);
    return n;
  }
  // The old speed is cleared as well, otherwise the car would carry it on and could leave the
  // trigger before the steps that are checked.
  void Teleport(const Vec3& pos) {
    car->node()->SetPosition(pos);
    car->body()->SetVelocity(Vec3(0));
  }
  // Top-level nodes with this name (the pickup effects are spawned unparented).
  static int TopLevel(const std::string& name) {
    int n = 0;
    for (auto& r : Scene::Roots()) n += r->name() == name ? 1 : 0;
    return n;
  }
  game::PlayerController* car = nullptr;
  Controls controls;
};

TEST_F(PickupTest, ACoinTouchedByTwoPartsOfTheCarIsCreditedOnce) {
  // A second solid part on the car's model, so two of its colliders reach the coin in one step.
  auto* roof = car->model()->AddComponent<BoxCollider>();
  // With the car at the origin this box reaches from 1.0 to 1.4 in height and from -0.25 to 1.25
  // along z, so it overlaps the coin together with the car's own collider.
  roof->center = Vec3(0, 1.2f, 0.5f);
  roof->size = Vec3(1.4f, 0.4f, 1.5f);
  Node* coin = Place("Item_Coin", Vec3(0, 0, 0));
  coin->GetComponent<ItemObject>()->itemIndex = 2;
  // Read now, because the coin and its children are gone once it is taken.
  const Vec3 mark = coin->GetChild(0)->position();
  auto& mm = *game::MainManager::Instance();
  const int gold = mm.GetUserGold();
  // With the car still 20 units away nothing may be credited, so the single entry below can only
  // come from the touch.
  Steps(5);
  ASSERT_TRUE(view->items.empty());
  Teleport(Vec3(0, 0, 0));
  // One step only: both colliders enter in the same step, so the second contact has to be turned
  // away before the coin's node is gone.
  Steps(1);
  ASSERT_EQ(view->items.size(), 1u);
  EXPECT_EQ(view->items[0], std::make_pair(ItemObject::coin, 2));
  EXPECT_EQ(mm.GetUserGold(), gold + Consts::MetaInfo::stageCoin);
  EXPECT_FALSE(mm.GetStageCoinIsRemain(7, 2));
  EXPECT_FALSE(Scene::FindIncludingInactive("Item_Coin"));
  ASSERT_EQ(TopLevel("Particle_Item_Coin_Add"), 1);
  for (auto& r : Scene::Roots())
    if (r->name() == "Particle_Item_Coin_Add") {
      EXPECT_LT(glm::length(r->position() - mark), 0.2f) << "at the pickup's first child";
    }
  // A credit that came late, from the second collider, would show up in these steps.
  Steps(10);
  EXPECT_EQ(view->items.size(), 1u);
}

TEST_F(PickupTest, ALifeIsTakenOnlyWhileACrashIsCounted) {
  Node* life = Place("Item_Life", Vec3(0, 0, 0));
  Teleport(Vec3(0, 0, 0));
  // The car stands inside the trigger all this time with no crash counted, so neither the entry
  // nor the later stays may take the life.
  Steps(30);
  EXPECT_TRUE(view->items.empty());
  EXPECT_TRUE(life->activeSelf()) << "stays for a later touch";
  view->_crashCount = 1;
  Steps(1);  // still in its trigger: the next stay takes it
  ASSERT_EQ(view->items.size(), 1u);
  EXPECT_EQ(view->items[0].first, ItemObject::life);
  EXPECT_EQ(view->GetCrashCount(), 0);
  EXPECT_EQ(TopLevel("Particle_Item_Life_Add"), 1);
  EXPECT_EQ(TopLevel("Particle_Item_Star_Add2"), 1);
  EXPECT_FALSE(Scene::FindIncludingInactive("Item_Life"));
}

TEST_F(PickupTest, AStarSetsTheStarFlagAndOnlyTheCarTakesPickups) {
  Place("Item_Star", Vec3(5, 0, 5));
  // A box that is not the car falls through the star.
  Node* box = Node::Create("Box");
  // It starts above the star and drops through its trigger within the 60 steps, while the car is
  // still far off at z = -20.
  box->SetPosition(Vec3(5, 3, 5));
  box->AddComponent<BoxCollider>()->size = Vec3(0.5f);
  box->AddComponent<Rigidbody>();
  Steps(60);
  EXPECT_TRUE(view->items.empty());
  Teleport(Vec3(5, 0, 5));
  Steps(2);
  ASSERT_EQ(view->items.size(), 1u);
  EXPECT_TRUE(view->_isGetStar);
  EXPECT_EQ(TopLevel("Particle_Item_Star_Add"), 1);
}

TEST_F(PickupTest, AKnockedPropFliesClearAndLeavesTwoSecondsLater) {
  Node* cone = Place("Cone", Vec3(0, 0, -10));
  auto* rb = cone->GetComponent<Rigidbody>();
  // The cone's body has no gravity until it is knocked; the check after the hit relies on this
  // starting state.
  ASSERT_TRUE(rb && !rb->useGravity);
  controls.lever->SetCursor(0);
  controls.pedals->Press(1);
  auto* hit = cone->GetComponent<game::HitObject>();
  int steps = 0;
  // The limit of 600 steps, 12 seconds of play, makes a car that misses the cone fail at the
  // assertion below instead of looping forever.
  while (!hit->knocked() && steps < 600) {
    Steps(1);
    ++steps;
  }
  ASSERT_TRUE(hit->knocked());
  // Leaving its old layer is what sets a knocked prop apart from one that can still be hit.
  EXPECT_EQ(cone->layer(), Layers::HitEndObject);
  EXPECT_TRUE(rb->useGravity);
  EXPECT_EQ(view->crashes.size(), 1u) << "the car counts the knock";
  Steps(5);
  // The car comes from z = -20 towards the cone at -10, so away from the car means towards +z.
  EXPECT_GT(rb->velocity().z, 1) << "pushed away from the car";
  Steps(90);
  ASSERT_TRUE(Scene::Find("Cone")) << "still there at 1.9 s";
  // A step is 0.02 s: 5 + 90 steps made 1.9 s, and these ten bring it to 2.1 s, so the removal
  // must fall around the two-second mark.
  Steps(10);
  EXPECT_FALSE(Scene::FindIncludingInactive("Cone"));
  EXPECT_EQ(view->crashes.size(), 1u) << "a knocked prop is no second crash";
}

TEST_F(PickupTest, APropWithoutABodyOnlyStopsItsAnimations) {
  // The Animator sits on the parent and the Animation beside the HitObject on the child, so the
  // hit has to stop animations on both nodes. There is no Rigidbody anywhere, which is the case
  // under test.
  const char* prop = R"({"name": "Sign", "components": [{"class": "Animator"}], "children": [
      {"name": "Panel", "layer": "HitObject", "components": [
        {"class": "BoxCollider", "fields": {"center": [0, 1, 0], "size": [1, 2, 0.3]}},
        {"class": "Animation", "fields": {"spin": [0, 45, 0]}}, {"class": "HitObject"}]}]})";
  Node* sign = InstantiateJson(*ParseJson(prop), Category("Object"), "test");
  sign->SetPosition(Vec3(0, 0, -12));
  controls.lever->SetCursor(0);
  controls.pedals->Press(1);
  for (int i = 0; i < 600 && view->crashes.empty(); ++i) Steps(1);
  ASSERT_EQ(view->crashes.size(), 1u);
  EXPECT_FALSE(sign->GetComponent<Animator>()->enabled());
  EXPECT_FALSE(sign->Find("Panel")->GetComponent<Animation>()->enabled());
  EXPECT_EQ(sign->Find("Panel")->layer(), Layers::HitObject);
  // 200 steps are 4 s, twice the time after which a knocked cone is gone.
  Steps(200);
  EXPECT_TRUE(Scene::Find("Sign"));
}

TEST_F(PickupTest, AnArrowGoesWhenAnyBodyEntersIt) {
  Place("Arrow", Vec3(8, 0, 8));
  Node* box = Node::Create("Box");
  box->SetPosition(Vec3(8, 3, 8));
  box->AddComponent<BoxCollider>()->size = Vec3(0.5f);
  box->AddComponent<Rigidbody>();
  // The car stays at z = -20 throughout, so only the falling box can have set the arrow off.
  for (int i = 0; i < 120 && Scene::Find("Arrow"); ++i) Steps(1);
  EXPECT_FALSE(Scene::FindIncludingInactive("Arrow"));
}

TEST_F(PickupTest, BillboardsShowOneOfSixPicturesOnTheirOwnMaterial) {
  // A fixed seed gives the same 120 draws on every run, so a picture can't be missed by chance.
  game::BillboardObject::Random().seed(11);
  std::set<std::pair<float, float>> seen;
  std::shared_ptr<Material> first;
  for (int i = 0; i < 120; ++i) {
    Node* b = Place("Billboard", Vec3(static_cast<float>(i) * 6, 0, 60));
    const auto& m = b->GetComponent<MeshRenderer>()->GetMaterial(0);
    ASSERT_TRUE(m);
    if (!first) first = m;
    else EXPECT_NE(m, first) << "not the shared material";
    seen.insert({m->offset.x, m->offset.y});
  }
  // The sheet has two columns and three rows: the x offset is 0 or 1/2, the y offset 0, 1/3 or
  // 2/3. The set compares floats exactly, so the literals must be the very values the billboard
  // uses.
  const std::set<std::pair<float, float>> all = {{0, 0},          {0.5f, 0},          {0, 0.33333334f},
                                                 {0.5f, 0.33333334f}, {0, 0.6666667f}, {0.5f, 0.6666667f}};
  EXPECT_EQ(seen, all) << "every picture of the sheet, and only those";
  EXPECT_EQ(Material::Load("Materials/Billboard")->offset, Vec2(0)) << "the shared material is untouched";
}

TEST_F(PickupTest, TheEffectSpawnerRepeatsOnlyWhileItsViewIsOnTop) {
  auto* ui = game::UIManager::Instance();
  ui->PushViewStack(view);
  Node* mission = Node::Create("Mission", Category("MissionObject"));
  game::ParticleGenerator* gen = ui->SetParticleGenerator(mission, "Particle_Point", view);
  ASSERT_TRUE(gen);
  Steps(1);
  ASSERT_EQ(gen->node()->childCount(), 1u);
  Node* effect = gen->node()->GetChild(0);
  EXPECT_EQ(effect->name(), "Particle_Point");
  Steps(30);
  EXPECT_EQ(gen->node()->childCount(), 1u) << "never stacks";
  // The same node after 30 steps shows that the first effect is still running, not that a new one
  // took its place.
  EXPECT_EQ(gen->node()->GetChild(0), effect);

  // A popup covers the view: the running effect plays out, no new one starts.
  Node* popup = Node::Create("LoadingPopup", Scene::Find("UIRoot"));
  ui->PushViewStack(popup->AddComponent<game::LoadingPopup>());
  // The loop ends as soon as the effect has removed itself, and gives up after 6 s.
  for (int i = 0; i < 300 && gen->node()->childCount() > 0; ++i) Steps(1);
  EXPECT_EQ(gen->node()->childCount(), 0u) << "the effect ended and removed itself";
  Steps(30);
  EXPECT_EQ(gen->node()->childCount(), 0u);
  ui->PopViewStack();
  Steps(1);
  EXPECT_EQ(gen->node()->childCount(), 1u) << "back on top, it spawns again";

  // Outside its screen area it waits.
  Node::DestroyImmediate(gen->node()->GetChild(0));
  gen->viewRect = Vec4(100, 100, 50, 50);
  Steps(5);
  EXPECT_EQ(gen->node()->childCount(), 0u);
  gen->viewRect = Vec4(-1000, -1000, 5000, 5000);
  Steps(1);
  EXPECT_EQ(gen->node()->childCount(), 1u);
  ui->RemoveViewStack("");
}

}  // namespace
