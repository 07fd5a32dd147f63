// The shared helpers: click pulse timing, picture files into UI images (each format, broken and
// empty files), name validation with Korean syllables, number and time formatting, loose
// conversions, scene-graph lookups and the small algorithms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <stb/stb_image_write.h>
#include <webp/encode.h>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Storage.h"
#include "engine/Time.h"
#include "engine/platform/Screen.h"
#include "engine/render/ParticleSystem.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "game/support/AudioManager.h"
#include "game/support/Utils.h"

using namespace engine;
using game::Utils;

namespace {

// Matches a fragment inside a single line, so the needle may leave out whatever comes before or
// after it in the message. A test that checks two things about the same output keeps the drained
// lines in a variable, as the lookup test does.
bool LogHas(const std::vector<std::string>& lines, const std::string& needle) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(needle) != std::string::npos; });
}

// ---- click feedback

class UtilsSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::ResetForTests();
    // Drained after the reset, so a line logged while the engine was being reset cannot satisfy a
    // later LogHas.
    Log::Drain();
  }
  void TearDown() override {
    // The scale is a static that the first pulse test sets to 0. Restoring it here, not at the end
    // of that test, also covers an ASSERT that leaves the test early.
    Time::timeScale = 1;
    Engine::ResetForTests();
  }
};

TEST_F(UtilsSceneTest, ClickPulseGrowsForFiftyMillisecondsAndComesBackOnRealTime) {
  Node* btn = Node::Create("btnOk");
  // Starting away from 1 makes the reset visible: PlayClickAction has to set the scale to 1 at
  // once, before any frame has run.
  btn->SetLocalScale(Vec3(0.8f));
  Time::timeScale = 0;  // a popup over a stopped game still answers
  Utils::PlayClickAction(btn);
  EXPECT_EQ(btn->localScale(), Vec3(1));
  std::vector<Vec3> scales;
  // The samples fall at 0.025, 0.05, 0.075, 0.1 and 0.125 s. The peak is the second and the return
  // the fourth; the fifth would catch a pulse that starts over. The in-between samples are only
  // bounded, so the easing may change without breaking the test.
  for (int i = 0; i < 5; ++i) {
    Engine::Frame(0.025f);
    scales.push_back(btn->localScale());
  }
  EXPECT_GT(scales[0].x, 1.0f);
  EXPECT_LT(scales[0].x, 1.05f);
  EXPECT_NEAR(scales[1].x, 1.05f, 1e-5f);
  EXPECT_NEAR(scales[1].y, 1.05f, 1e-5f);
  EXPECT_EQ(scales[1].z, 1.0f) << "flat buttons keep their depth";
  EXPECT_GT(scales[2].x, 1.0f);
  EXPECT_LT(scales[2].x, scales[1].x);
  EXPECT_EQ(scales[3], Vec3(1));
  EXPECT_EQ(scales[4], Vec3(1)) << "once, not looping";
  EXPECT_FALSE(TweenManager::IsTweening(btn));
}

TEST_F(UtilsSceneTest, SecondPressRestartsThePulseFromScaleOne) {
  Node* btn = Node::Create("btnOk");
  // Had this tween survived the press, the first frame would already have moved x away from 0,
  // which the position check further down would show.
  Tween::MoveX(btn, 5, 1);  // any running tween of the button is cancelled too
  Utils::PlayClickAction(btn);
  // This is 0.04 s into a 0.05 s rise, so the second press arrives while the button is visibly
  // enlarged and the drop back to 1 can be told from no change.
  Engine::Frame(0.04f);
  ASSERT_GT(btn->localScale().x, 1.03f);
  Utils::PlayClickAction(btn);
  EXPECT_EQ(btn->localScale(), Vec3(1));
  // KillTarget returns how many tweens it ended. It also leaves the button without a pulse, so the
  // next line has to press again before the timing can be measured.
  EXPECT_EQ(TweenManager::KillTarget(btn), 1) << "one pulse, not two stacked";
  Utils::PlayClickAction(btn);
  Engine::Frame(0.05f);
  EXPECT_NEAR(btn->localScale().x, 1.05f, 1e-5f) << "the peak comes 0.05 s after the latest press";
  Engine::Frame(0.05f);
  EXPECT_EQ(btn->localScale(), Vec3(1));
  EXPECT_EQ(btn->position().x, 0) << "the move was cancelled";

  // Stopping at 0.03 s catches the button part of the way up; its scale must return to 1 and not
  // stay at the interrupted value.
  Utils::PlayClickAction(btn);
  Engine::Frame(0.03f);
  Utils::StopClickAction(btn);
  EXPECT_EQ(btn->localScale(), Vec3(1));
  EXPECT_FALSE(TweenManager::IsTweening(btn));
  // Nothing to compare here: the calls pass if they return on a null button.
  Utils::PlayClickAction(nullptr);
  Utils::StopClickAction(nullptr);
}

TEST_F(UtilsSceneTest, ClickSoundPlaysTheEffectCentredOnce) {
  Utils::PlayClickSound("Sounds/SFX/Sn5");
  auto* audio = game::AudioManager::Instance();
  AudioSource* ch = audio->GetSFX("Sounds/SFX/Sn5");
  ASSERT_NE(ch, nullptr);
  EXPECT_TRUE(ch->isPlaying());
  EXPECT_FALSE(ch->loop);
  EXPECT_EQ(ch->panStereo, 0);
  // The manager is reached through a shared Instance(), so the channel is stopped here and does
  // not play on into the next test.
  audio->StopSFXAll();
}

