// The GL renderer, offscreen: small scenes (a plate, a box, a camera, a light) drawn through
// desktop GL 3.3 and through GLES 3.0, read back and checked where something must be visible.
#include <gtest/gtest.h>

#include <epoxy/gl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Resources.h"
#include "engine/platform/Screen.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderInternal.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Picture.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"

using namespace engine;

namespace {

constexpr int kW = 320, kH = 180;

std::shared_ptr<Material> Mat(Vec4 color, bool unlit = false, bool transparent = false) {
  auto m = std::make_shared<Material>();
  m->path = "(test)";
  m->color = color;
  m->unlit = unlit;
  m->transparent = transparent;
  return m;
}

Node* AddMesh(const char* name, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> mat, Vec3 pos,
              Vec3 euler = Vec3(0)) {
  Node* n = Node::Create(name);
  n->SetPosition(pos);
  n->SetEulerAngles(euler);
  auto* r = n->AddComponent<MeshRenderer>();
  r->SetMesh(std::move(mesh));
  r->SetMaterial(std::move(mat));
  return n;
}

// A quad of `size` facing -z (towards a camera on the -z side looking along +z).
Node* AddCard(const char* name, Vec4 color, Vec3 pos, float size = 2, bool transparent = false) {
  return AddMesh(name, Mesh::Plane(Vec2(size)), Mat(color, true, transparent), pos, Vec3(-90, 0, 0));
}

Camera* AddCamera(const char* name, Vec3 pos, Vec3 target) {
  Node* n = Node::Create(name);
  n->SetPosition(pos);
  const Vec3 d = glm::normalize(target - pos);
  n->SetEulerAngles(Vec3(glm::degrees(-std::asin(d.y)), glm::degrees(std::atan2(d.x, d.z)), 0));
  return n->AddComponent<Camera>();
}

Light* AddLight(Vec3 euler) {
  Node* n = Node::Create("Sun");
  n->SetEulerAngles(euler);
  return n->AddComponent<Light>();
}

glm::u8vec4 At(const Texture& t, Camera* cam, Vec3 world) {
  const Vec3 s = cam->WorldToScreenPoint(world);
  return t.PixelAt(static_cast<int>(s.x), t.height - 1 - static_cast<int>(s.y));
}

glm::u8vec4 Centre(const Texture& t) { return t.PixelAt(t.width / 2, t.height / 2); }

Vec3 ToLinearForTest(Vec3 srgb) { return srgb * srgb; }  // the renderer's gamma 2

float Luma(glm::u8vec4 c) { return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z; }

bool LoggedSince(size_t before, const std::string& needle) {
  const auto& all = Log::All();
  for (size_t i = before; i < all.size(); ++i)
    if (all[i].find(needle) != std::string::npos) return true;
  return false;
}

#define EXPECT_RGB_NEAR(c, r, g, b, tol) \
  do {                                   \
    EXPECT_NEAR((c).x, r, tol);          \
    EXPECT_NEAR((c).y, g, tol);          \
    EXPECT_NEAR((c).z, b, tol);          \
  } while (0)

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

const int kDefaultHandOver = RenderSettings::handOverTriangles;

class RenderTest : public ::testing::TestWithParam<GlApi> {
 protected:
  void SetUp() override {
    Engine::ResetForTests();
    Screen::SetSize(kW, kH);
    if (!Window::hasContext() || Window::currentApi() != GetParam()) {
      Window::Close();
      Window::SetPreferredApi(GetParam());
      std::string err;
      ASSERT_TRUE(Window::OpenOffscreen(kW, kH, &err)) << err;
    }
    ASSERT_TRUE(Renderer::ready());
    ASSERT_EQ(Renderer::gles(), GetParam() == GlApi::Gles);
  }
  void TearDown() override {
    Engine::ResetForTests();
    Renderer::SetUIDrawListProvider(nullptr);
    RenderSettings::instancing = true;
    RenderSettings::lodScale = 1;
    RenderSettings::handOverTriangles = kDefaultHandOver;
    Screen::SetSize(1280, 720);
  }

