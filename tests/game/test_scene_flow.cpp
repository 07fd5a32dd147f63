// The scene flow: the intro scene going on to the first stage behind the loading popup, the
// switch's real-time delay, the stopped clock, the tyres turning on real time, and the switches
// that cannot happen (no scene template, a game scene without its builder).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/render/Renderer.h"
#include "game/play/GameView.h"
#include "game/ui/IntroScene.h"
#include "game/ui/LoadingPopup.h"
#include "game/ui/MainScene.h"
#include "game/ui/SceneLoader.h"
#include "game/ui/UIManager.h"

using namespace game;
namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;

class SceneFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Engine::ResetForTests();
    engine::Log::Drain();
  }
  void TearDown() override {
    if (!overlay_.empty()) {
      engine::Resources::SetOverlay("");
      fs::remove_all(overlay_);
      engine::Resources::Reset();
    }
    engine::Engine::ResetForTests();
  }
  void Overlay(const std::string& rel, const std::string& text) {
    if (overlay_.empty()) {
      overlay_ = fs::temp_directory_path() / ("curbside-sceneflow-" + std::to_string(::getpid()));
      fs::remove_all(overlay_);
      engine::Resources::SetOverlay(overlay_);
    }
    fs::create_directories((overlay_ / rel).parent_path());
    std::ofstream(overlay_ / rel) << text;
    engine::Resources::Reset();
  }
  static Names Stack() { return UIManager::Instance()->StackNames(); }
  static bool Logged(const std::string& part, const std::vector<std::string>& lines) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
  // Frames until `done` holds (at most `limit`); the number run.
  static int RunUntil(const std::function<bool()>& done, int limit) {
    int n = 0;
    while (!done() && n < limit) {
      engine::Engine::RunFrames(1);
      ++n;
    }
    return n;
  }

  fs::path overlay_;
};

TEST_F(SceneFlowTest, TheIntroGoesOnToTheLobbyBehindTheLoadingPopup) {
  ASSERT_TRUE(StartIntro());
  EXPECT_EQ(engine::Scene::currentPath(), "Scene/Intro");
  EXPECT_TRUE(Stack().empty());
  // The intro picture stays for its 1.5 s of real time, even with the clock stopped.
  engine::Time::timeScale = 0;
  engine::Engine::RunFrames(89);
  EXPECT_EQ(engine::Scene::currentPath(), "Scene/Intro");
  EXPECT_TRUE(Stack().empty());
  engine::Time::timeScale = 1;
  engine::Engine::RunFrames(1);
  // The switch has begun: the cover is up over the intro and the game clock stands still.
  EXPECT_EQ(engine::Scene::currentPath(), "Scene/Intro");
  EXPECT_EQ(Stack(), Names{"LoadingPopup"});
  EXPECT_EQ(engine::Time::timeScale, 0.0f);
  engine::Engine::RunFrames(1);
  // The lobby scene clears the stack and opens the lobby with the clock running.
  EXPECT_EQ(engine::Scene::currentPath(), "Scene/Main");
  EXPECT_EQ(Stack(), Names{"MainView"});
  EXPECT_EQ(engine::Time::timeScale, 1.0f);
  EXPECT_EQ(SceneLoader::Instance()->runningSwitches(), 0);
}

TEST_F(SceneFlowTest, ADueInterstitialHoldsTheSwitchForItsRealTimeDelay) {
  ASSERT_TRUE(StartIntro());
  engine::Node* intro = engine::Scene::FindIncludingInactive("UIRoot");
  ASSERT_NE(intro, nullptr);
  intro->GetComponent<IntroScene>()->_holdTime = 100;  // not in the way
  engine::Time::timeScale = 0;
  SceneLoader::Instance()->SceneLoad("Scene/Game", 2, GM_STAGE, true);
  // 0.4 s of real time is 24 frames of 1/60 s; the game clock is stopped the whole while.
  engine::Engine::RunFrames(23);
  EXPECT_TRUE(Stack().empty());
  EXPECT_EQ(engine::Scene::currentPath(), "Scene/Intro");
  engine::Engine::RunFrames(1);
  EXPECT_EQ(Stack(), Names{"LoadingPopup"});
  engine::Engine::RunFrames(1);
  EXPECT_EQ(engine::Scene::currentPath(), "Scene/Game");
  EXPECT_EQ(UIManager::Instance()->GetView<GameView>()->_stageNumber, 2);
}

