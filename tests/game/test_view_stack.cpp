// The view stack: opening, closing, reuse of kept views, the top-view test, the back key and the
// resource cache.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "game/ui/ResourceManager.h"
#include "game/ui/UIManager.h"

using namespace game;
namespace fs = std::filesystem;

namespace {
// A view that only counts the calls it receives. The tests never construct it: UIManager builds it
// from the JSON template written in SetUp, whose "class" entry names this type.
class TestViewA : public ViewBase {
  CURBSIDE_COMPONENT(TestViewA)
 public:
  // This has to match the template's file name without its extension, and it is the same string
  // that Hide and IsTopView are given.
  static const char* GetViewName() { return "TestViewA"; }
  int initializeCount = 0, backCount = 0;
  // No test passes -1, so any other value shows that Initialize received the option.
  std::int32_t lastNumber = -1;
  void Initialize(const Options& o) override {
    ++initializeCount;
    o.TryGet("stageNumber", lastNumber);
  }
  void BackKeyAction() override {
    // The count goes up only while the view accepts input, which is what the locked case of the
    // back key test relies on.
    if (CanHandleInput()) ++backCount;
  }
};
// Inherits the counters but needs its own component declaration and view name; otherwise both
// views would lead to the same template.
class TestViewB : public TestViewA {
  CURBSIDE_COMPONENT(TestViewB)
 public:
  static const char* GetViewName() { return "TestViewB"; }
};
CURBSIDE_REGISTER_COMPONENT(TestViewA);
CURBSIDE_REGISTER_COMPONENT(TestViewB);

class ViewStackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Engine::ResetForTests();
    // The process id keeps test processes that run at the same time from sharing, or deleting,
    // each other's folder.
    overlay_ = fs::temp_directory_path() / ("curbside-views-" + std::to_string(::getpid()));
    fs::create_directories(overlay_ / "UI/Popup");
    // A is placed under UI/Popup and B directly under UI, so Show has to find templates in both
    // folders. Each temporary stream closes at the end of its statement, so the files are complete
    // before the overlay is set.
    std::ofstream(overlay_ / "UI/Popup/TestViewA.json") << R"({"name":"A","position":[5,6,0],"components":[{"class":"TestViewA"}]})";
    std::ofstream(overlay_ / "UI/TestViewB.json") << R"({"name":"B","components":[{"class":"TestViewB"}]})";
    for (int i = 0; i < 40; ++i) std::ofstream(overlay_ / ("UI/r" + std::to_string(i) + ".txt")) << i;
    engine::Resources::SetOverlay(overlay_);
    // Opened views are attached to this node, so it has to exist before the first Show.
    engine::Node::Create("UIRoot");
    ui = UIManager::Instance();
  }
  void TearDown() override {
    // The overlay is taken away before its folder is deleted, so that Resources does not keep
    // pointing at a missing directory.
    engine::Resources::SetOverlay("");
    fs::remove_all(overlay_);
  }
  fs::path overlay_;
  UIManager* ui = nullptr;
};
}  // namespace

TEST_F(ViewStackTest, ManagersLiveUnderManagersNodeAndSurviveSceneSwitch) {
  EXPECT_EQ(ui->node()->name(), "UIManager");
  EXPECT_EQ(ui->node()->parent()->name(), "_Managers");
  engine::Scene::Unload();
  // The same pointer comes back: unloading the scene neither destroys the manager nor leads to a
  // second one.
  EXPECT_EQ(UIManager::Instance(), ui);
}

TEST_F(ViewStackTest, ClosingAViewBelowTheTopLeavesTheTopAlone) {
  auto* a = ui->Show<TestViewA>();
  auto* b = ui->Show<TestViewB>();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->node()->localPosition(), engine::Vec3(5, 6, 0)) << "the view keeps its template layout";
  EXPECT_EQ(a->node()->parent()->name(), "UIRoot");
  // Passing false keeps the view for reuse: it leaves the stack and is switched off, but its node
  // remains, as the activeSelf check needs.
  ui->Hide("TestViewA", false);
  EXPECT_TRUE(ui->IsTopView("TestViewB"));
  EXPECT_EQ(ui->stackSize(), 1u);
  EXPECT_FALSE(a->node()->activeSelf());
  EXPECT_TRUE(b->node()->activeSelf());
}

