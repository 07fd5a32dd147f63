// The GL renderer, offscreen: small scenes (a plate, a box, a camera, a light) drawn through
// desktop GL 3.3 and through GLES 3.0, read back and checked where something must be visible.
#include <epoxy/gl.h>

#include "engine/render/ParticleSystem.h"
#include "tests/engine/test_render_fixture.h"

namespace {

using namespace rendertest;

// Mirrors its camera's picture the way the game's mirror cameras do.
class TestMirror : public Component, public CameraRenderHooks {
  CURBSIDE_COMPONENT(TestMirror)
 public:
  bool invertWinding = true;
  void OnPreCull(Camera& c) override {
    c.ResetWorldToCameraMatrix();
    c.ResetProjectionMatrix();
    c.SetProjectionMatrix(c.projectionMatrix() * glm::scale(Mat4(1), Vec3(-1, 1, 1)));
  }
  void OnPreRender(Camera&) override {
    if (invertWinding) Renderer::SetInvertCulling(true);
  }
  void OnPostRender(Camera&) override { Renderer::SetInvertCulling(false); }
};

TEST_P(RenderTest, BoxAtTheCentreOverSolidClearColour) {
  Camera* cam = Stage();
  cam->backgroundColor = Vec4(0.2f, 0.4f, 0.6f, 1);
  auto t = Shot();
  const auto c = Centre(*t);
  EXPECT_GT(c.x, 120);
  EXPECT_GT(c.x, c.y + 60);
  EXPECT_GT(c.x, c.z + 60);
  // Above the horizon nothing but the clear colour.
  EXPECT_RGB_NEAR(t->PixelAt(2, 2), 51, 102, 153, 1);
  EXPECT_RGB_NEAR(t->PixelAt(kW - 3, 2), 51, 102, 153, 1);
}

TEST_P(RenderTest, ShadowIsDarkerThanLitGround) {
  Camera* cam = Stage();
  auto t = Shot();
  // The sun shines towards +x: the box throws its shadow on that side.
  const float shadow = Luma(At(*t, cam, Vec3(1.5f, 0, 0.4f)));
  const float lit = Luma(At(*t, cam, Vec3(-2.5f, 0, 0)));
  EXPECT_LT(shadow, lit * 0.8f) << "shadow " << shadow << " lit " << lit;
  EXPECT_GT(shadow, 20.0f) << "ambient light still reaches the shadow";
  // Without shadows the same spot is lit.
  Light::All().front()->shadows = false;
  auto t2 = Shot();
  EXPECT_GT(Luma(At(*t2, cam, Vec3(1.5f, 0, 0.4f))), lit * 0.9f);
}

TEST_P(RenderTest, ShadowsOfStillCastersAreDrawnOnceAndMovingOnesEveryFrame) {
  Camera* cam = Stage();
  // The first frame draws the cached map; it serves every frame after it.
  auto a = Shot();
  EXPECT_FALSE(Renderer::lastStats().shadowMapReused);
  EXPECT_GT(Renderer::lastStats().shadowDrawCalls, 0);
  Engine::RunFrames(30);
  auto b = Shot();
  EXPECT_TRUE(Renderer::lastStats().shadowMapReused);
  EXPECT_EQ(Renderer::lastStats().shadowDrawCalls, 0);
  EXPECT_EQ(a->pixels, b->pixels);

  // A moving box is drawn over a copy of the still casters' map, and its shadow moves with it.
  box_->SetPosition(Vec3(0, 1, -1));
  Shot();
  auto c = Shot();
  EXPECT_TRUE(Renderer::lastStats().shadowMapReused);
  EXPECT_EQ(Renderer::lastStats().shadowDrawCalls, 1);
  const float lit = Luma(At(*c, cam, Vec3(-2.5f, 0, -1)));
  EXPECT_LT(Luma(At(*c, cam, Vec3(1.5f, 0, -0.6f))), lit * 0.8f);
  EXPECT_GT(Luma(At(*c, cam, Vec3(1.5f, 0, 1.3f))), lit * 0.9f) << "no shadow left where the box stood";

  // Driven on frame after frame, only the moving box's corner of the map is refreshed: it leaves
  // no trail of old shadows behind. (A far caster makes the scene larger than the shadowed
  // region, so the region stays put while the box moves.)
  AddMesh("FarBox", Mesh::Box(Vec3(2)), Mat(Vec4(0.5f, 0.5f, 0.5f, 1)), Vec3(400, 1, 400));
  Shot();
  box_->SetPosition(Vec3(-3.5f, 1, -1));
  Shot();
  box_->SetPosition(Vec3(-7, 1, -1));
  Shot();
  auto d = Shot();
  EXPECT_TRUE(Renderer::lastStats().shadowMapReused);
  EXPECT_EQ(Renderer::lastStats().shadowDrawCalls, 1);
  const float litNow = Luma(At(*d, cam, Vec3(3, 0, -3)));
  EXPECT_LT(Luma(At(*d, cam, Vec3(-5, 0, -0.6f))), litNow * 0.8f) << "the shadow is where the box is now";
  for (float x : {1.5f, -1.5f})
    EXPECT_GT(Luma(At(*d, cam, Vec3(x, 0, -0.6f))), litNow * 0.9f) << "a stale shadow at x " << x;

  // Come to rest, the box stays with the moving casters: the cached map is not drawn again.
  Engine::RunFrames(40);
  auto e = Shot();
  EXPECT_TRUE(Renderer::lastStats().shadowMapReused);
  EXPECT_EQ(Renderer::lastStats().shadowDrawCalls, 1);
  EXPECT_EQ(d->pixels, e->pixels);
}

TEST_P(RenderTest, AMovableNodeNeverEntersTheCachedShadowMap) {
  Stage();
  Node* body = Node::Create("Body");
  body->MarkMovable();
  Node* car = AddMesh("Car", Mesh::Box(Vec3(1)), Mat(Vec4(0.2f, 0.2f, 0.8f, 1)), Vec3(3, 0.5f, 0));
  car->SetParent(body);
  Shot();
  auto a = Shot();
  EXPECT_TRUE(Renderer::lastStats().shadowMapReused);
  EXPECT_EQ(Renderer::lastStats().shadowDrawCalls, 1) << "the car is drawn over the cached map from the first frame";
  // Its first move costs no redraw of the still casters.
  body->SetPosition(Vec3(-2, 0, 0));
  auto b = Shot();
  EXPECT_TRUE(Renderer::lastStats().shadowMapReused);
  EXPECT_EQ(Renderer::lastStats().shadowDrawCalls, 1);
  EXPECT_NE(a->pixels, b->pixels);
}

TEST_P(RenderTest, ARedrawnShadowMapIsDrawnOverFramesWhileTheLastOneServes) {
  Camera* cam = Stage();
  // Pebbles behind the box: far more still triangles than a frame's share of a redraw.
  auto pebble = Mesh::Box(Vec3(0.1f));
  auto grey = Mat(Vec4(0.5f, 0.5f, 0.5f, 1));
  for (int i = 0; i < 2000; ++i) {
    const float x = -10 + static_cast<float>(i % 40) * 0.2f, z = 8 + static_cast<float>(i / 40) * 0.1f;
    AddMesh("Pebble", pebble, grey, Vec3(x, 0.05f, z));
  }
  auto a = Shot();
  EXPECT_FALSE(Renderer::lastStats().shadowMapPending) << "without a map to serve it is drawn whole";
  const float lit = Luma(At(*a, cam, Vec3(-2.5f, 0, 0)));
  ASSERT_LT(Luma(At(*a, cam, Vec3(1.5f, 0, 0.4f))), lit * 0.8f);

  // The sun turns a little: the new map takes a few frames, and the old one keeps the shadow.
  Light::All().front()->node()->SetEulerAngles(Vec3(55, 62, 0));
  int frames = 0;
  for (; frames < 20; ++frames) {
    auto t = Shot();
    if (!Renderer::lastStats().shadowMapPending) break;
    EXPECT_FALSE(Renderer::lastStats().shadowMapReused);
    EXPECT_LT(Luma(At(*t, cam, Vec3(1.5f, 0, 0.4f))), lit * 0.8f) << "frame " << frames << " lost the shadow";
  }
  EXPECT_GT(frames, 0) << "the redraw was not spread";
  EXPECT_LT(frames, 20) << "the redraw never finished";
  Shot();
  EXPECT_TRUE(Renderer::lastStats().shadowMapReused);

  // The box drives while the next redraw is spread: neither the map that serves meanwhile nor
  // the one that takes over keeps a shadow where the box has been.
  Light::All().front()->node()->SetEulerAngles(Vec3(55, 60, 0));
  for (int i = 0; i < 20; ++i) {
    box_->SetPosition(Vec3(-0.5f * static_cast<float>(i), 1, 0));
    Shot();
    if (!Renderer::lastStats().shadowMapPending && i > 0) break;
  }
  box_->SetPosition(Vec3(-9, 1, 0));
  Shot();
  auto moved = Shot();
  const float litNow = Luma(At(*moved, cam, Vec3(3, 0, -3)));
  for (float x : {1.5f, 0.5f, -1.0f})
    EXPECT_GT(Luma(At(*moved, cam, Vec3(x, 0, 0.4f))), litNow * 0.9f) << "a stale shadow at x " << x;

  // A sun that turns every frame cannot wait for a spread redraw: a new map still takes over
  // within three frames.
  int completed = 0;
  for (int i = 0; i < 9; ++i) {
    Light::All().front()->node()->SetEulerAngles(Vec3(55, 63 + static_cast<float>(i), 0));
    Shot();
    completed += Renderer::lastStats().shadowMapPending ? 0 : 1;
  }
  EXPECT_GE(completed, 3);
}

TEST_P(RenderTest, BehindACoverTheSceneSettlesUnseenAndItsFirstFrameRedrawsNothing) {
  Camera* cam = Stage();
  Renderer::Cover();
  auto covered = Shot();
  EXPECT_EQ(Renderer::lastStats().instances, 0) << "nothing of the scene is drawn behind the cover";
  EXPECT_EQ(Renderer::lastStats().shadowDrawCalls, 0);
  EXPECT_RGB_NEAR(Centre(*covered), 0, 0, 0, 1);
  EXPECT_FALSE(Renderer::coverSettled()) << "the scene is still being put together";

  Renderer::SettleCover();
  int frames = 0;
  bool drewShadows = false, drewScene = false;
  for (; frames < 10 && !Renderer::coverSettled(); ++frames) {
    Shot();
    drewShadows |= Renderer::lastStats().shadowDrawCalls > 0;
    drewScene |= Renderer::lastStats().instances > 0;
  }
  EXPECT_TRUE(Renderer::coverSettled());
  EXPECT_TRUE(drewShadows && drewScene) << "the shadow map and a first frame were drawn behind the cover";

  Renderer::Uncover();
  auto shown = Shot();
  EXPECT_TRUE(Renderer::lastStats().shadowMapReused) << "the first frame shown redraws no shadow map";
  EXPECT_GT(Renderer::lastStats().instances, 0);
  EXPECT_LT(Luma(At(*shown, cam, Vec3(1.5f, 0, 0.4f))), Luma(At(*shown, cam, Vec3(-2.5f, 0, 0))) * 0.8f);

  // A new cover drops the map: the next scene's shadows are drawn for it, not kept from this one.
  Renderer::Cover();
  Renderer::SettleCover();
  Shot();
  EXPECT_FALSE(Renderer::lastStats().shadowMapReused);
  Renderer::Uncover();
}

TEST_P(RenderTest, ClearFlagsOfALaterCamera) {
  struct Case {
    std::int32_t clear;
    int r, g, b;  // expected corner colour
  } cases[] = {{Camera::kDepthOnly, 0, 255, 0}, {Camera::kNothing, 0, 255, 0}, {Camera::kSolidColor, 0, 0, 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clear);
    Engine::ResetForTests();
    Camera* back = Stage();
    back->backgroundColor = Vec4(0, 1, 0, 1);
    back->cullingMask = 0;  // sees nothing, only clears
    Camera* front = AddCamera("Front", Vec3(0, 7, -9), Vec3(0, 1, 0));
    front->depth = 1;
    front->clearFlags = c.clear;
    front->backgroundColor = Vec4(0, 0, 1, 1);
    auto t = Shot();
    EXPECT_RGB_NEAR(t->PixelAt(2, 2), c.r, c.g, c.b, 1);
    const auto centre = Centre(*t);
    EXPECT_GT(centre.x, centre.y + 60) << "the later camera draws the box over the earlier picture";
  }
}

TEST_P(RenderTest, MirroredProjectionFlipsThePictureAndNeedsInvertedWinding) {
  Camera* cam = AddCamera("Mirror", Vec3(0, 0, -10), Vec3(0, 0, 0));
  cam->backgroundColor = Vec4(0, 0, 0, 1);
  AddCard("Card", Vec4(1, 0, 1, 1), Vec3(-3, 0, 0));
  auto plain = Shot();
  const Vec3 s = cam->WorldToScreenPoint(Vec3(-3, 0, 0));
  const int x = static_cast<int>(s.x), y = kH - 1 - static_cast<int>(s.y);
  ASSERT_LT(x, kW / 2);
  EXPECT_RGB_NEAR(plain->PixelAt(x, y), 255, 0, 255, 1);
  EXPECT_RGB_NEAR(plain->PixelAt(kW - 1 - x, y), 0, 0, 0, 1);

  auto* mirror = cam->node()->AddComponent<TestMirror>();
  auto flipped = Shot();
  EXPECT_RGB_NEAR(flipped->PixelAt(kW - 1 - x, y), 255, 0, 255, 1);
  EXPECT_RGB_NEAR(flipped->PixelAt(x, y), 0, 0, 0, 1);
  EXPECT_FALSE(Renderer::invertCulling()) << "restored after the camera drew";

  // The mirrored projection turns front faces into back faces: without the inverted winding the
  // one-sided card is culled away.
  mirror->invertWinding = false;
  auto culled = Shot();
  EXPECT_RGB_NEAR(culled->PixelAt(kW - 1 - x, y), 0, 0, 0, 1);
}

TEST_P(RenderTest, CullingMaskHidesALayer) {
  struct Case {
    std::int32_t mask;
    bool boxVisible;
  } cases[] = {{-1, true}, {~(1 << 8), false}, {1 << 8, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    Engine::ResetForTests();
    Camera* cam = Stage();
    box_->SetLayer(8);
    cam->cullingMask = c.mask;
    const auto centre = Centre(*Shot());
    EXPECT_EQ(centre.x > centre.y + 60, c.boxVisible);
  }
}

TEST_P(RenderTest, UIDrawListIsDrawnOnTopInCanvasUnits) {
  Stage();
  UIDrawList ui;
  const Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const Vec2 centre[4] = {{600, 320}, {680, 320}, {680, 400}, {600, 400}};  // around the canvas centre
  ui.AddQuad(centre, uv, Vec4(1, 0, 1, 1), nullptr);
  const Vec2 corner[4] = {{0, 0}, {90, 0}, {90, 90}, {0, 90}};  // bottom-left corner
  ui.AddQuad(corner, uv, Vec4(0, 1, 1, 1), nullptr);
  Renderer::SetUIDrawListProvider([&ui]() -> const UIDrawList& { return ui; });
  auto t = Shot();
  EXPECT_RGB_NEAR(Centre(*t), 255, 0, 255, 1);  // over the box
  // 320 x 180 pixels: a canvas unit is a quarter pixel; the corner quad covers 22.5 pixels.
  EXPECT_RGB_NEAR(t->PixelAt(10, kH - 10), 0, 255, 255, 1);
  EXPECT_NE(t->PixelAt(30, kH - 10), t->PixelAt(10, kH - 10));
  EXPECT_NE(t->PixelAt(10, kH - 30), t->PixelAt(10, kH - 10));

  // A wider screen keeps the canvas height: the same quad stays 90 units high at the left edge.
  Screen::SetSize(400, 180);
  auto wide = Renderer::Capture();
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->width, 400);
  EXPECT_RGB_NEAR(wide->PixelAt(10, kH - 10), 0, 255, 255, 1);
  // Canvas x counts from the left edge: the quad around x = 640 units sits at 160 pixels, left of centre.
  EXPECT_RGB_NEAR(wide->PixelAt(160, 90), 255, 0, 255, 1);
}

TEST_P(RenderTest, AWindowFrameWithoutMultisamplingIsTheSamePictureDrawnStraightIntoTheWindow) {
  Stage();
  RenderSettings::msaaSamples = 0;
  auto shot = Shot();
  Renderer::RenderFrame(true);
  Renderer::Finish();
  std::vector<std::uint8_t> window(static_cast<size_t>(kW) * kH * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, window.data());
  RenderSettings::msaaSamples = -1;
  ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  // The window's rows go upwards; the box in front of the ground shows only with a depth test.
  int differing = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const std::uint8_t* w = &window[(static_cast<size_t>(kH - 1 - y) * kW + static_cast<size_t>(x)) * 4];
      const auto s = shot->PixelAt(x, y);
      differing += std::abs(w[0] - s.x) > 1 || std::abs(w[1] - s.y) > 1 || std::abs(w[2] - s.z) > 1;
    }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(Centre(*shot).x, 2 * Centre(*shot).y) << "the red box";
}