TEST_F(SceneFlowTest, SwitchesThatCannotHappenSayWhyAndChangeNothing) {
  ASSERT_TRUE(StartIntro());
  engine::Scene::FindIncludingInactive("UIRoot")->GetComponent<IntroScene>()->_holdTime = 100;
  engine::Engine::RunFrames(1);
  SceneLoader::Instance();
  const size_t nodes = engine::Scene::nodeCount();
  engine::Log::Drain();

  SceneLoader::Instance()->SceneLoad("Scene/NoSuchScene", 4, GM_CHALLENGE, false);
  engine::Engine::RunFrames(3);
  auto lines = engine::Log::Drain();
  EXPECT_TRUE(Logged("SceneLoader SceneLoad(): scene cannot be found: Scene/NoSuchScene; staying in Scene/Intro", lines));
  EXPECT_EQ(engine::Scene::currentPath(), "Scene/Intro");
  EXPECT_TRUE(Stack().empty()) << "no cover left behind";
  EXPECT_EQ(engine::Time::timeScale, 1.0f) << "the clock is not left stopped";
  EXPECT_EQ(engine::Scene::nodeCount(), nodes);

  // A game scene whose UI root has no builder: loaded, and nothing more is tried.
  Overlay("Scene/Game.json", R"({"name":"Game","children":[{"name":"GameRoot"},{"name":"UIRoot","components":[{"class":"Canvas"}]}]})");
  SceneLoader::Instance()->SceneLoad("Scene/Game", 5, GM_STAGE, false);
  engine::Engine::RunFrames(3);
  lines = engine::Log::Drain();
  EXPECT_EQ(engine::Scene::currentPath(), "Scene/Game");
  EXPECT_TRUE(Logged("GameScene: the scene has no UIRoot with a GameScene script", lines));
  EXPECT_EQ(UIManager::Instance()->GetView<GameView>(), nullptr);
  EXPECT_EQ(engine::Time::timeScale, 1.0f);
}

TEST_F(SceneFlowTest, OtherScenesNeverStartTheStageBuilder) {
  // A lobby stand-in: switching to it ignores the stage number, the mode and the options.
  Overlay("Scene/Main.json", R"({"name":"Main","children":[{"name":"UIRoot","components":[{"class":"Canvas"}],
      "children":[{"name":"Lobby","components":[{"class":"MainScene"}],"children":[{"name":"a"},{"name":"b"},{"name":"c"}]}]}]})");
  // Any view class serves as the lobby view's stand-in here.
  Overlay("UI/View/MainView.json", R"({"name":"MainView","components":[{"class":"LoadingPopup"}]})");
  SceneLoader::Instance()->SceneLoad("Scene/Main", 9, GM_MULTI, false, Options{{"stageNumber", 9}});
  engine::Engine::RunFrames(2);
  EXPECT_EQ(engine::Scene::currentPath(), "Scene/Main");
  EXPECT_EQ(engine::Scene::Find("GameRoot"), nullptr);
  EXPECT_EQ(UIManager::Instance()->GetView<GameView>(), nullptr);
  // The lobby's start script cleared its own node and the stack, then opened the lobby view.
  engine::Node* lobby = engine::Scene::Find("Lobby");
  ASSERT_NE(lobby, nullptr);
  EXPECT_EQ(lobby->childCount(), 0u);
  EXPECT_EQ(Stack(), Names{"MainView"});
}