  // The plate, a red box on it, a camera looking at the box and a low sun from the left.
  Camera* Stage() {
    AddMesh("Ground", Mesh::Plane(Vec2(30, 30)), Mat(Vec4(0.6f, 0.6f, 0.6f, 1)), Vec3(0));
    box_ = AddMesh("Box", Mesh::Box(Vec3(2)), Mat(Vec4(0.9f, 0.1f, 0.1f, 1)), Vec3(0, 1, 0));
    AddLight(Vec3(55, 60, 0));
    return AddCamera("MainCamera", Vec3(0, 7, -9), Vec3(0, 1, 0));
  }
  std::shared_ptr<Texture> Shot() {
    auto t = Renderer::Capture();
    EXPECT_TRUE(t);
    EXPECT_EQ(t ? t->width : 0, kW);
    return t ? t : Texture::FromPixels(1, 1, {0, 0, 0, 0});
  }
  Node* box_ = nullptr;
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

TEST_P(RenderTest, ATilingTextureFarAwayShowsTheAverageOfItsTexels) {
  Camera* cam = AddCamera("MainCamera", Vec3(0, 0, -60), Vec3(0, 0, 0));
  // One-texel red and blue stripes, tiled many times over a small card: only mipmaps average them.
  std::vector<std::uint8_t> px(64 * 64 * 4);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      auto* p = &px[(static_cast<size_t>(y) * 64 + static_cast<size_t>(x)) * 4];
      p[0] = x % 2 ? 255 : 0;
      p[2] = x % 2 ? 0 : 255;
      p[3] = 255;
    }
  auto m = Mat(Vec4(1), true);
  m->texture = Texture::FromPixels(64, 64, std::move(px), "(stripes)");
  m->scale = Vec2(8);
  AddCard("Card", Vec4(1), Vec3(0))->GetComponent<MeshRenderer>()->SetMaterial(m);
  const auto c = At(*Shot(), cam, Vec3(0));
  EXPECT_GT(c.x, 60) << "a missing mip level leaves the texture black";
  EXPECT_GT(c.z, 60);
  EXPECT_NEAR(c.x, c.z, 40) << "red and blue in equal parts";
  EXPECT_LT(c.y, 30);
}

TEST_P(RenderTest, APictureFromAFileGivesUpItsPixelsOnceDrawnAndReadsThemAgainWhenNeeded) {
  // A picture file, red above blue; one card shows it whole, another tiles it far away.
  const auto dir = std::filesystem::temp_directory_path() / ("curbside-render-pictures-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "Textures");
  std::vector<std::uint8_t> px(64 * 64 * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    const bool top = i < px.size() / 2;
    px[i] = top ? 255 : 0;
    px[i + 2] = top ? 0 : 255;
    px[i + 3] = 255;
  }
  std::ofstream(dir / "Textures" / "Halves.png", std::ios::binary) << Picture::EncodePng(64, 64, px.data());
  Resources::SetOverlay(dir);
  Picture::ClearCache();
  auto picture = Picture::Load("Textures/Halves");
  ASSERT_TRUE(picture && picture->hasPixels());
  Camera* cam = AddCamera("MainCamera", Vec3(0, 0, -10), Vec3(0, 0, 0));
  auto whole = Mat(Vec4(1), true);
  whole->texture = picture;
  AddCard("Whole", Vec4(1), Vec3(-2, 0, 0), 3)->GetComponent<MeshRenderer>()->SetMaterial(whole);
  auto expectHalves = [&](const Texture& shot) {
    EXPECT_RGB_NEAR(At(shot, cam, Vec3(-2, 0.7f, 0)), 255, 0, 0, 2);
    EXPECT_RGB_NEAR(At(shot, cam, Vec3(-2, -0.7f, 0)), 0, 0, 255, 2);
  };
  expectHalves(*Shot());
  EXPECT_TRUE(picture->pixels.empty()) << "uploaded, the CPU copy goes";

  // Tiled, it needs mipmaps made from its pixels: they are read again, and given up again.
  auto tiled = Mat(Vec4(1), true);
  tiled->texture = picture;
  tiled->scale = Vec2(16);
  AddCard("Tiled", Vec4(1), Vec3(2, 0, 0), 1)->GetComponent<MeshRenderer>()->SetMaterial(tiled);
  const auto far = At(*Shot(), cam, Vec3(2, 0, 0));
  EXPECT_NEAR(far.x, far.z, 40) << "the mipmaps average red and blue";
  EXPECT_GT(far.x, 60);
  EXPECT_TRUE(picture->pixels.empty());

  // A new context uploads it again from the file.
  Window::Close();
  std::string err;
  ASSERT_TRUE(Window::OpenOffscreen(kW, kH, &err)) << err;
  expectHalves(*Shot());
  EXPECT_TRUE(picture->pixels.empty());

  // Its file gone, the next context has no pixels for it: one log line, the card plain white.
  Resources::SetOverlay("");
  std::filesystem::remove_all(dir);
  Window::Close();
  ASSERT_TRUE(Window::OpenOffscreen(kW, kH, &err)) << err;
  const size_t before = Log::All().size();
  EXPECT_RGB_NEAR(At(*Shot(), cam, Vec3(-2, 0.7f, 0)), 255, 255, 255, 2);
  EXPECT_TRUE(LoggedSince(before, "Textures/Halves"));
  Picture::ClearCache();
}

TEST_P(RenderTest, AMeshFromAFileGivesUpItsArraysOnceDrawnAndReadsThemAgainWhenNeeded) {
  // A red square facing the camera, in a mesh file of its own.
  const auto dir = std::filesystem::temp_directory_path() / ("curbside-render-meshes-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "Models");
  const char* kSquare = R"({"positions": [-1,-1,0, -1,1,0, 1,1,0, 1,-1,0], "colors": [1,0,0,1, 1,0,0,1, 1,0,0,1, 1,0,0,1],
    "submeshes": [[0,1,2, 0,2,3]]})";
  std::ofstream(dir / "Models" / "Square.mesh") << kSquare;
  Resources::SetOverlay(dir);
  Mesh::ClearCache();
  auto square = Mesh::Load("Models/Square");
  ASSERT_TRUE(square);
  Camera* cam = AddCamera("MainCamera", Vec3(0, 0, -10), Vec3(0, 0, 0));
  AddMesh("Square", square, Mat(Vec4(1), true), Vec3(0));
  auto red = [&] { EXPECT_RGB_NEAR(At(*Shot(), cam, Vec3(0)), 255, 0, 0, 2); };
  red();
  EXPECT_TRUE(square->arraysReleased() && square->positions.empty() && square->indices.empty())
      << "uploaded, the CPU copy goes";
  EXPECT_EQ(square->vertexCount(), 4u);
  EXPECT_EQ(square->triangleCount(), 2u);

  // Whoever reads the arrays gets them back from the file, as they were.
  ASSERT_TRUE(square->EnsureArrays());
  EXPECT_EQ(square->positions.size(), 4u);
  EXPECT_EQ(square->colors[3], Vec4(1, 0, 0, 1));
  EXPECT_EQ(square->indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));