TEST_P(RenderTest, ACoverageTextureDrawsAsItsTintWithTheCoverageAsAlpha) {
  // Top row full coverage, bottom row 40 per cent (rows of an odd byte count); over the black
  // clear the tint shows scaled by the coverage.
  auto cover = Texture::FromCoverage(3, 2, {255, 255, 255, 102, 102, 102});
  cover->linearFilter = false;
  UIDrawList ui;
  const Vec2 full[4] = {{0, 0}, {1280, 0}, {1280, 720}, {0, 720}};
  const Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  ui.AddQuad(full, uv, Vec4(1, 0.5f, 0, 1), cover);
  Renderer::SetUIDrawListProvider([&ui]() -> const UIDrawList& { return ui; });
  auto t = Shot();
  EXPECT_RGB_NEAR(t->PixelAt(kW / 6, kH / 4), 255, 128, 0, 2);
  EXPECT_RGB_NEAR(t->PixelAt(kW * 5 / 6, kH * 3 / 4), 102, 51, 0, 2);
  EXPECT_EQ(cover->PixelAt(2, 1), glm::u8vec4(255, 255, 255, 102));

  // Changed coverage (as a glyph page gains glyphs) is uploaded again.
  cover->pixels[4] = 255;
  cover->version += 1;
  t = Shot();
  EXPECT_RGB_NEAR(t->PixelAt(kW / 2, kH * 3 / 4), 255, 128, 0, 2);
  EXPECT_RGB_NEAR(t->PixelAt(kW / 6, kH * 3 / 4), 102, 51, 0, 2);
}