TEST_F(UtilsSceneTest, ClearParticlesEmptiesEverySystemUnderTheTarget) {
  Node* fx = Node::Create("Fx");
  Node* child = Node::Create("Sparks", fx);
  // An inactive child without a particle system sits between the two systems; the walk has to get
  // past it to reach Smoke.
  child->SetActive(false);
  auto* a = fx->AddComponent<ParticleSystem>();
  // A looping system would fill up again after being emptied. That is why the test also expects
  // isEmitting() to be false and not just a count of zero.
  a->looping = true;
  auto* b = Node::Create("Smoke", fx)->AddComponent<ParticleSystem>();
  a->Emit(20);
  b->Emit(5);
  Engine::Frame();
  ASSERT_GT(a->particleCount(), 0u);
  Utils::ClearParticles(fx);
  EXPECT_EQ(a->particleCount(), 0u);
  EXPECT_EQ(b->particleCount(), 0u);
  EXPECT_FALSE(a->isEmitting());
  Utils::ClearParticles(nullptr);
}

// ---- screen and images

TEST_F(UtilsSceneTest, ScreenRectangleIsWorldPositionLessHalfTheScaledSize) {
  Node* root = Node::Create("UIRoot");
  root->AddComponent<Canvas>();
  Node* n = Node::Create("imgCar", root);
  auto* rt = n->AddComponent<RectTransform>();
  rt->SetSizeDelta(Vec2(200, 100));
  rt->SetAnchoredPosition(Vec2(100, -50));
  n->SetLocalScale(Vec3(2, 0.5f, 1));
  // The canvas centre is (640, 360), so the anchored offset (100, -50) puts the image at (740,
  // 310). Its size scales to 200 * 2 = 400 by 100 * 0.5 = 50, which puts the rectangle's corner at
  // (540, 285).
  const Rect r = Utils::RectTransformToScreenSpace(rt);
  EXPECT_NEAR(r.width, 400, 1e-3f);
  EXPECT_NEAR(r.height, 50, 1e-3f);
  EXPECT_NEAR(r.x, 740 - 200, 1e-3f);
  EXPECT_NEAR(r.y, 310 - 25, 1e-3f);
  // The overlap the reward road tests with: a neighbour half-way across overlaps, one past it not.
  Node* other = Node::Create("pnlItem", root);
  auto* ort = other->AddComponent<RectTransform>();
  ort->SetSizeDelta(Vec2(100, 100));
  // The neighbour's centre is at X 640 + 300 = 940, so it spans 890 to 990, while the image spans
  // 540 to 940: they share 50 units. Both are centred on the same Y.
  ort->SetAnchoredPosition(Vec2(300, -50));
  EXPECT_TRUE(r.Overlaps(Utils::RectTransformToScreenSpace(ort)));
  // Now it spans 1090 to 1190, clear of the image's right edge at 940.
  ort->SetAnchoredPosition(Vec2(500, -50));
  EXPECT_FALSE(r.Overlaps(Utils::RectTransformToScreenSpace(ort)));
  EXPECT_EQ(Utils::RectTransformToScreenSpace(nullptr), Rect{});
}

TEST(UtilsScreen, AspectRatioIsCachedOnceAndScreenAspectIsFresh) {
  // The cached ratio outlives a single test, so it is cleared first in case an earlier caller
  // filled it, and again at the end so that the value taken here does not reach later tests.
  Utils::ResetAspectRatio();
  Screen::SetSize(1280, 720);
  EXPECT_FLOAT_EQ(Utils::GetAspectRatio(), 1280.0f / 720.0f);
  Screen::SetSize(1080, 2400);
  // The screen is now 1080 x 2400, a ratio of 0.45, yet the cached call still gives the 1.78 of
  // the first size. Code that must follow a resize needs GetScreenAspect or a reset.
  EXPECT_FLOAT_EQ(Utils::GetAspectRatio(), 1280.0f / 720.0f);
  EXPECT_FLOAT_EQ(Utils::GetScreenAspect(), 1080.0f / 2400.0f);
  Screen::SetSize(1280, 720);
  Utils::ResetAspectRatio();
}

// 24 x 12 pixels, left half red, right half blue, in big flat blocks so JPEG keeps the colours.
std::vector<std::uint8_t> Pattern(int w, int h) {
  // Four bytes a pixel, in the order red, green, blue, alpha. The cast comes first so that the
  // whole product is computed as size_t and not as int.
  std::vector<std::uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
      // The colour changes at w / 2: with w = 24, columns 0 to 11 are red and 12 to 23 are blue.
      p[0] = x < w / 2 ? 230 : 20;
      p[1] = 20;
      p[2] = x < w / 2 ? 20 : 230;
      p[3] = 255;
    }
  return px;
}

// The stb writers call this with ctx set to the address of the output string. The JPEG writer
// delivers its data in pieces, so each call must add to the string; assigning would keep just the
// last piece.
void Append(void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size); }