TEST_F(ViewStackTest, KeptViewsComeBackReinitialisedAndShowingTheTopAgainIsRefused) {
  Options o;
  o.Set("stageNumber", std::int32_t{3});
  auto* a = ui->Show<TestViewA>(o);
  EXPECT_EQ(ui->Show<TestViewA>(), nullptr) << "already on top";
  ui->Hide("TestViewA", false);
  o.Set("stageNumber", std::int32_t{9});
  auto* again = ui->Show<TestViewA>(o);
  EXPECT_EQ(again, a);
  // Two, not three: the first Show and the reuse after Hide each initialise the view, but the
  // refused Show in between does not.
  EXPECT_EQ(a->initializeCount, 2);
  EXPECT_EQ(a->lastNumber, 9);
  // Open but not on top and not kept: a second instance.
  ui->Show<TestViewB>();
  ui->Hide("TestViewA", true);
  auto* fresh = ui->Show<TestViewA>();
  EXPECT_NE(fresh, nullptr);
  EXPECT_TRUE(ui->IsTopView("TestViewA"));
  EXPECT_EQ(ui->node()->parent()->name(), "_Managers");
}

TEST_F(ViewStackTest, BackKeyReachesOnlyTheTopView) {
  auto* a = ui->Show<TestViewA>();
  auto* b = ui->Show<TestViewB>();
  engine::Engine::Frame();
  engine::Input::SetKey("escape", true);
  engine::Engine::Frame();
  // The key is released for a frame so that the later press, with the view locked, counts as a new
  // one.
  engine::Input::SetKey("escape", false);
  engine::Engine::Frame();
  EXPECT_EQ(b->backCount, 1);
  EXPECT_EQ(a->backCount, 0);
  b->SetLockButton(true);
  engine::Input::SetKey("escape", true);
  engine::Engine::Frame();
  EXPECT_EQ(b->backCount, 1) << "a locked view ignores the back key";
}

TEST_F(ViewStackTest, MissingTemplateAndCleanse) {
  EXPECT_EQ(ui->Show("NoSuchView"), nullptr);
  bool logged = false;
  for (auto& l : engine::Log::All()) logged |= l == "UIManager Show() : prefab cannot be found NoSuchView";
  EXPECT_TRUE(logged);
  // This leaves one view kept and one open, so Cleanse has to deal with both.
  ui->Show<TestViewA>();
  ui->Hide("TestViewA", false);
  ui->Show<TestViewB>();
  ui->Cleanse();
  engine::Engine::Frame();
  EXPECT_EQ(ui->stackSize(), 0u);
  EXPECT_EQ(engine::Scene::Find("UIRoot")->Find("TestViewA"), nullptr) << "kept views are destroyed";
}

TEST_F(ViewStackTest, ResourceCacheEmptiesPastThirtyEntries) {
  auto* rm = ResourceManager::Instance();
  // The size is checked before an entry is added: the 31st load finds 30 entries, which is still
  // allowed, so the cache reaches 31. The next load finds more than 30 and clears it first.
  for (int i = 0; i < 31; ++i) ASSERT_TRUE(rm->Load("UI/r" + std::to_string(i), true));
  EXPECT_EQ(rm->cachedCount(), 31u);
  rm->Load("UI/r31", true);
  EXPECT_EQ(rm->cachedCount(), 1u) << "the 32nd distinct load empties the cache, then adds itself";
  EXPECT_TRUE(rm->IsCached("UI/r31"));
  // With false the resource is loaded without being put into the cache.
  rm->Load("UI/r32", false);
  EXPECT_FALSE(rm->IsCached("UI/r32"));
}