TEST_P(RenderTest, CameraTextureShownByTheUIKeepsItsOrientation) {
  // A texture camera sees red above blue; the screen camera sees nothing; the UI shows the texture.
  Camera* rt = AddCamera("TextureCamera", Vec3(0, 0, -10), Vec3(0, 0, 0));
  rt->targetTexture = "TestTarget";
  rt->targetTextureSize = Vec2(128, 64);
  rt->depth = 5;  // texture cameras draw before the screen even with a higher depth
  AddCard("Top", Vec4(1, 0, 0, 1), Vec3(0, 3, 0), 6);
  AddCard("Bottom", Vec4(0, 0, 1, 1), Vec3(0, -3, 0), 6);
  Camera* screen = AddCamera("MainCamera", Vec3(0, 0, -10), Vec3(0, 0, 0));
  screen->cullingMask = 0;
  UIDrawList ui;
  const Vec2 full[4] = {{0, 0}, {1280, 0}, {1280, 720}, {0, 720}};
  const Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  ui.AddQuad(full, uv, Vec4(1), rt->GetTargetTexture());
  Renderer::SetUIDrawListProvider([&ui]() -> const UIDrawList& { return ui; });
  auto t = Shot();
  EXPECT_RGB_NEAR(t->PixelAt(kW / 2, kH / 6), 255, 0, 0, 2);
  EXPECT_RGB_NEAR(t->PixelAt(kW / 2, kH * 5 / 6), 0, 0, 255, 2);
}