std::string Png(int w, int h) {
  std::string out;
  const auto px = Pattern(w, h);
  // The last argument is the length of a row in bytes. Pattern packs its rows without padding, so
  // that is w * 4.
  stbi_write_png_to_func(Append, &out, w, h, 4, px.data(), w * 4);
  return out;
}

std::string Jpeg(int w, int h) {
  std::string out;
  const auto px = Pattern(w, h);
  // The last argument is the JPEG quality, high enough for the colour thresholds in the format
  // test. The format has no alpha, so the fourth byte of each pixel is dropped.
  stbi_write_jpg_to_func(Append, &out, w, h, 4, px.data(), 95);
  return out;
}

std::string WebP(int w, int h) {
  const auto px = Pattern(w, h);
  std::uint8_t* data = nullptr;
  // The encoder allocates the buffer itself and returns its length. The bytes are copied into the
  // string before WebPFree releases them, and that order has to stay.
  const size_t n = WebPEncodeLosslessRGBA(px.data(), w, h, w * 4, &data);
  std::string out(reinterpret_cast<char*>(data), n);
  WebPFree(data);
  return out;
}

class PictureFileTest : public UtilsSceneTest {
 protected:
  void SetUp() override {
    // The base class must run first: it resets the engine, and nodes made before that would be
    // lost with the old scene.
    UtilsSceneTest::SetUp();
    Node* root = Node::Create("UIRoot");
    root->AddComponent<Canvas>();
    Node* n = Node::Create("imgIcon", root);
    n->AddComponent<RectTransform>();
    image = n->AddComponent<Image>();
  }
  // Not owned by the fixture: the component belongs to its node, and the engine reset in the
  // inherited TearDown ends its life.
  Image* image = nullptr;
};

TEST_F(PictureFileTest, EachFormatBecomesAWholePictureSprite) {
  const std::pair<const char*, std::string> files[] = {
      {"MoreGames/icon_0.png", Png(24, 12)},
      {"MoreGames/icon_1.jpg", Jpeg(24, 12)},
      {"MoreGames/icon_2.webp", WebP(24, 12)},
      // The catalogue names its cache files after the address, not the format.
      {"MoreGames/frame_3", WebP(24, 12)},
  };
  // The same Image is used for all the files, so each load also has to replace the picture left by
  // the one before.
  for (const auto& [path, bytes] : files) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(Storage::WriteAtomic(path, bytes));
    Log::Drain();
    ASSERT_TRUE(Utils::loadTextureFromFile(image, path));
    // The logged length is the size of the encoded file in bytes, not the 24 * 12 * 4 bytes of
    // decoded pixels.
    EXPECT_TRUE(LogHas(Log::Drain(), "loadTexturefromFile length : " + std::to_string(bytes.size())));
    auto sprite = image->GetSprite();
    ASSERT_TRUE(sprite && sprite->texture);
    EXPECT_EQ(sprite->texture->width, 24);
    EXPECT_EQ(sprite->texture->height, 12);
    EXPECT_EQ(sprite->pixelSize(), Vec2(24, 12));
    EXPECT_EQ(sprite->pivot, Vec2(0.5f));
    EXPECT_TRUE(sprite->texture->linearFilter);
    // Columns 2 and 21 lie well to either side of the colour change at column 12, where JPEG could
    // blend the two. The limits 180 and 70 leave room for lossy values around 230 and 20.
    const auto left = sprite->texture->PixelAt(2, 6), right = sprite->texture->PixelAt(21, 6);
    EXPECT_GT(left.x, 180);
    EXPECT_LT(left.z, 70);
    EXPECT_GT(right.z, 180);
    // Sized to its texture, as the catalogue does next.
    image->SetNativeSize();
    EXPECT_EQ(image->rectTransform()->size(), Vec2(24, 12));
  }
}

TEST_F(PictureFileTest, MissingEmptyAndBrokenFilesLeaveTheImageAsItWas) {
  ASSERT_TRUE(Storage::WriteAtomic("MoreGames/good.png", Png(8, 8)));
  ASSERT_TRUE(Utils::loadTextureFromFile(image, "MoreGames/good.png"));
  // Both the sprite and the path field are remembered, since a failed load that changed just one
  // of them would leave the image inconsistent.
  const auto before = image->GetSprite();
  const std::string before_path = image->sprite;

  std::string truncatedPng = Png(24, 12);
  // Cutting the file in half keeps a proper PNG beginning but loses the end of the data, like a
  // download that broke off.
  truncatedPng.resize(truncatedPng.size() / 2);
  std::string brokenJpeg = Jpeg(24, 12);
  brokenJpeg.resize(40);
  std::string brokenWebp = WebP(24, 12);
  // The RIFF, WEBP and chunk headers fill the first 20 bytes and are kept, so the file still
  // presents itself as WebP and fails in the decoder. The rest becomes 140, 147, 154 and so on,
  // wrapping at 256.
  for (size_t i = 20; i < brokenWebp.size(); ++i) brokenWebp[i] = static_cast<char>(i * 7);
  const struct {
    const char* path;
    std::string bytes;
    const char* logLine;
  } cases[] = {
      {"MoreGames/empty.png", "", "loadTexturefromFile length : 0"},
      {"MoreGames/half.png", truncatedPng, "MoreGames/half.png"},
      {"MoreGames/cut.jpg", brokenJpeg, "MoreGames/cut.jpg"},
      {"MoreGames/noise.webp", brokenWebp, "MoreGames/noise.webp"},
      {"MoreGames/text.png", "<html>not found</html>", "MoreGames/text.png"},
  };
  // An empty file is recognised by its logged length of 0; for the other cases the log has to name
  // the file that could not be read.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ASSERT_TRUE(Storage::WriteAtomic(c.path, c.bytes));
    Log::Drain();
    EXPECT_FALSE(Utils::loadTextureFromFile(image, c.path));
    EXPECT_TRUE(LogHas(Log::Drain(), c.logLine));
    EXPECT_EQ(image->GetSprite(), before);
    EXPECT_EQ(image->sprite, before_path);
  }
  // A file that was never written gets its own message, different from one that exists but does
  // not decode.
  EXPECT_FALSE(Utils::loadTextureFromFile(image, "MoreGames/never_downloaded.png"));
  EXPECT_TRUE(LogHas(Log::Drain(), "no file MoreGames/never_downloaded.png"));
  EXPECT_FALSE(Utils::loadTextureFromFile(nullptr, "MoreGames/good.png"));
  EXPECT_FALSE(Utils::loadTextureFromFile(image, "../outside.png"));
  // The picture from good.png has to survive the whole series, including the missing file and the
  // path that climbs out of the folder.
  EXPECT_EQ(image->GetSprite(), before);
}