  // A mesh made in memory has no file to read again: it keeps its arrays.
  auto plane = Mesh::Plane(Vec2(1));
  AddMesh("Plane", plane, Mat(Vec4(1), true), Vec3(3, 0, 0), Vec3(-90, 0, 0));
  red();
  EXPECT_FALSE(plane->arraysReleased());
  EXPECT_EQ(plane->positions.size(), 4u);

  // A new context uploads it again from the file.
  Window::Close();
  std::string err;
  ASSERT_TRUE(Window::OpenOffscreen(kW, kH, &err)) << err;
  red();
  EXPECT_TRUE(square->arraysReleased());

  // A file that changed shape, or is gone, is not taken: one log line, nothing drawn there.
  for (const bool gone : {false, true}) {
    if (gone) std::filesystem::remove_all(dir);
    else std::ofstream(dir / "Models" / "Square.mesh") << R"({"positions": [-1,-1,0, -1,1,0, 1,1,0], "submeshes": [[0,1,2]]})";
    Window::Close();
    ASSERT_TRUE(Window::OpenOffscreen(kW, kH, &err)) << err;
    const size_t before = Log::All().size();
    const auto c = At(*Shot(), cam, Vec3(0));
    EXPECT_LT(c.x, 200) << (gone ? "gone" : "changed") << ": the square is not drawn";
    EXPECT_TRUE(LoggedSince(before, "Models/Square")) << (gone ? "gone" : "changed");
    EXPECT_FALSE(square->EnsureArrays());
  }
  Resources::SetOverlay("");
  Mesh::ClearCache();
}

