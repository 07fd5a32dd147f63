// The screen fitter (reference resolution to the screen's aspect, safe-area margins on notched
// screens), the draggable button and the three-slot text box, driven through the pointer events
// and the console's input commands as a player's fingers would.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/Console.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Template.h"
#include "engine/Time.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UISystem.h"
#include "game/support/SBTextAlign.h"
#include "game/ui/EventTriggerListener.h"
#include "game/ui/UISafearea.h"

using namespace engine;
using game::EventTriggerListener;
using game::SBTextAlign;
using game::UISafearea;

namespace {

bool LogHas(const std::string& needle) {
  for (const auto& l : Log::Drain())
    if (l.find(needle) != std::string::npos) return true;
  return false;
}

class UIScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::ResetForTests();
    EventSystem::Reset();
    UISafearea::ResetShared();
    Screen::SetSize(1280, 720);
    Log::Drain();
  }
  void TearDown() override {
    Engine::ResetForTests();
    EventSystem::Reset();
    UISafearea::ResetShared();
    Screen::SetSize(1280, 720);
  }
  static void Run(const std::string& commands) {
    Console::BeginCapture();
    Console::ExecuteScript(commands);
    Console::EndCapture();
  }
};

// ---- UISafearea

Json StretchRect(const std::string& name) {
  return Json{{"name", name},
              {"components",
               Json::array({Json{{"class", "RectTransform"},
                                 {"fields", Json{{"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"sizeDelta", {0, 0}}}}}})}};
}

// A UI root as a template gives it: canvas, fitter, a content panel and two backgrounds (one of
// which names a node that does not exist).
Node* MakeSafeRoot(Vec2 reference) {
  Json root{{"name", "UIRoot"},
            {"layer", "UI"},
            {"components", Json::array({Json{{"class", "Canvas"}, {"fields", Json{{"referenceResolution", {reference.x, reference.y}}}}},
                                        Json{{"class", "UISafearea"},
                                             {"fields", Json{{"_panel", "pnlContent"}, {"_bg", {"imgBg", "imgMissing"}}}}}})},
            {"children", Json::array({StretchRect("pnlContent"), StretchRect("imgBg")})}};
  return InstantiateJson(root, nullptr, "test");
}

struct FitCase {
  const char* what;
  Vec2 reference;
  int screenW, screenH;
  std::string scale;
  Vec2 scaled;  // expected reference resolution
  Vec2 shift;   // expected margin per side, reference units
};

TEST_F(UIScreenTest, SafeAreaFitsTheReferenceToTheScreenAndInsetsThePanel) {
  const FitCase cases[] = {
      {"tall phone, portrait reference", {1080, 1920}, 1080, 2400, "1.0|1.0", {1080, 2400}, {0, 0}},
      {"4:3 tablet, portrait reference", {1080, 1920}, 1440, 1920, "1.0|1.0", {1440, 1920}, {0, 0}},
      {"20:9 phone, game reference", {1280, 720}, 2400, 1080, "1.0|1.0", {1600, 720}, {0, 0}},
      {"same aspect", {1280, 720}, 1920, 1080, "1.0|1.0", {1280, 720}, {0, 0}},
      // A notch on the short sides: 90 % of the width is safe.
      {"20:9 phone with notch", {1280, 720}, 2400, 1080, "0.9|1.0", {1280 * 1.25f / 0.9f, 720}, {1280 * 1.25f / 0.9f * 0.05f, 0}},
      // Rounded corners on a taller screen: 90 % of the height is safe.
      {"4:3 screen, safe height", {1280, 720}, 1280, 960, "1.0|0.9", {1280, 720 * (0.75f / 0.5625f) / 0.9f}, {0, 720 * (0.75f / 0.5625f) / 0.9f * 0.05f}},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.what);
    Engine::ResetForTests();
    UISafearea::ResetShared();
    Screen::SetSize(c.screenW, c.screenH);
    UISafearea::SetScreenScale(UISafearea::ParseScreenScale(c.scale));
    Node* root = MakeSafeRoot(c.reference);
    ASSERT_NE(root, nullptr);
    auto* canvas = root->GetComponent<Canvas>();

    EXPECT_NEAR(canvas->referenceResolution.x, c.scaled.x, 0.05f);
    EXPECT_NEAR(canvas->referenceResolution.y, c.scaled.y, 0.05f);
    EXPECT_EQ(UISafearea::defaultReferenceResolution(), c.reference);
    EXPECT_NEAR(UISafearea::shiftValue().x, c.shift.x, 0.01f);
    EXPECT_NEAR(UISafearea::shiftValue().y, c.shift.y, 0.01f);

    auto* panel = root->Find("pnlContent")->GetComponent<RectTransform>();
    auto* bg = root->Find("imgBg")->GetComponent<RectTransform>();
    EXPECT_NEAR(panel->offsetMin().x, c.shift.x, 0.01f);
    EXPECT_NEAR(panel->offsetMax().x, -c.shift.x, 0.01f);
    EXPECT_NEAR(panel->offsetMin().y, c.shift.y, 0.01f);
    EXPECT_NEAR(bg->offsetMin().x, -c.shift.x, 0.01f);
    EXPECT_NEAR(bg->offsetMax().y, c.shift.y, 0.01f);
    EXPECT_TRUE(LogHas("no background rectangle at imgMissing"));

    // What the player sees: the whole reference fits the screen, the panel covers exactly the
    // safe fraction of it, centred, and the backgrounds reach past every edge.
    UI::UpdateLayout();
    const float px = canvas->scaleFactor();
    const Vec2 canvasSize = canvas->size();
    EXPECT_GE(canvasSize.x + 0.05f, c.reference.x);
    EXPECT_GE(canvasSize.y + 0.05f, c.reference.y);
    const Vec2 scale = UISafearea::screenScale();
    const Rect p = panel->WorldRect();
    EXPECT_NEAR(p.width * px, scale.x * c.screenW, 0.5f);
    EXPECT_NEAR(p.height * px, scale.y * c.screenH, 0.5f);
    EXPECT_NEAR(p.center().x * px, c.screenW / 2.0f, 0.5f);
    EXPECT_NEAR(p.center().y * px, c.screenH / 2.0f, 0.5f);
    const Rect b = bg->WorldRect();
    EXPECT_LE(b.x * px, 0.5f);
    EXPECT_GE((b.x + b.width) * px, c.screenW - 0.5f);
  }
}

TEST_F(UIScreenTest, SafeAreaValuesAreWorkedOutOnceForEveryRoot) {
  Screen::SetSize(1080, 2400);
  Node* first = MakeSafeRoot(Vec2(1080, 1920));
  EXPECT_EQ(first->GetComponent<Canvas>()->referenceResolution, Vec2(1080, 2400));
  // The screen turns; a second root keeps the values of the first (they hold for the app's life).
  Screen::SetSize(1440, 1920);
  Node* second = MakeSafeRoot(Vec2(1080, 1920));
  EXPECT_EQ(second->GetComponent<Canvas>()->referenceResolution, Vec2(1080, 2400));
  EXPECT_EQ(UISafearea::scaledResolution(), Vec2(1080, 2400));
  EXPECT_EQ(UISafearea::defaultReferenceResolution(), Vec2(1080, 1920));
}

TEST_F(UIScreenTest, SafeAreaWithoutACanvasDoesNothing) {
  Json j{{"name", "Loose"},
         {"components", Json::array({Json{{"class", "UISafearea"}, {"fields", Json{{"_panel", "pnl"}}}}})},
         {"children", Json::array({StretchRect("pnl")})}};
  Node* n = InstantiateJson(j, nullptr, "test");
  ASSERT_NE(n, nullptr);
  EXPECT_TRUE(LogHas("no canvas, nothing fitted"));
  EXPECT_EQ(UISafearea::scaledResolution(), Vec2(0));
  EXPECT_EQ(UISafearea::shiftValue(), Vec2(-1, -1));
  EXPECT_EQ(n->Find("pnl")->GetComponent<RectTransform>()->offsetMin(), Vec2(0));
}

TEST_F(UIScreenTest, ScreenScaleTextReadsEachAxisAndFallsBackToTheWholeScreen) {
  const std::pair<const char*, Vec2> cases[] = {
      {"1.0|1.0", {1, 1}}, {"0.9|0.95", {0.9f, 0.95f}}, {"0.9", {0.9f, 1}}, {"|0.8", {1, 0.8f}},
      {"0|0", {1, 1}},     {"", {1, 1}},               {"abc|x", {1, 1}},  {"-0.5|2", {1, 1}},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(UISafearea::ParseScreenScale(text), expected);
  }
  EXPECT_EQ(UISafearea::getScreenScaleVector(), Vec2(1, 1));
  EXPECT_EQ(UISafearea::screenScale(), Vec2(1, 1));
}

// ---- EventTriggerListener

struct DragFixture {
  Node* root = nullptr;
  Node* button = nullptr;
  int clicks = 0;
};

// A 1920 x 1080 layout (the headless screen is 1280 x 720 pixels, so the console's input units
// are two thirds of a canvas unit) with a 160 x 80 draggable button in the middle.
DragFixture MakeDraggable(DragFixture& f) {
  f.root = Node::Create("UIRoot");
  f.root->AddComponent<Canvas>()->referenceResolution = Vec2(1920, 1080);
  f.button = Node::Create("btnDrag", f.root);
  auto* rt = f.button->AddComponent<RectTransform>();
  rt->SetSizeDelta(Vec2(160, 80));
  f.button->AddComponent<Image>();
  f.button->AddComponent<Button>()->onClick.AddListener([&f] { ++f.clicks; });
  f.button->AddComponent<EventTriggerListener>();
  UI::UpdateLayout();
  return f;
}

Vec2 CanvasToInput(Vec2 canvas) { return canvas * (720.0f / 1080.0f); }

TEST_F(UIScreenTest, DraggedButtonFollowsTheFingerWithoutClickingAndStaysOnScreen) {
  struct DropCase {
    Vec2 dropInput;  // where the finger lets go, input units
    Vec2 expected;   // where the button ends, canvas units
  };
  const DropCase cases[] = {
      {{1250, 700}, {1080, 1040}},  // clamped to X = 1840, which is past 1800
      {{1210, 300}, {1080, 450}},   // X = 1815: past 1800
      {{1150, 300}, {1725, 450}},   // X = 1725: stays
      {{5, 5}, {80, 40}},           // kept inside the bottom-left corner
  };
  for (const DropCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "drop at " << c.dropInput.x << "," << c.dropInput.y);
    Engine::ResetForTests();
    EventSystem::Reset();
    DragFixture f;
    MakeDraggable(f);
    ASSERT_EQ(Vec2(f.button->position()), Vec2(960, 540));
    Log::Drain();

    const Vec2 mid = c.dropInput * 0.5f + Vec2(320, 180);
    Run("press 640 360; frames 1; drag " + std::to_string(mid.x) + " " + std::to_string(mid.y) + "; frames 1");
    // Following the finger: the button's world position is the finger in canvas units.
    EXPECT_NEAR(f.button->position().x, mid.x * 1.5f, 0.01f);
    EXPECT_NEAR(f.button->position().y, mid.y * 1.5f, 0.01f);
    EXPECT_FALSE(f.button->GetComponent<Button>()->enabled());
    Run("drag " + std::to_string(c.dropInput.x) + " " + std::to_string(c.dropInput.y) + "; frames 1; release; frames 1");

    EXPECT_NEAR(f.button->position().x, c.expected.x, 0.01f);
    EXPECT_NEAR(f.button->position().y, c.expected.y, 0.01f);
    EXPECT_EQ(f.clicks, 0) << "letting go of a drag is not a click";
    EXPECT_TRUE(f.button->GetComponent<Button>()->enabled());
    char line[64];
    std::snprintf(line, sizeof line, "pos(%.1f, %.1f, 0.0)", c.expected.x, c.expected.y);
    EXPECT_TRUE(LogHas(line)) << line;

    // Where it landed it is still an ordinary button.
    const Vec2 at = CanvasToInput(c.expected);
    Run("click " + std::to_string(at.x) + " " + std::to_string(at.y) + "; frames 3");
    EXPECT_EQ(f.clicks, 1);
  }
}

TEST_F(UIScreenTest, DragCutShortByClosingTheViewLeavesAWorkingButton) {
  DragFixture f;
  MakeDraggable(f);
  Run("press 640 360; frames 1; drag 700 360; frames 1");
  ASSERT_FALSE(f.button->GetComponent<Button>()->enabled());
  f.button->SetActive(false);
  Run("release; frames 1");
  f.button->SetActive(true);
  EXPECT_TRUE(f.button->GetComponent<Button>()->enabled());
  const Vec2 at = CanvasToInput(Vec2(f.button->position()));
  Run("click " + std::to_string(at.x) + " " + std::to_string(at.y) + "; frames 3");
  EXPECT_EQ(f.clicks, 1);
}

// ---- SBTextAlign

std::string LongText(int k) {
  std::string s = "Entry " + std::to_string(k) + ":";
  for (int i = 0; i < 30; ++i) s += " parking";
  return s;
}

constexpr float kWindowHeight = 100;

struct TextBox {
  Node* root = nullptr;
  Node* window = nullptr;
  Node* content = nullptr;
  SBTextAlign* box = nullptr;
  std::vector<std::string> texts;
};

// A 400 x 100 window at the canvas centre with the scrolled content anchored to its top, three
// wrapped label slots in it, and `count` texts, each taller than the window (so the list can be
// walked through by gliding: a slot must leave the view by 50 units before the slots move on).
void MakeTextBox(TextBox& t, int count, bool spring = true) {
  t.root = Node::Create("UIRoot");
  t.root->AddComponent<Canvas>();
  t.window = Node::Create("objView", t.root);
  t.window->AddComponent<RectTransform>()->SetSizeDelta(Vec2(400, kWindowHeight));
  t.content = Node::Create("objContent", t.window);
  t.content->SetActive(false);  // the settings go in before it is enabled, as a template's do
  auto* crt = t.content->AddComponent<RectTransform>();
  crt->SetAnchors(Vec2(0, 1), Vec2(1, 1));
  crt->SetPivot(Vec2(0.5f, 1));
  crt->SetSizeDelta(Vec2(0, 0));
  crt->SetAnchoredPosition(Vec2(0));
  for (int i = 0; i < 3; ++i) {
    Node* l = Node::Create("txt" + std::to_string(i), t.content);
    auto* rt = l->AddComponent<RectTransform>();
    rt->SetAnchors(Vec2(0, 1), Vec2(1, 1));
    rt->SetPivot(Vec2(0.5f, 1));
    auto* label = l->AddComponent<Label>();
    label->fontSize = 24;
  }
  for (int k = 0; k < count; ++k) t.texts.push_back(LongText(k));
  t.box = t.content->AddComponent<SBTextAlign>();
  t.box->_texts = t.texts;
  t.box->_txtLabels = {"txt0", "txt1", "txt2"};
  t.box->_viewPort = "..";
  t.box->_isSpring = spring;
  t.content->SetActive(true);
  Engine::RunFrames(8);  // past the first 0.1 s
}

float ContentY(const TextBox& t) { return t.content->GetComponent<RectTransform>()->anchoredPosition().y; }

TEST_F(UIScreenTest, TextBoxFillsItsThreeSlotsFromTheTop) {
  TextBox t;
  MakeTextBox(t, 5);
  float y = 0;
  for (int i = 0; i < 3; ++i) {
    Label* l = t.box->slot(i);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->text, t.texts[static_cast<size_t>(i)]);
    auto* rt = l->rectTransform();
    EXPECT_EQ(rt->anchoredPosition(), Vec2(0, y));
    EXPECT_EQ(rt->sizeDelta().x, 0);
    EXPECT_EQ(rt->size().x, 400);
    EXPECT_NEAR(rt->size().y, l->preferredHeight(), 1e-3f);
    EXPECT_GT(rt->size().y, 40) << "the texts wrap onto several lines";
    y -= rt->size().y;
  }
  EXPECT_NEAR(t.content->GetComponent<RectTransform>()->size().y, -y, 1e-3f);
  EXPECT_EQ(t.box->maxIndex(), 2);
  EXPECT_EQ(ContentY(t), 0);
}

TEST_F(UIScreenTest, TextBoxPulledBelowItsTopSpringsBackSlowingTwoPercentAFrame) {
  TextBox t;
  MakeTextBox(t, 5);
  // The drag starts on a label: the label takes no drag itself, so it reaches the scrolled content.
  ASSERT_EQ(EventSystem::Raycast(Vec2(640, 400)), t.box->slot(0));
  Run("press 640 400; frames 1; drag 640 360; frames 1; drag 640 320; frames 1; drag 640 280; frames 1");
  EXPECT_TRUE(t.box->isDrag());
  EXPECT_NEAR(ContentY(t), -120, 1e-3f);
  EXPECT_FALSE(t.box->isSpringBackZero()) << "no spring-back while the finger holds it";
  Run("release; frames 1");
  // The release frame glides on by the last movement, then the spring takes over.
  EXPECT_NEAR(ContentY(t), -160, 1e-3f);
  EXPECT_TRUE(t.box->isSpringBackZero());
  float expectedStep = 50;
  std::vector<float> ys;
  for (int frame = 0; frame < 10 && ContentY(t) < 0; ++frame) {
    const float before = ContentY(t);
    Engine::Frame();
    const float after = ContentY(t);
    ys.push_back(after);
    if (after < 0) {
      EXPECT_NEAR(after - before, expectedStep, 1e-3f) << "frame " << frame;
    }
    expectedStep *= 0.98f;
  }
  ASSERT_EQ(ys.size(), 4u) << "-160 + 50 + 49 + 48.02 stays below 0, the fourth step passes it";
  EXPECT_EQ(ys.back(), 0) << "the spring-back ends exactly at the top";
  EXPECT_FALSE(t.box->isSpringBackZero());
  Engine::RunFrames(5);
  EXPECT_EQ(ContentY(t), 0);
  EXPECT_EQ(t.box->deltaValue(), 0);
}

TEST_F(UIScreenTest, TextBoxWithoutSpringStopsAtItsTop) {
  TextBox t;
  MakeTextBox(t, 4, false);
  Run("press 640 400; frames 1; drag 640 340; frames 1; drag 640 300; frames 1; release; frames 1");
  EXPECT_EQ(ContentY(t), 0);
  EXPECT_FALSE(t.box->isSpringBackZero());
}

TEST_F(UIScreenTest, TextBoxFlickedUpWalksThroughTheListAndSpringsBackAtTheEnd) {
  TextBox t;
  MakeTextBox(t, 6);
  const float h = t.box->slot(0)->rectTransform()->size().y;
  // A fast flick upwards: 60 units a frame, then let go.
  Run("press 640 400; frames 1; drag 640 460; frames 1; drag 640 520; frames 1; drag 640 580; frames 1; release");
  int maxIndexSeen = 0;
  bool springSeen = false;
  for (int frame = 0; frame < 600; ++frame) {
    Engine::Frame();
    maxIndexSeen = std::max(maxIndexSeen, t.box->realIndex());
    springSeen = springSeen || t.box->isSpringBackMax();
    // The slots always show three texts in a row, starting at the window's index.
    const int first = t.box->applyIndex();
    for (int i = 0; i < 3; ++i) ASSERT_EQ(t.box->slot(i)->text, t.texts[static_cast<size_t>(first + i)]);
  }
  EXPECT_EQ(maxIndexSeen, 3);
  EXPECT_EQ(t.box->realIndex(), 3);
  EXPECT_TRUE(springSeen);
  EXPECT_FALSE(t.box->isSpringBackMax());
  // At rest with the last text's bottom on the window's bottom.
  const float C = t.content->GetComponent<RectTransform>()->size().y;
  ASSERT_GT(h, kWindowHeight + SBTextAlign::SCROLL_SHIFT_OFFSET) << "texts too short for this case";
  EXPECT_NEAR(ContentY(t), C - kWindowHeight, 1e-3f);
  UI::UpdateLayout();
  EXPECT_NEAR(t.box->slot(2)->rectTransform()->WorldRect().y, t.window->GetComponent<RectTransform>()->WorldRect().y, 0.01f);
}

TEST_F(UIScreenTest, TextBoxWithTooFewTextsLogsAndShowsWhatItHas) {
  TextBox t;
  MakeTextBox(t, 2);
  EXPECT_TRUE(LogHas("needs 3 texts, has 2"));
  EXPECT_EQ(t.box->maxIndex(), 0);
  EXPECT_EQ(t.box->slot(0)->text, t.texts[0]);
  EXPECT_EQ(t.box->slot(2)->text, "");
  Run("press 640 400; frames 1; drag 640 300; frames 1; drag 640 200; frames 1; release; frames 200");
  EXPECT_EQ(ContentY(t), 0);
}

}  // namespace