TEST_F(SceneFlowTest, TheTyresTurnOnRealTimeAndAKeptPopupDoesNotSpinFaster) {
  engine::Time::timeScale = 0;
  auto* popup = UIManager::Instance()->Show<LoadingPopup>();
  ASSERT_NE(popup, nullptr);
  ASSERT_TRUE(popup->imgTire1.get() && popup->imgTire2.get() && popup->imgBg.get());
  auto angle = [](engine::Node* n) {
    float z = std::fmod(n->localEulerAngles().z, 360.0f);
    return z < 0 ? z + 360 : z;
  };
  // -180 degrees a second, on and on: 0.5 s, then 1.5 s (past the end of the first turn).
  engine::Engine::RunFrames(30);
  EXPECT_NEAR(angle(popup->imgTire1.get()), 270, 0.5);
  EXPECT_NEAR(angle(popup->imgTire2.get()), 270, 0.5);
  engine::Engine::RunFrames(60);
  EXPECT_NEAR(angle(popup->imgTire1.get()), 90, 0.5);

  UIManager::Instance()->Hide(LoadingPopup::GetViewName(), false);
  ASSERT_EQ(UIManager::Instance()->Show<LoadingPopup>(), popup) << "the kept popup comes back";
  const float before = angle(popup->imgTire1.get());
  engine::Engine::RunFrames(15);
  float turned = before - angle(popup->imgTire1.get());
  if (turned < 0) turned += 360;
  EXPECT_NEAR(turned, 45, 0.5) << "one spin per tyre after reopening";
}

TEST_F(SceneFlowTest, AHiddenLoadingPopupLeavesTheStackAtOnceAndItsPictureOnceTheSceneIsReady) {
  auto* ui = UIManager::Instance();
  // Headless nothing is drawn: the popup goes at once and lifts the cover.
  auto* popup = ui->Show<LoadingPopup>();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(engine::Renderer::covered());
  ui->Hide(LoadingPopup::GetViewName(), false);
  EXPECT_FALSE(popup->node()->activeSelf());
  EXPECT_FALSE(engine::Renderer::covered());

  // With pixels to draw, its picture stays until the renderer has settled the scene behind it.
  ASSERT_TRUE(engine::Renderer::EnsureContext());
  ASSERT_EQ(ui->Show<LoadingPopup>(), popup);
  engine::Engine::Frame();
  engine::Renderer::RenderFrame(false);
  ui->Hide(LoadingPopup::GetViewName(), false);
  EXPECT_FALSE(ui->IsTopView(LoadingPopup::GetViewName())) << "off the view stack at once";
  EXPECT_TRUE(popup->node()->activeSelf()) << "the picture waits for the renderer";
  EXPECT_TRUE(popup->settling());
  // A popup the new scene opens meanwhile stays under the picture until it goes.
  ASSERT_NE(ui->Show("MessagePopup", Options()), nullptr);
  engine::Engine::Frame();
  EXPECT_EQ(popup->node()->GetSiblingIndex(), popup->node()->parent()->childCount() - 1);
  engine::Renderer::RenderFrame(false);  // the frame it was hidden in is drawn, as a window draws
  int frames = 0;
  for (; frames <= LoadingPopup::kMaxSettleFrames + 1 && popup->node()->activeSelf(); ++frames) {
    engine::Engine::Frame();
    engine::Renderer::RenderFrame(false);
  }
  EXPECT_FALSE(popup->node()->activeSelf());
  EXPECT_LT(frames, LoadingPopup::kMaxSettleFrames) << "an empty scene settles in a frame or two";
  EXPECT_FALSE(engine::Renderer::covered());

  // Hidden while nothing draws (a context kept for screenshots only), it goes with the next frame.
  ASSERT_EQ(ui->Show<LoadingPopup>(), popup);
  ui->Hide(LoadingPopup::GetViewName(), false);
  engine::Engine::Frame();
  EXPECT_FALSE(popup->node()->activeSelf());
  EXPECT_FALSE(engine::Renderer::covered());

  // Shown again while its picture lingers, it stays up and covers again.
  ASSERT_EQ(ui->Show<LoadingPopup>(), popup);
  ui->Hide(LoadingPopup::GetViewName(), false);
  ASSERT_TRUE(popup->settling());
  ASSERT_EQ(ui->Show<LoadingPopup>(), popup);
  EXPECT_FALSE(popup->settling());
  engine::Engine::RunFrames(LoadingPopup::kMaxSettleFrames + 2);
  EXPECT_TRUE(popup->node()->activeSelf());
  EXPECT_TRUE(engine::Renderer::covered());
  // Gone with its scene, it lifts the cover.
  engine::Node::DestroyImmediate(popup->node());
  EXPECT_FALSE(engine::Renderer::covered());
}

}  // namespace