TEST_P(RenderTest, TransparentSurfacesBlendBackToFrontOverOpaqueOnes) {
  Camera* cam = AddCamera("MainCamera", Vec3(0, 0, -10), Vec3(0, 0, 0));
  AddCard("Wall", Vec4(1, 0, 0, 1), Vec3(0, 0, 0), 6);
  // Added near first: the order must come from the distance, not from the scene.
  AddCard("Near", Vec4(0, 0, 1, 0.5f), Vec3(0, 0, -5), 4, true);
  AddCard("Far", Vec4(0, 1, 0, 0.5f), Vec3(0, 0, -3), 4, true);
  (void)cam;
  const auto c = Centre(*Shot());
  // blue/2 + (green/2 + red/2)/2
  EXPECT_RGB_NEAR(c, 64, 64, 128, 3);
}

TEST_P(RenderTest, NeighbouringTransparentSurfacesShareADrawWithoutChangingTheOrder) {
  AddCamera("MainCamera", Vec3(0, 0, -10), Vec3(0, 0, 0));
  AddCard("Wall", Vec4(1, 0, 0, 1), Vec3(0, 0, 0), 6);
  auto card = Mesh::Plane(Vec2(4));
  auto green = Mat(Vec4(0, 1, 0, 0.5f), true, true);
  auto blue = Mat(Vec4(0, 0, 1, 0.5f), true, true);
  // Back to front: green, green, blue, green. Only the first two may share a call; the last green
  // must still go over the blue.
  AddMesh("G1", card, green, Vec3(0, 0, -1), Vec3(-90, 0, 0));
  AddMesh("G2", card, green, Vec3(0, 0, -2), Vec3(-90, 0, 0));
  AddMesh("B", card, blue, Vec3(0, 0, -3), Vec3(-90, 0, 0));
  AddMesh("G3", card, green, Vec3(0, 0, -4), Vec3(-90, 0, 0));
  auto together = Shot();
  const RenderStats a = Renderer::lastStats();
  RenderSettings::instancing = false;
  auto apart = Shot();
  const RenderStats b = Renderer::lastStats();
  EXPECT_EQ(a.drawCalls - a.shadowDrawCalls, 4);  // the wall, then three blended draws
  EXPECT_EQ(b.drawCalls - b.shadowDrawCalls, 5);
  EXPECT_EQ(together->pixels, apart->pixels);
  // red, then green twice, blue, green: each layer half over what lies behind it.
  EXPECT_RGB_NEAR(Centre(*together), 16, 175, 64, 3);
}