// ---- scene graph

TEST_F(UtilsSceneTest, LookupsWalkNamesAndReportTheFirstMissingOne) {
  Node* view = Node::Create("ShopView");
  Node* popup = Node::Create("imgPopup", view);
  Node* yes = Node::Create("btnYes", popup);
  // The inner Create calls run first, so this builds grdCars, then objRow, then the label. Both
  // lblPrice nodes end up equally deep, and this one is created earlier; only the order of
  // imgPopup and grdCars under the view decides which is found.
  Node* deep = Node::Create("lblPrice", Node::Create("objRow", Node::Create("grdCars", view)));
  Node* shallow = Node::Create("lblPrice", Node::Create("objFirst", popup));

  EXPECT_EQ(Utils::Find(view, {"imgPopup", "btnYes"}), yes);
  // An empty path takes no steps, so the result is the starting node itself.
  EXPECT_EQ(Utils::Find(view, {}), view);
  Log::Drain();
  // The walk stops at btnNo and never looks for lblText.
  EXPECT_EQ(Utils::Find(view, {"imgPopup", "btnNo", "lblText"}), nullptr);
  const auto lines = Log::Drain();
  EXPECT_TRUE(LogHas(lines, "Not Found GameObjectbtnNo"));
  EXPECT_FALSE(LogHas(lines, "lblText")) << "only the first missing name";
  // btnYes is a grandchild of the view; Find compares a name with direct children only, unlike
  // FindRecursively.
  EXPECT_EQ(Utils::Find(view, {"btnYes"}), nullptr) << "one level at a time";

  // Depth first, in child order: the label under the first child wins over the one in the grid.
  EXPECT_EQ(Utils::FindRecursively(view, "lblPrice"), shallow);
  EXPECT_EQ(Utils::FindRecursively(view->Find("grdCars"), "lblPrice"), deep);
  EXPECT_EQ(Utils::FindRecursively(view, "imgPopup"), popup);
  EXPECT_EQ(Utils::FindRecursively(view, "nothing"), nullptr);
  EXPECT_EQ(Utils::FindRecursively(nullptr, "x"), nullptr);

  auto* label = yes->AddComponent<Label>();
  EXPECT_EQ(Utils::FindChildComponent<Label>(popup, "btnYes"), label);
  EXPECT_EQ(Utils::FindChildComponent<Label>(view, "btnMissing"), nullptr);
  // The message names both the node that was searched and the child it lacks, so a log line is
  // enough to find the broken layout.
  EXPECT_TRUE(LogHas(Log::Drain(), "ShopView : FindChildComponent() : cannot be found Transform : btnMissing"));
  EXPECT_EQ(Utils::FindChildComponent<Label>(nullptr, "btnYes"), nullptr);
  EXPECT_TRUE(LogHas(Log::Drain(), "target is null"));
}