TEST_P(RenderTest, CoveredUploadsStopBetweenTheFormsOfARendererOnceTheBudgetIsSpent) {
  // A form is read from its file on first use (tens of milliseconds for a large one): a frame
  // whose budget is spent takes no further form, even of the same renderer.
  const auto dir = std::filesystem::temp_directory_path() / ("curbside-render-forms-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "Models");
  for (const char* name : {"Near", "Far", "Distant"})
    std::ofstream(dir / "Models" / (std::string(name) + ".mesh"))
        << R"({"positions": [-1,-1,0, -1,1,0, 1,1,0], "submeshes": [[0,1,2]]})";
  Resources::SetOverlay(dir);
  Mesh::ClearCache();
  auto* r = Node::Create("Forms")->AddComponent<MeshRenderer>();
  r->mesh = "Models/Near";
  r->lodMesh = "Models/Far";
  r->lodDistance = 10;
  r->distantMesh = "Models/Distant";
  r->distantDistance = 20;
  auto uploaded = [&] {
    int n = 0;
    for (const auto* m : {&r->sharedMesh(), &r->farMesh(), &r->distantFormMesh()}) n += *m && (*m)->glVao ? 1 : 0;
    return n;
  };
  // No time at all: each call still takes one form, and only one.
  for (int expected = 1; expected <= 3; ++expected) {
    EXPECT_FALSE(gl::PrepareSceneResources(0.0)) << "form " << expected;
    EXPECT_EQ(uploaded(), expected);
  }
  EXPECT_TRUE(gl::PrepareSceneResources(0.0)) << "everything is on the GPU";
  Resources::SetOverlay("");
  std::filesystem::remove_all(dir);
  Mesh::ClearCache();
}

std::shared_ptr<Mesh> OneTriangle() {
  const auto doc = ParseJson(
      R"({"positions": [-1, 0, 0, 0, 2, 0, 1, 0, 0], "normals": [0, 0, -1, 0, 0, -1, 0, 0, -1],
          "submeshes": [[0, 1, 2]]})");
  std::string err;
  auto m = doc ? Mesh::FromJson(*doc, "(one triangle)", &err) : nullptr;
  EXPECT_TRUE(m) << err;
  return m ? m : Mesh::Box(Vec3(1));
}

TEST(MeshRendererTiers, TheFarthestTierWhoseDistanceIsPassed) {
  MeshRenderer r;
  r.lodDistance = 20;
  r.distantDistance = 40;
  r.cullDistance = 60;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float distance, range;
    MeshRenderer::Tier tier;
  } cases[] = {{10, 1, MeshRenderer::kNear},    {20, 1, MeshRenderer::kNear},   {21, 1, MeshRenderer::kFar},
               {41, 1, MeshRenderer::kDistant}, {61, 1, MeshRenderer::kCulled}, {21, 2, MeshRenderer::kNear},
               {11, 0.5f, MeshRenderer::kFar},  {61, 0, MeshRenderer::kNear},   {nan, 1, MeshRenderer::kNear}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.distance << " m, range " << c.range);
    EXPECT_EQ(r.TierAt(c.distance, c.range), c.tier);
  }
  // A tier without a distance (or a broken one from a template) is passed over, never taken.
  for (float bad : {0.0f, -5.0f, nan}) {
    r.distantDistance = bad;
    EXPECT_EQ(r.TierAt(50, 1), MeshRenderer::kFar) << bad;
  }
}