// Two identical quads in one place tie in depth, and the later one passes (LEQUAL): the one
// marked to be drawn last is what shows, whichever of the two it is.
TEST_P(RenderTest, ASurfaceMarkedDrawnLastComesAfterTheRestOfTheOpaquePass) {
  AddCamera("MainCamera", Vec3(0, 0, -10), Vec3(0, 0, 0));
  auto card = Mesh::Plane(Vec2(4));
  auto red = Mat(Vec4(1, 0, 0, 1), true), blue = Mat(Vec4(0, 0, 1, 1), true);
  AddMesh("Red", card, red, Vec3(0), Vec3(-90, 0, 0));
  AddMesh("Blue", card, blue, Vec3(0), Vec3(-90, 0, 0));
  for (bool redLast : {true, false}) {
    red->drawnLast = redLast;
    blue->drawnLast = !redLast;
    SCOPED_TRACE(redLast ? "red drawn last" : "blue drawn last");
    EXPECT_RGB_NEAR(Centre(*Shot()), redLast ? 255 : 0, 0, redLast ? 0 : 255, 1);
  }
}

TEST_P(RenderTest, RepeatedMeshesAreInstancedWithTheSamePicture) {
  Camera* cam = Stage();
  cam->node()->SetPosition(Vec3(0, 25, -25));
  auto mesh = Mesh::Box(Vec3(1, 1, 2));
  auto mat = Mat(Vec4(0.2f, 0.5f, 0.9f, 1));
  for (int i = 0; i < 40; ++i)
    AddMesh("Car", mesh, mat, Vec3(static_cast<float>(i % 8) * 3 - 10.5f, 0.5f, static_cast<float>(i / 8) * 4 + 3));
  auto instanced = Shot();
  const RenderStats a = Renderer::lastStats();
  RenderSettings::instancing = false;
  // The light turned by a hair: the cached shadow map is drawn again, one call per caster now.
  Light::All().front()->node()->SetEulerAngles(Vec3(55.001f, 60, 0));
  auto single = Shot();
  const RenderStats b = Renderer::lastStats();
  EXPECT_EQ(a.instances, 42);
  EXPECT_EQ(b.instances, 42);
  EXPECT_EQ(a.drawCalls - a.shadowDrawCalls, 3);  // ground, red box, the 40 cars
  EXPECT_EQ(b.drawCalls - b.shadowDrawCalls, 42);
  EXPECT_LT(a.shadowDrawCalls, b.shadowDrawCalls);
  int worst = 0;
  for (size_t i = 0; i < instanced->pixels.size(); ++i)
    worst = std::max(worst, std::abs(instanced->pixels[i] - single->pixels[i]));
  EXPECT_LE(worst, 2);
}