TEST_F(UtilsSceneTest, ReparentDuplicateCopyAndRemove) {
  Node* a = Node::Create("A");
  a->SetLocalPosition(Vec3(10, 0, 0));
  a->SetLocalScale(Vec3(2));
  Node* b = Node::Create("B");
  b->SetLocalPosition(Vec3(1, 2, 3));
  b->SetLocalEulerAngles(Vec3(0, 90, 0));
  // The parent comes first, the child second. The local values are kept, not the place in the
  // world: under a parent at X 10 with scale 2, b moves from (1, 2, 3) to (12, 4, 6).
  Utils::AddChlidTransform(a, b);
  EXPECT_EQ(b->parent(), a);
  EXPECT_EQ(b->localPosition(), Vec3(1, 2, 3));
  EXPECT_EQ(b->localScale(), Vec3(1));
  EXPECT_NEAR(b->localEulerAngles().y, 90, 1e-3f);

  auto* label = b->AddComponent<Label>();
  label->text = "Sedan";
  label->fontSize = 31;
  // This duplicates the node along with its component: the copy has its own node with the given
  // name, under the same parent and at the same local position.
  Label* copy = Utils::DuplicateComponent(label, "B2");
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, label);
  EXPECT_EQ(copy->node()->name(), "B2");
  EXPECT_EQ(copy->node()->parent(), a);
  EXPECT_EQ(copy->node()->localPosition(), Vec3(1, 2, 3));
  EXPECT_EQ(copy->text, "Sedan");
  Log::Drain();
  EXPECT_EQ(Utils::DuplicateComponent<Label>(nullptr, "x"), nullptr);
  EXPECT_TRUE(LogHas(Log::Drain(), "original is null"));

  Node* c = Node::Create("C");
  // Unlike DuplicateComponent, this creates no node: the component is added to an existing one and
  // its field values are carried over.
  Label* copied = Utils::CopyComponent(label, c);
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->node(), c);
  EXPECT_EQ(copied->text, "Sedan");
  EXPECT_EQ(copied->fontSize, 31);
  EXPECT_EQ(Utils::CopyComponent(label, nullptr), nullptr);

  // The two children are b and its duplicate B2; C was created outside this parent.
  ASSERT_EQ(a->childCount(), 2u);
  Utils::RemoveAllChild(a);
  // The count is taken after a frame, so the test does not demand that the children are gone
  // within the call itself.
  Engine::Frame();
  EXPECT_EQ(a->childCount(), 0u);
}

// ---- formatting

