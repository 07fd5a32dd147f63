// The frame-rate overlay: smoothing, the worst rate and its 15-second reset, and the console's
// `fps on|off` driving this overlay (and not the renderer's own) into the drawn frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Console.h"
#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/Time.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"
#include "game/support/FPSDisplayScript.h"

using namespace engine;
using game::FPSDisplayScript;

namespace {

class FpsOverlayTest : public ::testing::Test {
 protected:
  void SetUp() override { Engine::ResetForTests(); }
  void TearDown() override {
    Console::BeginCapture();
    Console::Execute("fps off");
    Console::EndCapture();
    Time::timeScale = 1;
    Screen::SetSize(1280, 720);
    Engine::ResetForTests();
  }
  static std::vector<std::string> Run(const std::string& line) {
    Console::BeginCapture();
    Console::Execute(line);
    return Console::EndCapture();
  }
};

TEST_F(FpsOverlayTest, SmoothsTheFrameTimeAndKeepsTheWorstRateForFifteenSeconds) {
  ASSERT_EQ(Run("fps on"), std::vector<std::string>{"fps on"});
  ASSERT_TRUE(FPSDisplayScript::HasInstance());
  FPSDisplayScript* f = FPSDisplayScript::Instance();
  EXPECT_EQ(f->node()->parent()->name(), "_Managers");
  EXPECT_EQ(f->rect, Vec4(0, 0, 1280, 28)) << "a strip 4 % of the screen high along the top";
  EXPECT_EQ(f->style.fontSize, 28);
  EXPECT_EQ(f->style.textColor, Vec4(0, 1, 1, 1));
  EXPECT_EQ(f->style.alignment, TextAnchor::UpperLeft);

  // Before any frame there is nothing to measure.
  f->UpdateText();
  EXPECT_EQ(f->worstFps, 100);

  // One 1/60 s frame moves the smoothed time a tenth of the way from 0.
  Engine::Frame();
  EXPECT_NEAR(f->deltaTime, 0.1f / 60, 1e-7f);
  f->UpdateText();
  EXPECT_EQ(f->text, "1.7ms (600.0) //worst : 100.0 QLevel : " + std::to_string(RenderSettings::qualityLevel));

  Time::timeScale = 0;  // the game clock does not matter: frames still take real time
  Engine::RunFrames(299);
  Time::timeScale = 1;
  f->UpdateText();
  EXPECT_EQ(f->text, "16.7ms (60.0) //worst : 60.0 QLevel : " + std::to_string(RenderSettings::qualityLevel));

  // One slow frame of 0.1 s: a tenth of the difference, 25 ms, 40 frames a second.
  Engine::Frame(0.1f);
  f->UpdateText();
  EXPECT_NEAR(f->fps, 40.0f, 0.05f);
  EXPECT_NEAR(f->worstFps, 40.0f, 0.05f);

  // About 13.4 s since the overlay came: the worst rate is still remembered...
  Engine::RunFrames(500);
  f->UpdateText();
  EXPECT_NEAR(f->fps, 60.0f, 0.05f);
  EXPECT_NEAR(f->worstFps, 40.0f, 0.05f);
  // ...and after 15 s it starts again from 100, so the current rate is the worst one.
  Engine::RunFrames(120);
  f->UpdateText();
  EXPECT_NEAR(f->worstFps, f->fps, 1e-4f);
  EXPECT_NEAR(f->worstFps, 60.0f, 0.05f);
}

TEST_F(FpsOverlayTest, ConsoleTogglesTheOverlayInTheDrawnFrame) {
  EXPECT_EQ(Run("fps"), std::vector<std::string>{"usage: fps on|off"});
  EXPECT_EQ(Run("fps sometimes"), std::vector<std::string>{"usage: fps on|off"});
  EXPECT_EQ(Run("fps off"), std::vector<std::string>{"fps off"}) << "off when already off is fine";
  EXPECT_FALSE(FPSDisplayScript::HasInstance());

  Screen::SetSize(640, 360);
  Node* cam = Node::Create("MainCamera");
  cam->AddComponent<Camera>()->backgroundColor = Vec4(0.1f, 0.1f, 0.1f, 1);
  auto cyanInTopStrip = [] {
    auto shot = Renderer::Capture();
    if (!shot) return -1;
    int n = 0;
    for (int y = 0; y < 14; ++y)
      for (int x = 0; x < 640; ++x)
        if (shot->PixelAt(x, y) == glm::u8vec4(0, 255, 255, 255)) ++n;
    return n;
  };
  const int before = cyanInTopStrip();
  if (before < 0) GTEST_SKIP() << "no GL context here";
  EXPECT_EQ(before, 0);

  EXPECT_EQ(Run("fps on"), std::vector<std::string>{"fps on"});
  EXPECT_FALSE(Renderer::fpsOverlay()) << "one overlay: the renderer's own stays off";
  const int on = cyanInTopStrip();
  EXPECT_GT(on, 30);
  // The text was worked out for the frame drawn.
  FPSDisplayScript* f = FPSDisplayScript::Instance();
  EXPECT_NE(f->text.find("//worst : "), std::string::npos);
  EXPECT_NE(f->text.find(" QLevel : "), std::string::npos);
  EXPECT_EQ(Run("fps on"), std::vector<std::string>{"fps on"});
  EXPECT_EQ(FPSDisplayScript::Instance(), f) << "a second on keeps the one overlay";

  EXPECT_EQ(Run("fps off"), std::vector<std::string>{"fps off"});
  EXPECT_EQ(cyanInTopStrip(), 0) << "gone from the very next frame";
  Engine::Frame();
  EXPECT_FALSE(FPSDisplayScript::HasInstance());
}

}  // namespace