TEST_P(RenderTest, EachTierTakesOverBeyondItsDistanceScaledForTheCamera) {
  Camera* cam = Stage();  // the box is about 11 m from the camera
  Light::All().front()->shadows = false;
  auto* r = box_->GetComponent<MeshRenderer>();
  r->SetFarMesh(Mesh::Plane(Vec2(2), Vec4(0.9f, 0.1f, 0.1f, 1)));
  r->SetDistantMesh(OneTriangle());
  r->lodDistance = 20;
  r->distantDistance = 40;
  r->cullDistance = 80;
  RenderSettings::lodScale = 1;
  Shot();
  const int ground = Renderer::lastStats().triangles - 12;
  struct Case {
    float lodScale, fieldOfView;
    int triangles;  // the box's tier
  } cases[] = {{1, 60, 12}, {0.5f, 60, 2}, {0.25f, 60, 1}, {0.1f, 60, 0},
               // Zoomed in, a far object looks near again.
               {0.25f, 20, 12}, {0.1f, 30, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "lodScale " << c.lodScale << ", field of view " << c.fieldOfView);
    RenderSettings::lodScale = c.lodScale;
    cam->fieldOfView = c.fieldOfView;
    Shot();
    EXPECT_EQ(Renderer::lastStats().triangles - ground, c.triangles);
  }
  // A distant form that does not load gives way to the far one, with one log line for all frames.
  cam->fieldOfView = 60;
  RenderSettings::lodScale = 0.25f;
  const size_t before = Log::All().size();
  r->distantMesh = "Models/NoSuchMesh";
  for (int i = 0; i < 3; ++i) Shot();
  EXPECT_EQ(Renderer::lastStats().triangles - ground, 2);
  size_t lines = 0;
  for (size_t i = before; i < Log::All().size(); ++i) lines += Log::All()[i].find("NoSuchMesh") != std::string::npos;
  EXPECT_EQ(lines, 1u);
  // Without a far form either, the near mesh stands in.
  r->lodMesh = "Models/NoSuchFarMesh";
  Shot();
  EXPECT_EQ(Renderer::lastStats().triangles - ground, 12);
}

TEST_P(RenderTest, TheFarthestFormThrowsTheShadow) {
  // The triangles of the frame that draws the shadow map whole, less those of the next one, which
  // reuses it: what went into the map. The box is near the camera in both runs.
  auto shadowTriangles = [&](bool distant) {
    Engine::ResetForTests();
    Stage();
    auto* r = box_->GetComponent<MeshRenderer>();
    r->SetFarMesh(Mesh::Plane(Vec2(2), Vec4(0.9f, 0.1f, 0.1f, 1)));
    r->lodDistance = 20;
    if (distant) {
      r->SetDistantMesh(OneTriangle());
      r->distantDistance = 40;
    }
    Shot();
    const int whole = Renderer::lastStats().triangles;
    Shot();
    EXPECT_TRUE(Renderer::lastStats().shadowMapReused);
    return whole - Renderer::lastStats().triangles;
  };
  EXPECT_EQ(shadowTriangles(false) - shadowTriangles(true), 2 - 1) << "the far plate's 2, then the distant form's 1";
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

INSTANTIATE_TEST_SUITE_P(Api, RenderTest, ::testing::Values(GlApi::Desktop, GlApi::Gles),
                         [](const ::testing::TestParamInfo<GlApi>& info) {
                           return info.param == GlApi::Gles ? "Gles" : "Desktop";
                         });

}  // namespace