TEST(UtilsFormat, ThousandsSeparators) {
  // The smallest 64-bit value has no positive counterpart in the type, so a formatter that simply
  // negates its input overflows there. -999 guards the sign: grouping must not count the minus as
  // a digit and give "-,999".
  const std::pair<std::int64_t, const char*> cases[] = {
      {1234567, "1,234,567"}, {0, "0"},       {-1234, "-1,234"},  {999, "999"},
      {1000, "1,000"},        {-999, "-999"}, {100000, "100,000"}, {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"},
  };
  for (const auto& [n, text] : cases) EXPECT_EQ(Utils::GetCommaScore(n), text) << n;
}

TEST(UtilsFormat, ClockTexts) {
  // The two forms differ only below ten minutes: 65 is "01:05" or "1:05", and under a minute the
  // short form drops the minutes altogether. From an hour on they agree and the hour is not
  // padded. Negative times count as zero.
  const struct {
    std::int64_t sec;
    const char* padded;
    const char* shortest;
  } cases[] = {
      {0, "00:00", "0"},          {5, "00:05", "5"},         {59, "00:59", "59"},         {60, "01:00", "1:00"},
      {65, "01:05", "1:05"},      {75, "01:15", "1:15"},     {600, "10:00", "10:00"},     {3599, "59:59", "59:59"},
      {3600, "1:00:00", "1:00:00"}, {3605, "1:00:05", "1:00:05"}, {3725, "1:02:05", "1:02:05"}, {36000, "10:00:00", "10:00:00"},
      {-5, "00:00", "0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utils::getHourMinSec0000(c.sec), c.padded) << c.sec;
    EXPECT_EQ(Utils::getHourMinSec(c.sec), c.shortest) << c.sec;
  }
  // 90061 is 86400 + 3600 + 60 + 1. The hours are the total, 24 + 1 = 25, and do not wrap at a
  // day, while minutes and seconds are what remains within the hour and the minute.
  EXPECT_EQ(Utils::getDayBySec(90061), 1);
  EXPECT_EQ(Utils::getHourBySec(90061), 25);
  EXPECT_EQ(Utils::getMinuteBySec(90061), 1);
  EXPECT_EQ(Utils::getSecondBySec(90061), 1);
}

TEST(UtilsFormat, TextHelpers) {
  // Private-use characters, which no font draws, become a box; their neighbours stay.
  EXPECT_EQ(Utils::GetPrintableString("a\uE000b\uF8FFc\uF900d\uD7FFe"), "a\u25A1b\u25A1c\uF900d\uD7FFe");
  EXPECT_EQ(Utils::GetPrintableString("\xFFplain"), "\xFFplain") << "broken bytes pass through";
  EXPECT_EQ(Utils::StringRepeat("ab", 3), "ababab");
  EXPECT_EQ(Utils::StringRepeat("ab", 0), "");
  EXPECT_EQ(Utils::StringJoin(", ", std::vector<int>{1, 2, 3}), "1, 2, 3");
  EXPECT_EQ(Utils::StringJoin("|", std::vector<std::string>{"a", "b"}), "a|b");
  // Floats are written in their short form: 0.1f is not exactly 0.1, but the extra digits must not
  // appear.
  EXPECT_EQ(Utils::StringJoin("|", std::vector<float>{1.5f, 0.1f}), "1.5|0.1");
  EXPECT_EQ(Utils::StringJoin(",", std::vector<int>{}), "");

  // With a fixed seed the 200 shuffles repeat on every run, so the threshold on distinct results
  // cannot fail by chance.
  Utils::SetRandomSeed(7);
  const std::string word = "가나다abc";
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string s = Utils::ShuffleString(word);
    // The same characters, each whole (a split syllable would not be found).
    ASSERT_EQ(s.size(), word.size());
    for (const char* part : {"가", "나", "다", "a", "b", "c"}) ASSERT_NE(s.find(part), std::string::npos) << s;
    seen.insert(s);
  }
  EXPECT_GT(seen.size(), 100u) << "720 orders are possible";
  EXPECT_EQ(Utils::ShuffleString(""), "");

  // The code is 3 * 1,000,000 + 45 * 1,000 + 678. Category and index take three decimal digits
  // each, which is why 45 shows up as 045; the three calls below split the number at the same
  // places.
  EXPECT_EQ(Utils::CalculateCode(3, 45, 678), 3045678);
  EXPECT_EQ(Utils::CalculateTable(3045678), 3);
  EXPECT_EQ(Utils::CalculateCategory(3045678), 45);
  EXPECT_EQ(Utils::CalculateIndex(3045678), 678);
}

// ---- name validation

TEST(UtilsValidation, HangulCountsDoubleInTheLength) {
  const std::pair<const char*, int> lengths[] = {
      {"가나a", 5}, {"", 0}, {"abc", 3}, {"한글", 4}, {"힣가", 4},
      {"ㄱㅏ", 2},  // jamo are not syllables
      {"\xF0\x9F\x98\x80", 2},  // beyond the basic plane: two units
  };
  // A syllable adds 2 and other characters of the basic plane add 1: two syllables and a letter
  // give 2 + 2 + 1 = 5. The pair of the last and the first syllable checks that both ends of the
  // Hangul range are included.
  for (const auto& [text, n] : lengths) EXPECT_EQ(Utils::GetInputLength(text), n) << text;
  EXPECT_EQ(Utils::GetHangulCount("a가b나"), 2);
  Log::Drain();
  Utils::GetInputLength("가나a");
  // The numbers are 3 characters, 1 of them not Hangul, 2 Hangul, and the weighted length 5.
  EXPECT_TRUE(LogHas(Log::Drain(), "OnValidate Count 3 1 2 5"));
}

TEST(UtilsValidation, KeystrokeFilter) {
  // The filter returns the typed character to accept it and U'\0' to refuse it. The weighted
  // length is taken with the new character included and may equal the maximum: two syllables fit
  // in 4, but not in 3.
  const struct {
    const char* text;
    char32_t added;
    int max;
    bool accepted;
  } cases[] = {
      {"가나", U'a', 4, false},  // 2 + 2 + 1 = 5 > 4
      {"가나", U'a', 5, true},
      {"가", U'나', 4, true},
      {"가나", U'다', 4, false},
      {"ab", U' ', 10, false},  // a space is a special character
      {"ab", U'_', 10, true},
      {"ab", U'-', 10, true},
      {"ab", U'.', 10, true},
      {"a@", U'b', 10, false},  // the text already holds one
      {"", U'Z', 0, false},
      {"", U'Z', 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " + U+" << std::hex << static_cast<std::uint32_t>(c.added));
    // The position is 0 for every case, even where the text is longer.
    EXPECT_EQ(Utils::ValidateInput(c.text, 0, c.added, c.max), c.accepted ? c.added : U'\0');
  }
  Log::Drain();
  Utils::ValidateInput("가나", 2, U'a', 4);
  EXPECT_TRUE(LogHas(Log::Drain(), "Utils.Validate 가나 a 4"));

  for (char32_t c : std::u32string(U"~!@#$%^&*()=+|\\/:;?\"<>' ")) {
    std::string s(1, static_cast<char>(c));
    EXPECT_TRUE(Utils::CheckingSpecialText("name" + s)) << s;
    EXPECT_EQ(Utils::ValidateInput("name", 4, c, 20), U'\0') << s;
  }
  // Underscore, dash, dot, comma, brackets, braces and backtick are allowed, so adding one of them
  // to the special characters would fail here.
  EXPECT_FALSE(Utils::CheckingSpecialText("Kim_민수-2.0,[x]{y}`"));
}

// ---- conversions and collections

TEST(UtilsConvert, LooseNumbers) {
  // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. Numeric strings
  // follow the same rule after trimming. Whatever does not fit in 32 bits, such as 3e10 or 2^40,
  // becomes 0 and is not cut down to its low bits.
  const std::pair<Json, std::int32_t> ints[] = {
      {Json(7), 7},       {Json(2.5f), 2},     {Json(3.5f), 4},          {Json(-2.5f), -2},   {Json(2.6f), 3},
      {Json("12"), 12},   {Json(" -7 "), -7},  {Json("2.5"), 2},         {Json("1e3"), 1000}, {Json(true), 1},
      {Json("abc"), 0},   {Json(nullptr), 0},  {Json(3e10f), 0},         {Json(std::int64_t{1} << 40), 0},
      {Json("2147483647"), 2147483647}, {Json::array({1}), 0},
  };
  for (const auto& [v, n] : ints) EXPECT_EQ(Utils::ToInt(v), n) << DumpJson(v);
  Log::Drain();
  Utils::ToInt(Json("abc"));
  EXPECT_TRUE(LogHas(Log::Drain(), "Utils.ToInt: not a number"));
  EXPECT_FLOAT_EQ(Utils::ToFloat(Json("1.25")), 1.25f);
  EXPECT_FLOAT_EQ(Utils::ToFloat(Json(3)), 3.0f);
  EXPECT_EQ(Utils::ToFloat(Json("x")), 0.0f);
  EXPECT_DOUBLE_EQ(Utils::ToDouble(Json("0.1")), 0.1);
  EXPECT_DOUBLE_EQ(Utils::ToDouble(Json(false)), 0.0);

  // GetInt is stricter than ToInt: a fraction or trailing text makes the whole string 0, where
  // ToInt rounds "2.5" to 2. The range ends exactly at the 32-bit limits, so 2147483648 is 0 while
  // -2147483648 is kept.
  const std::pair<const char*, std::int32_t> getInts[] = {
      {"42", 42}, {"-7", -7}, {"+3", 3}, {" 8 ", 8}, {"4.5", 0}, {"", 0}, {"12abc", 0}, {"2147483648", 0},
      {"-2147483648", std::numeric_limits<std::int32_t>::min()}, {"--1", 0}, {"+", 0},
  };
  for (const auto& [s, n] : getInts) EXPECT_EQ(Utils::GetInt(s), n) << s;
  // "nan" and "inf" are refused although the usual parsers accept them, so neither can spread
  // through later arithmetic.
  const std::pair<const char*, float> getFloats[] = {
      {"4.5", 4.5f}, {"-1e2", -100}, {".5", 0.5f}, {"nan", 0}, {"inf", 0}, {"abc", 0}, {"1.5x", 0}, {"", 0},
  };
  for (const auto& [s, f] : getFloats) EXPECT_EQ(Utils::GetFloat(s), f) << s;
}

TEST(UtilsConvert, ArraysAndDictionaries) {
  // Elements convert by the rules of ToInt, so 3.5 becomes 4 and true becomes 1.
  EXPECT_EQ(Utils::ToIntArray(Json::array({1, "2", 3.5f, true})), (std::vector<std::int32_t>{1, 2, 4, 1}));
  EXPECT_TRUE(Utils::ToIntArray(Json::array()).empty());
  EXPECT_TRUE(Utils::ToIntArray(Json(nullptr)).empty());
  EXPECT_EQ(Utils::ToStringArray(Json::array({1, "a", true, 1.5f, nullptr})),
            (std::vector<std::string>{"1", "a", "True", "1.5", ""}));
  EXPECT_EQ(Utils::ToIntArrayList({4, 5}), Json::array({4, 5}));
  EXPECT_EQ(Utils::ToArrayList(std::vector<std::string>{"x"}), Json::array({"x"}));

  // "b" has no value and is skipped; "c:2:3" keeps its first value.
  const auto d = Utils::StringToDictionary("a:1,b,c:2:3");
  EXPECT_EQ(d, (std::map<std::string, std::string>{{"a", "1"}, {"c", "2"}}));
  EXPECT_TRUE(Utils::StringToDictionary("").empty());
  // The separator at the end leaves an empty last piece, which adds no entry.
  EXPECT_EQ(Utils::StringToDictionary("x=1;y=2;", ';', '='), (std::map<std::string, std::string>{{"x", "1"}, {"y", "2"}}));

  Log::Drain();
  // With three arguments the last key has no partner, so the result has no value at all instead of
  // holding the one complete pair.
  EXPECT_FALSE(Utils::ToDictionary({Json("price"), Json(100), Json("orphan")}).has_value());
  EXPECT_TRUE(LogHas(Log::Drain(), "Error: Dictionary requires an even number of arguments!"));
  // Arguments alternate between key and value. Keys become strings, so the number 7 is found again
  // as "7".
  const auto made = Utils::ToDictionary({Json("price"), Json(100), Json(7), Json("seven")});
  ASSERT_TRUE(made.has_value());
  EXPECT_EQ(made->at("price"), Json(100));
  EXPECT_EQ(made->at("7"), Json("seven"));

  Utils::Dictionary original;
  const Utils::Dictionary extra{{"gold", Json(5)}, {"nation", Json("KR")}};
  Utils::MergeDictionary(original, nullptr);
  EXPECT_TRUE(original.empty());
  Utils::MergeDictionary(original, &extra);
  EXPECT_EQ(original, extra);
  const Utils::Dictionary more{{"gold", Json(9)}, {"lang", Json("ko")}};
  // On a shared key the incoming value wins: gold goes from 5 to 9. nation stays and lang is
  // added, which makes three entries.
  Utils::MergeDictionary(original, &more);
  EXPECT_EQ(original.at("gold"), Json(9));
  EXPECT_EQ(original.at("nation"), Json("KR"));
  EXPECT_EQ(original.size(), 3u);

  const Utils::Dictionary nested{{"list", Json::array({1, Json::object({{"k", "v"}})})}, {"n", Json(1)}};
  const Json table = Utils::ToHashtable(nested);
  EXPECT_EQ(table["list"][1]["k"], "v");
  EXPECT_EQ(Utils::ToArrayList(std::vector<Json>{Json(1), Json::array({2})}), Json::array({1, Json::array({2})}));

  EXPECT_TRUE(Utils::ContainsKey(&original, std::string("gold")));
  EXPECT_FALSE(Utils::ContainsKey(&original, std::string("none")));
  // The type is spelled out because it cannot be deduced from nullptr.
  EXPECT_FALSE(Utils::ContainsKey<Utils::Dictionary>(nullptr, "gold"));
  std::vector<int> empty, one{1};
  EXPECT_TRUE(Utils::IsNullOrEmpty<std::vector<int>>(nullptr));
  EXPECT_TRUE(Utils::IsNullOrEmpty(&empty));
  EXPECT_FALSE(Utils::IsNullOrEmpty(&one));
  const Json list = Json::array({1});
  EXPECT_FALSE(Utils::IsNullOrEmpty(&list));

  std::vector<int> values{3, 4, 5};
  EXPECT_EQ(Utils::Sum(&values), 12);
  EXPECT_EQ(Utils::Sum<int>(nullptr), 0);
}

TEST(UtilsConvert, RandomizeDrawsEveryElementOnceAndEmptiesTheSource) {
  Utils::SetRandomSeed(3);
  std::set<std::vector<int>> orders;
  for (int i = 0; i < 100; ++i) {
    // Built anew each round, since Randomize takes its elements out of the list it is given. A
    // caller that still needs its list must pass a copy.
    std::vector<int> list{1, 2, 3, 4};
    std::vector<int> out = Utils::Randomize(list);
    EXPECT_TRUE(list.empty());
    // Sorting a copy shows that nothing was lost or drawn twice, while out keeps the drawn order
    // for the count of distinct orders.
    std::vector<int> sorted = out;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(sorted, (std::vector<int>{1, 2, 3, 4}));
    orders.insert(out);
  }
  EXPECT_GT(orders.size(), 15u) << "24 orders are possible";
}

// ---- algorithms

TEST(UtilsAlgorithms, QuicksortSortsTheRangeInPlace) {
  Utils::SetRandomSeed(11);
  // For n = 0 the call gets the bounds 0 and -1, an empty range that has to return without
  // touching the vector.
  for (int n : {0, 1, 2, 7, 100, 1000}) {
    std::vector<int> v(static_cast<size_t>(n));
    for (int& x : v) x = static_cast<int>(Utils::Random()() % 50);  // many duplicates
    std::vector<int> expected = v;
    std::sort(expected.begin(), expected.end());
    Utils::Quicksort(v, 0, n - 1);
    EXPECT_EQ(v, expected) << n;
  }
  std::vector<int> part{9, 8, 5, 3, 1, 0};
  // Both bounds are inclusive: positions 1 to 4 hold 8, 5, 3, 1 and become 1, 3, 5, 8.
  Utils::Quicksort(part, 1, 4);
  EXPECT_EQ(part, (std::vector<int>{9, 1, 3, 5, 8, 0})) << "outside the range nothing moves";
  std::vector<std::string> names{"van", "taxi", "suv", "sedan"};
  Utils::Quicksort(names, 0, 3);
  EXPECT_EQ(names, (std::vector<std::string>{"sedan", "suv", "taxi", "van"}));
  std::vector<int> sorted(5000);
  for (int i = 0; i < 5000; ++i) sorted[static_cast<size_t>(i)] = i;
  Utils::Quicksort(sorted, 0, 4999);  // already sorted: the middle pivot keeps it shallow
  EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
}

TEST(UtilsAlgorithms, ProgressStepsAndSnaps) {
  // Each step moves by speed * dt towards the target, up or down: from 10 towards 0 at speed 3 for
  // 1 s gives 7. The snap does not depend on speed: 9.995 jumps to 10 even at speed 0, while 9.99,
  // a gap of 0.01, stays put.
  const struct {
    float current, target, speed, dt, expected;
  } cases[] = {
      {0, 10, 5, 1, 5},       {0, 10, 5, 2, 10},      {10, 0, 3, 1, 7},    {5, 5, 1, 1, 5},
      {9.995f, 10, 0, 1, 10},  // within 0.007: snaps
      {9.99f, 10, 0, 1, 9.99f}, {0, 1, 0.5f, 0.5f, 0.25f},
  };
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(Utils::CalculateProgress(c.current, c.target, c.speed, c.dt), c.expected)
        << c.current << " -> " << c.target;
}

TEST(UtilsAlgorithms, CatmullRomInBothFormsAgreesWithThePathTweens) {
  const Vec3 p0(0, 0, 0), p1(1, 2, 0), p2(4, 2, 1), p3(6, -1, 3);
  // The curve runs from p1 to p2 and meets both exactly; p0 and p3 only bend it in between.
  EXPECT_EQ(Utils::PointOnCurve(p0, p1, p2, p3, 0), p1);
  EXPECT_EQ(Utils::PointOnCurve(p0, p1, p2, p3, 1), p2);
  for (float t : {0.1f, 0.25f, 0.5f, 0.8f}) {
    const Vec3 a = Utils::PointOnCurve(p0, p1, p2, p3, t);
    const Vec3 b = Utils::PointOnHermite(p0, p1, p2, p3, t);
    // The path tweens have their own version of the formula. If either is changed alone, things
    // placed with Utils no longer lie on the path that a tween follows.
    const Vec3 c = CatmullRomPath::PointOnCurve(p0, p1, p2, p3, t);
    EXPECT_NEAR(glm::length(a - b), 0, 1e-5f) << t;
    EXPECT_NEAR(glm::length(a - c), 0, 1e-5f) << t;
  }
}

}  // namespace
