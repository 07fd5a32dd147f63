// The renderer's resources, offscreen: what goes to the GPU and when (pictures and meshes read
// from files, uploads behind a cover, mipmaps) and the level-of-detail forms each renderer picks.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>

#include "engine/Resources.h"
#include "engine/render/Picture.h"
#include "engine/render/RenderInternal.h"
#include "tests/engine/test_render_fixture.h"

namespace {

using namespace rendertest;

class RenderResourceTest : public RenderTest {};

TEST_P(RenderResourceTest, ATilingTextureFarAwayShowsTheAverageOfItsTexels) {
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

TEST_P(RenderResourceTest, APictureFromAFileGivesUpItsPixelsOnceDrawnAndReadsThemAgainWhenNeeded) {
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

TEST_P(RenderResourceTest, AMeshFromAFileGivesUpItsArraysOnceDrawnAndReadsThemAgainWhenNeeded) {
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

TEST_P(RenderResourceTest, CoveredUploadsStopBetweenTheFormsOfARendererOnceTheBudgetIsSpent) {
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

TEST_P(RenderResourceTest, EachTierTakesOverBeyondItsDistanceScaledForTheCamera) {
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

// A car's wheels go when its distant body, which has wheels of its own, takes over: not before (a
// wheelless body) and not after (wheels drawn twice), whatever the camera scales the distances by.
TEST_P(RenderResourceTest, APartOfItsParentsDistantFormGoesWhenThatFormIsDrawn) {
  Stage();  // the box is 10.8 m from the camera
  Light::All().front()->shadows = false;
  auto* body = box_->GetComponent<MeshRenderer>();
  body->SetDistantMesh(OneTriangle());
  body->distantDistance = 20;
  // A wheel beside the body, nearer the camera than the body's centre.
  Node* wheel = AddMesh("Wheel", Mesh::Plane(Vec2(0.5f)), Mat(Vec4(0.1f, 0.1f, 0.1f, 1)), Vec3(0, -0.5f, -1.5f));
  wheel->SetParent(box_, false);
  auto* part = wheel->GetComponent<MeshRenderer>();
  part->partOfParentDistantForm = true;
  RenderSettings::lodScale = 1;
  Shot();
  const int ground = Renderer::lastStats().triangles - 12 - 2;
  struct Case {
    float lodScale;
    bool bodyMesh;  // whether the body's distant form loads
    int triangles;  // the body's and the wheel's
  } cases[] = {{1, true, 12 + 2},      // the body near, and its wheel
               {0.56f, true, 12 + 2},   // 11.2 m: the body just short of its distant form
               {0.5f, true, 1},         // 10 m: the distant body alone
               {0.1f, true, 1},
               {0.1f, false, 12 + 2}};  // a distant form that does not load keeps the wheel
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "lodScale " << c.lodScale << (c.bodyMesh ? "" : ", no distant form"));
    if (!c.bodyMesh) body->distantMesh = "Models/NoSuchMesh";
    RenderSettings::lodScale = c.lodScale;
    Shot();
    EXPECT_EQ(Renderer::lastStats().triangles - ground, c.triangles);
  }
}

TEST_P(RenderResourceTest, TheFarthestFormThrowsTheShadow) {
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

INSTANTIATE_TEST_SUITE_P(Api, RenderResourceTest, ::testing::Values(GlApi::Desktop, GlApi::Gles), ApiName);

}  // namespace