// Parts of the picture handed to a software rasterizer early come out as the whole frame drawn at
// once: the same boxes, each its own mesh (its own draw), with and without a hand-over after each.
TEST_P(RenderTest, APictureHandedOverInPartsIsThePictureDrawnWhole) {
  Camera* cam = Stage();
  cam->node()->SetPosition(Vec3(0, 25, -25));
  for (int i = 0; i < 24; ++i)
    AddMesh("Crate", Mesh::Box(Vec3(1, 1 + static_cast<float>(i % 3), 2)), Mat(Vec4(0.1f * static_cast<float>(i % 9), 0.5f, 0.9f, 1)),
            Vec3(static_cast<float>(i % 6) * 3 - 7.5f, 0.5f, static_cast<float>(i / 6) * 4 + 3));
  RenderSettings::handOverTriangles = 0;
  auto whole = Shot();
  EXPECT_EQ(Renderer::lastStats().handOvers, 0);
  RenderSettings::handOverTriangles = 12;  // one box
  auto parts = Shot();
  const std::string renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  if (renderer.find("llvmpipe") != std::string::npos) EXPECT_EQ(Renderer::lastStats().handOvers, 24);  // 26 draws: the plate (2 triangles) goes with a box
  int worst = 0;
  for (size_t i = 0; i < whole->pixels.size(); ++i) worst = std::max(worst, std::abs(whole->pixels[i] - parts->pixels[i]));
  EXPECT_EQ(worst, 0);
}

// Opaque surfaces go near to far within each shader variant, each variant once: textured and plain
// boxes in alternating rows ask for two programs in the camera pass, not one per row.
TEST_P(RenderTest, OpaqueSurfacesOfOneShaderVariantAreDrawnTogether) {
  Camera* cam = Stage();
  cam->node()->SetPosition(Vec3(0, 25, -25));
  auto texture = Texture::FromPixels(2, 2, std::vector<std::uint8_t>(16, 200));
  for (int row = 0; row < 6; ++row) {
    auto m = Mat(Vec4(0.3f, 0.6f, 0.9f, 1));
    if (row % 2) m->texture = texture;
    AddMesh("Crate", Mesh::Box(Vec3(1, 1, 1 + 0.1f * static_cast<float>(row))), m, Vec3(0, 0.5f, static_cast<float>(row) * 3));
  }
  Shot();
  Shot();  // the shadow map cached: the camera pass alone
  const RenderStats& s = Renderer::lastStats();
  EXPECT_EQ(s.drawCalls - s.shadowDrawCalls, 8);  // the ground, the red box, the six rows
  EXPECT_EQ(s.programChanges, 2) << "one for the plain variant, one for the textured";
}

TEST_P(RenderTest, VertexColoursMultiplyTheMaterialColour) {
  struct Case {
    Vec4 material, vertex;
    Vec3 emissive;
    int r, g, b;
  } cases[] = {
      {Vec4(1), Vec4(0, 1, 0, 1), Vec3(0), 0, 255, 0},
      {Vec4(1, 0.5f, 1, 1), Vec4(0.5f, 1, 1, 1), Vec3(0), 128, 128, 255},
      {Vec4(1, 0, 0, 1), Vec4(0, 1, 0, 1), Vec3(0), 0, 0, 0},
      {Vec4(0, 0, 0, 1), Vec4(1), Vec3(0.5f, 0.5f, 0), 128, 128, 0},  // emissive adds
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.r * 1000000 + c.g * 1000 + c.b);
    Engine::ResetForTests();
    AddCamera("MainCamera", Vec3(0, 0, -10), Vec3(0, 0, 0));
    auto m = Mat(c.material, true);
    m->emissive = c.emissive;
    AddMesh("Card", Mesh::Plane(Vec2(6), c.vertex), m, Vec3(0), Vec3(-90, 0, 0));
    EXPECT_RGB_NEAR(Centre(*Shot()), c.r, c.g, c.b, 1);
  }
}

// A lit face: its albedo (material times vertex colour times texture, squared into linear light)
// under the ambient hemisphere and the sun, plus the emissive, then the soft shoulder and the
// square root back. The sun's share lands only on faces turned to it.
TEST_P(RenderTest, ALitFaceTakesTheAmbientAndTheSunOnTheSideTurnedToIt) {
  struct Case {
    const char* name;
    Vec4 material, vertex;
    std::uint8_t texel;  // grey level of the texture (0: untextured)
    Vec3 emissive;
    float sunYaw;  // 0: the sun shines at the face head-on; 180: from behind it
  } cases[] = {
      {"head-on", Vec4(0.8f, 0.5f, 0.3f, 1), Vec4(1), 0, Vec3(0), 0},
      {"from behind", Vec4(0.8f, 0.5f, 0.3f, 1), Vec4(1), 0, Vec3(0), 180},
      {"at sixty degrees", Vec4(0.6f), Vec4(0.5f, 1, 1, 1), 0, Vec3(0), 60},
      {"textured", Vec4(0.9f), Vec4(1, 0.6f, 1, 1), 128, Vec3(0), 0},
      {"textured from behind", Vec4(0.9f), Vec4(1), 200, Vec3(0), 180},
      {"emissive", Vec4(0.3f), Vec4(1), 0, Vec3(0.4f, 0, 0), 180},
  };
  const Vec3 sun = ToLinearForTest(Vec3(1.0f, 0.96f, 0.90f));
  const Vec3 ambient = (ToLinearForTest(RenderSettings::ambientSkyColor) + ToLinearForTest(RenderSettings::ambientGroundColor)) * 0.5f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Engine::ResetForTests();
    AddCamera("MainCamera", Vec3(0, 0, -10), Vec3(0, 0, 0));
    AddLight(Vec3(0, c.sunYaw, 0));
    auto m = Mat(c.material);
    m->emissive = c.emissive;
    if (c.texel) m->texture = Texture::FromPixels(2, 2, std::vector<std::uint8_t>(16, c.texel));
    AddMesh("Card", Mesh::Plane(Vec2(6), c.vertex), m, Vec3(0), Vec3(-90, 0, 0));

    const float t = c.texel ? c.texel / 255.0f : 1.0f;
    const Vec3 base = Vec3(c.material) * Vec3(c.vertex) * t;
    const float facing = std::max(0.0f, std::cos(glm::radians(c.sunYaw)));
    Vec3 color = base * base * (ambient + sun * facing) + c.emissive * c.emissive;
    color = glm::sqrt(color / (1.0f + 0.12f * color) * 1.12f) * 255.0f;
    EXPECT_RGB_NEAR(Centre(*Shot()), color.x, color.y, color.z, 2);
  }
}

// A flat mesh goes to the GPU welded, each face's look on the last corner of its triangles: seen
// from a corner, each of the three faces in view shows its own colour, unlit and lit.
TEST_P(RenderTest, AWeldedMeshShowsEachFaceInItsOwnColour) {
  for (bool unlit : {true, false}) {
    SCOPED_TRACE(unlit ? "unlit" : "lit");
    Engine::ResetForTests();
    Camera* cam = AddCamera("MainCamera", Vec3(-6, 5, -7), Vec3(0));
    if (!unlit) AddLight(Vec3(50, -30, 0));
    auto cube = Mesh::Box(Vec3(3));
    cube->uvs.clear();  // corners shared by the faces that meet there
    const Vec4 paint[3] = {{0.9f, 0.1f, 0.1f, 1}, {0.1f, 0.9f, 0.1f, 1}, {0.1f, 0.1f, 0.9f, 1}};
    const Vec3 facing[3] = {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}};  // the sides turned to the camera
    cube->colors.assign(cube->positions.size(), Vec4(1));
    for (size_t i = 0; i < cube->positions.size(); ++i)
      for (int f = 0; f < 3; ++f)
        if (glm::dot(cube->normals[i], facing[f]) > 0.9f) cube->colors[i] = paint[f];
    const size_t inputVertices = cube->positions.size();
    AddMesh("Cube", cube, Mat(Vec4(1), unlit), Vec3(0));
    const auto shot = Shot();
    ASSERT_TRUE(cube->glFlat) << "a flat mesh is welded";
    EXPECT_EQ(cube->vertexCount(), inputVertices) << "its own arrays are unchanged";
    for (int f = 0; f < 3; ++f) {
      SCOPED_TRACE(f);
      const glm::u8vec4 c = At(*shot, cam, facing[f] * 1.5f);
      // The face's own channel leads by far: no neighbour's colour is drawn on it.
      const int own = c[f], other = std::max(c[(f + 1) % 3], c[(f + 2) % 3]);
      EXPECT_GT(own, other + 80) << int(c.x) << " " << int(c.y) << " " << int(c.z);
      if (unlit) EXPECT_RGB_NEAR(c, paint[f].x * 255, paint[f].y * 255, paint[f].z * 255, 2);
    }
  }
}

// A palette is read without filtering: a face whose texture coordinates fall between two cells
// shows one of them, where a filtered texture blends them.
TEST_P(RenderTest, APaletteTextureShowsOneCellWhereAFilteredOneBlends) {
  const auto card = [](bool palette) {
    Engine::ResetForTests();
    AddCamera("MainCamera", Vec3(0, 0, -10), Vec3(0, 0, 0));
    for (bool lit : {false, true}) {
      auto m = Mat(Vec4(1), !lit);
      m->palette = palette;
      m->texture = Texture::FromPixels(2, 1, {255, 0, 0, 255, 0, 0, 255, 255});
      // Every corner at u = 0.5, the border between the red and the blue texel.
      m->scale = Vec2(0);
      m->offset = Vec2(0.5f);
      AddMesh(lit ? "Lit" : "Unlit", Mesh::Plane(Vec2(3)), m, Vec3(lit ? 2 : -2, 0, 0), Vec3(-90, 0, 0));
    }
  };
  for (bool palette : {false, true}) {
    SCOPED_TRACE(palette ? "palette" : "filtered");
    card(palette);
    auto t = Shot();
    for (Camera* cam : Camera::All())
      for (float x : {-2.0f, 2.0f}) {
        const auto c = At(*t, cam, Vec3(x, 0, 0));
        if (palette) {
          EXPECT_TRUE((c.x > 100 && c.z < 5) || (c.x < 5 && c.z > 100)) << int(c.x) << " " << int(c.z);
        } else {
          EXPECT_GT(c.x, 60);
          EXPECT_GT(c.z, 60);
        }
      }
  }
}

TEST_P(RenderTest, ParticlesAreDrawnFacingTheCamera) {
  Camera* cam = AddCamera("MainCamera", Vec3(0, 0, -10), Vec3(0, 0, 0));
  cam->backgroundColor = Vec4(0, 0, 0, 1);
  Node* fx = Node::Create("Effect");
  auto* ps = fx->AddComponent<ParticleSystem>();
  ps->emissionRate = 0;
  ps->startSpeed = Vec2(0);
  ps->startSize = Vec2(3);
  ps->startColor = Vec4(1, 0.8f, 0.2f, 1);
  ps->stopAction = ParticleSystem::kNone;
  ps->shapeRadius = 0;
  ps->Emit(1);
  auto t = Shot();
  const auto c = Centre(*t);
  EXPECT_GT(c.x, 200);
  EXPECT_GT(c.y, 150);
  EXPECT_LT(c.z, 80);
  EXPECT_EQ(Renderer::lastStats().particles, 1);
  // The dot fades out towards its rim: well outside it the background shows.
  EXPECT_RGB_NEAR(t->PixelAt(kW / 2 + kH / 3, kH / 2), 0, 0, 0, 1);
}

TEST_P(RenderTest, BrokenSurfaceShaderFallsBackToPlainColour) {
  Window::Close();
  Renderer::BreakSurfaceShaderForTests(true);
  const size_t before = Log::All().size();
  std::string err;
  ASSERT_TRUE(Window::OpenOffscreen(kW, kH, &err)) << err;
  Renderer::BreakSurfaceShaderForTests(false);
  EXPECT_TRUE(LoggedSince(before, "does not compile"));
  EXPECT_TRUE(Renderer::usingFallbackShader());
  Stage();
  EXPECT_RGB_NEAR(Centre(*Shot()), 230, 26, 26, 1);  // the box's material colour, flat
  Window::Close();  // the next test gets a working context
}

TEST_P(RenderTest, MissingResourcesDrawNothingAndDoNotStopTheFrame) {
  Camera* cam = Stage();
  cam->backgroundColor = Vec4(0, 0, 0, 1);
  Node* n = Node::Create("Ghost");
  auto* r = n->AddComponent<MeshRenderer>();
  r->mesh = "Models/DoesNotExist";
  r->materials = {"Materials/DoesNotExist"};
  auto broken = std::make_shared<Mesh>();
  broken->positions = {Vec3(0), Vec3(1, 0, 0), Vec3(0, 1, 0)};
  broken->normals.assign(3, Vec3(0, 0, -1));
  broken->indices = {0, 1, 7};
  broken->submeshes = {SubMesh{0, 3}};
  AddMesh("Broken", broken, Mat(Vec4(1)), Vec3(0, 3, 0));
  const size_t before = Log::All().size();
  auto t = Shot();
  EXPECT_TRUE(LoggedSince(before, "cannot be drawn"));
  const auto c = Centre(*t);
  EXPECT_GT(c.x, c.y + 60) << "the rest of the scene is drawn";
}

INSTANTIATE_TEST_SUITE_P(Api, RenderTest, ::testing::Values(GlApi::Desktop, GlApi::Gles), ApiName);

}  // namespace
