// The renderer's data, headless (no GL): mesh and material resources, renderers resolving them,
// camera matrices, and the CPU particle simulation.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/Template.h"
#include "engine/Time.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"

using namespace engine;

namespace {

// Callers take Log::All().size() before the step under test and pass it as the start index, so a
// line from an earlier step cannot satisfy the check. The match is a plain substring, which lets
// tests look for a resource path without fixing the rest of the wording.
bool LoggedSince(size_t before, const std::string& needle) {
  const auto& all = Log::All();
  for (size_t i = before; i < all.size(); ++i)
    if (all[i].find(needle) != std::string::npos) return true;
  return false;
}

// An assets overlay folder with the given files, removed again with the fixture.
class Overlay {
 public:
  // The counter gives each Overlay in the process a folder of its own, and whatever an earlier run
  // left under that name is removed before the files are written. SetOverlay comes last, when the
  // whole set of files is on disk.
  explicit Overlay(std::initializer_list<std::pair<std::string, std::string>> files) {
    dir_ = std::filesystem::temp_directory_path() / ("curbside-render-overlay-" + std::to_string(++count_));
    std::filesystem::remove_all(dir_);
    for (const auto& [path, text] : files) {
      std::filesystem::create_directories((dir_ / path).parent_path());
      // The stream is a temporary, so it is flushed and closed at the end of this statement,
      // before anything can load the file.
      std::ofstream(dir_ / path, std::ios::binary) << text;
    }
    Resources::SetOverlay(dir_);
  }
  // The overlay is switched off before its folder goes, so Resources is not left pointing at a
  // deleted directory.
  ~Overlay() {
    Resources::SetOverlay("");
    std::filesystem::remove_all(dir_);
  }

 private:
  std::filesystem::path dir_;
  static inline int count_ = 0;
};

// The winding agrees with the stored normals: for a = (0,0,0), b = (0,1,0), c = (1,0,0), the cross
// product (b - a) x (c - a) is (0,0,-1).
const char* kTriangle = R"({"positions": [0,0,0, 0,1,0, 1,0,0], "normals": [0,0,-1, 0,0,-1, 0,0,-1],
  "colors": [1,0,0,1, 0,1,0,1, 0,0,1,1], "submeshes": [[0,1,2]]})";

}  // namespace

TEST(MeshTest, ParsesTheFormatAndRefusesBrokenFiles) {
  std::string err;
  auto ok = Mesh::FromJson(*ParseJson(kTriangle), "tri", &err);
  ASSERT_TRUE(ok) << err;
  EXPECT_EQ(ok->vertexCount(), 3u);
  EXPECT_EQ(ok->triangleCount(), 1u);
  EXPECT_EQ(ok->boundsMax, Vec3(1, 1, 0));
  EXPECT_EQ(ok->colors[1], Vec4(0, 1, 0, 1));

  // Normals may be left out: they come from the faces, (b - a) x (c - a) pointing outwards.
  auto noNormals = Mesh::FromJson(*ParseJson(R"({"positions": [0,0,0, 0,1,0, 1,0,0], "submeshes": [[0,1,2]]})"), "n", &err);
  ASSERT_TRUE(noNormals) << err;
  // The faces give (0,1,0) x (1,0,0) = (0,0,-1), the same normal that kTriangle spells out.
  EXPECT_NEAR(noNormals->normals[0].z, -1.0f, 1e-6f);

  // Each entry must still be well-formed JSON, because the loop dereferences the result of
  // ParseJson; the fault has to lie in the mesh data. Examples are five position numbers where
  // triples are needed, index 3 with only vertices 0 to 2, and one normal for three vertices.
  const char* broken[] = {
      R"([1, 2, 3])",
      R"({"positions": [0,0,0, 1,1], "submeshes": [[0,0,0]]})",
      R"({"positions": [0,0,0, 0,1,0, 1,0,0], "submeshes": [[0,1,3]]})",
      R"({"positions": [0,0,0, 0,1,0, 1,0,0], "submeshes": [[0,1]]})",
      R"({"positions": [0,0,0, 0,1,0, 1,0,0], "submeshes": [[0,1,-2]]})",
      R"({"positions": [0,0,0, 0,1,0, 1,0,0], "normals": [0,0,1], "submeshes": [[0,1,2]]})",
      R"({"positions": [0,0,0, 0,1,0, 1,0,0], "uvs": [0,0, 1,1], "submeshes": [[0,1,2]]})",
      R"({"positions": [0,0,0, 0,"x",0, 1,0,0], "submeshes": [[0,1,2]]})",
      R"({"positions": [0,0,0, 0,1,0, 1,0,0]})",
      R"({"positions": [], "submeshes": [[]]})",
  };
  for (const char* b : broken) {
    SCOPED_TRACE(b);
    // Cleared for each case, otherwise the message left by the previous one would satisfy the
    // check that a refusal gives a reason.
    err.clear();
    EXPECT_EQ(Mesh::FromJson(*ParseJson(b), "bad", &err), nullptr);
    EXPECT_FALSE(err.empty());
  }
}

TEST(MeshTest, BuiltInShapesFaceOutwards) {
  for (auto mesh : {Mesh::Box(Vec3(2, 1, 3)), Mesh::Plane(Vec2(4, 4))}) {
    ASSERT_TRUE(mesh->Validate(nullptr));
    // A plane is flat, so its own centre lies in its surface and the outward test below would give
    // exactly 0. Lowering the reference point by 0.01 puts it just under the plane, and it stays
    // well inside the box, which is 1 high.
    const Vec3 centre = (mesh->boundsMin + mesh->boundsMax) * 0.5f - Vec3(0, 0.01f, 0);
    for (size_t i = 0; i < mesh->indices.size(); i += 3) {
      const Vec3 a = mesh->positions[mesh->indices[i]], b = mesh->positions[mesh->indices[i + 1]],
                 c = mesh->positions[mesh->indices[i + 2]];
      const Vec3 n = glm::cross(b - a, c - a);
      // Two separate checks: here the winding must agree with the stored normal, and the next line
      // makes sure that the winding points away from the centre. A shape with both winding and
      // normals reversed would pass this one alone.
      EXPECT_GT(glm::dot(n, mesh->normals[mesh->indices[i]]), 0.0f) << "triangle " << i / 3;
      EXPECT_GT(glm::dot(n, (a + b + c) / 3.0f - centre), 0.0f) << "triangle " << i / 3 << " faces inwards";
    }
  }
}

TEST(MeshTest, RenderersResolveResourcesAndSurviveMissingOnes) {
  Engine::ResetForTests();
  Overlay overlay({{"Models/Tri.mesh", kTriangle},
                   {"Models/Broken.mesh", "{ not json"},
                   {"Materials/Red.mat", R"({"color": [1,0,0,1], "emissive": [0.1,0,0], "transparent": true})"},
                   {"Materials/BadType.mat", R"({"color": "red"})"}});
  // The caches are emptied once the overlay is in place, so a mesh or material loaded by an
  // earlier test cannot stand in for the files written here.
  Mesh::ClearCache();
  Material::ClearCache();

  Node* n = Node::Create("Thing");
  auto* r = n->AddComponent<MeshRenderer>();
  r->mesh = "Models/Tri";
  r->materials = {"Materials/Red", "Materials/Nope"};
  ASSERT_TRUE(r->sharedMesh());
  // The path differs in case from the one on the renderer, yet the same object has to come back.
  EXPECT_EQ(r->sharedMesh(), Resources::Load<Mesh>("models/tri"));  // one parse per file
  EXPECT_EQ(r->GetMaterial(0)->color, Vec4(1, 0, 0, 1));
  EXPECT_TRUE(r->GetMaterial(0)->transparent);
  EXPECT_EQ(r->GetMaterial(1), Material::Fallback());
  EXPECT_EQ(r->GetMaterial(7), Material::Fallback());  // the last material repeats

  // One mark serves the three failures below, which works because each check looks for a different
  // path.
  const size_t before = Log::All().size();
  r->mesh = "Models/Broken";
  // Assigning a new path is enough: the renderer must drop the mesh it resolved before and not go
  // on returning Models/Tri.
  EXPECT_EQ(r->sharedMesh(), nullptr);
  EXPECT_TRUE(LoggedSince(before, "Models/Broken"));
  r->mesh = "Models/Missing";
  EXPECT_EQ(r->sharedMesh(), nullptr);
  EXPECT_TRUE(LoggedSince(before, "Models/Missing"));
  EXPECT_EQ(Material::Load("Materials/BadType"), nullptr);
  EXPECT_TRUE(LoggedSince(before, "Materials/BadType"));

  // Swapping a material in code keeps the template paths in step (dumps and clones).
  r->mesh = "Models/Tri";
  ASSERT_TRUE(r->SetMaterial("Materials/Red", 1));
  EXPECT_EQ(r->materials[1], "Materials/Red");
  Node* copy = Instantiate(n, nullptr);
  auto* rc = copy->GetComponent<MeshRenderer>();
  ASSERT_TRUE(rc);
  EXPECT_EQ(rc->materials, r->materials);
  EXPECT_EQ(rc->GetMaterial(1), r->GetMaterial(1));
  Engine::ResetForTests();
  // Emptied again so that later tests do not get resources that came from this overlay.
  Mesh::ClearCache();
  Material::ClearCache();
}

TEST(MeshTest, WorldBoundsFollowTheNode) {
  Engine::ResetForTests();
  Node* parent = Node::Create("P");
  Node* n = Node::Create("Box", parent);
  auto* r = n->AddComponent<MeshRenderer>();
  r->SetMesh(Mesh::Box(Vec3(2, 2, 2)));
  Vec3 mn, mx;
  ASSERT_TRUE(r->GetWorldBounds(mn, mx));
  EXPECT_EQ(mn, Vec3(-1));
  parent->SetLocalPosition(Vec3(10, 0, 0));
  n->SetLocalEulerAngles(Vec3(0, 45, 0));
  ASSERT_TRUE(r->GetWorldBounds(mn, mx));
  // Turned 45 degrees about y, the corner at (1, 1) in x and z reaches cos 45 + sin 45 = 1.414
  // along each axis. With the parent at x = 10, the smallest x is 8.586, while the largest z stays
  // 1.414.
  EXPECT_NEAR(mn.x, 10 - std::sqrt(2.0f), 1e-4f);
  EXPECT_NEAR(mx.z, std::sqrt(2.0f), 1e-4f);
  Engine::ResetForTests();
}

TEST(CameraTest, MatricesMapTheViewAsExpected) {
  Engine::ResetForTests();
  Screen::SetSize(1280, 720);
  Node* n = Node::Create("Cam");
  auto* cam = n->AddComponent<Camera>();
  n->SetPosition(Vec3(0, 2, -10));
  // Straight ahead along +z is the centre of the view; +x is to the right, +y up.
  Vec3 v = cam->WorldToViewportPoint(Vec3(0, 2, 0));
  EXPECT_NEAR(v.x, 0.5f, 1e-5f);
  EXPECT_NEAR(v.y, 0.5f, 1e-5f);
  // The z of a viewport point is the distance ahead of the camera in world units: from z = -10 to
  // z = 0 is 10.
  EXPECT_NEAR(v.z, 10.0f, 1e-4f);
  EXPECT_GT(cam->WorldToViewportPoint(Vec3(1, 2, 0)).x, 0.5f);
  EXPECT_GT(cam->WorldToViewportPoint(Vec3(0, 3, 0)).y, 0.5f);
  // A camera turned 90 degrees about y looks along +x.
  n->SetEulerAngles(Vec3(0, 90, 0));
  v = cam->WorldToViewportPoint(Vec3(10, 2, -10));
  EXPECT_NEAR(v.x, 0.5f, 1e-4f);
  EXPECT_NEAR(v.z, 10.0f, 1e-4f);
  // Rays go back through the points they came from.
  const Vec3 world(3, 1, -8);
  const Vec3 screen = cam->WorldToScreenPoint(world);
  const Ray ray = cam->ScreenPointToRay(Vec2(screen));
  // This is the point on the ray closest to the original one. The dot product is a distance along
  // the ray only if the direction has unit length, so the check relies on that too.
  const Vec3 back = ray.origin + ray.direction * glm::dot(world - ray.origin, ray.direction);
  EXPECT_NEAR(glm::length(back - world), 0.0f, 1e-3f);
  // A custom projection replaces the automatic one until reset.
  const Mat4 mirrored = cam->projectionMatrix() * glm::scale(Mat4(1), Vec3(-1, 1, 1));
  cam->SetProjectionMatrix(mirrored);
  // Looking along +x, the camera's right is -z.
  EXPECT_LT(cam->WorldToViewportPoint(Vec3(10, 2, -11)).x, 0.5f);  // left of the axis now
  cam->ResetProjectionMatrix();
  EXPECT_GT(cam->WorldToViewportPoint(Vec3(10, 2, -11)).x, 0.5f);
  Engine::ResetForTests();
}

TEST(CameraTest, NamedRenderTargetsAreSharedAndSized) {
  Engine::ResetForTests();
  RenderTargets::Clear();
  Node* n = Node::Create("LeftCamera");
  auto* cam = n->AddComponent<Camera>();
  cam->targetTexture = "LeftMirror";
  cam->targetTextureSize = Vec2(256, 128);
  auto t = cam->GetTargetTexture();
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->isRenderTarget);
  EXPECT_EQ(t, RenderTargets::Find("LeftMirror"));
  // The shape comes from the 256 by 128 target, 256 / 128 = 2, and not from the screen.
  EXPECT_FLOAT_EQ(cam->aspect(), 2.0f);
  cam->rect = Vec4(0, 0, 0.5f, 1);
  // The rect is a fraction of the target: half of 256 is 128 wide, and the full height is 128.
  EXPECT_EQ(cam->pixelRect(), Vec4(0, 0, 128, 128));
  EXPECT_EQ(Camera::main(), nullptr);  // a texture camera is not the main camera
  Engine::ResetForTests();
  RenderTargets::Clear();
}

// ---- Particles

namespace {
// The fixed seed makes each run draw the same random values. The node is handed back through the
// reference so that a test can move it or watch for its removal.
ParticleSystem* MakeSystem(Node*& node) {
  node = Node::Create("Effect");
  auto* ps = node->AddComponent<ParticleSystem>();
  ps->randomSeed = 7;
  return ps;
}
}  // namespace

TEST(ParticleTest, BurstsMoveAgeAndRemoveTheirNode) {
  Engine::ResetForTests();
  Node* node = nullptr;
  ParticleSystem* ps = MakeSystem(node);
  ps->emissionRate = 0;
  ps->bursts = {{0.0f, 20}, {0.5f, 5}};
  ps->duration = 1.0f;
  ps->startLifetime = Vec2(1.2f, 1.2f);
  ps->startSpeed = Vec2(2, 2);
  ps->shape = ParticleSystem::kSphere;
  // With radius 0 every particle starts exactly at the origin, so its distance from there depends
  // on speed and age alone.
  ps->shapeRadius = 0;
  // The finished effect destroys its node and the component with it. From then on only this
  // reference may be asked, as node and ps would dangle.
  NodeRef ref(node);

  Engine::RunFrames(1);
  EXPECT_EQ(ps->particleCount(), 20u);
  // Frames step 1/60 s, so 31 frames make about 0.52 s and the second burst has just fired: 20 +
  // 5.
  Engine::RunFrames(30);  // past 0.5 s
  EXPECT_EQ(ps->particleCount(), 25u);
  // Each particle left the origin at 2 m/s.
  for (const auto& p : ps->particles()) EXPECT_NEAR(glm::length(p.position), 2.0f * p.age, 1e-3f);
  Engine::RunFrames(60);  // the first burst died at 1.2 s, the second lives to 1.7 s
  EXPECT_EQ(ps->particleCount(), 5u);
  EXPECT_TRUE(ref);
  // 111 frames are 1.85 s, past both the 1 s duration and the last death at 1.7 s.
  Engine::RunFrames(20);
  EXPECT_FALSE(ref) << "a finished one-shot effect removes its node";
  Engine::ResetForTests();
}

TEST(ParticleTest, RatesLoopsGravityAndCaps) {
  Engine::ResetForTests();
  Node* node = nullptr;
  ParticleSystem* ps = MakeSystem(node);
  ps->emissionRate = 30;
  ps->looping = true;
  ps->duration = 0.5f;
  ps->startLifetime = Vec2(10, 10);
  ps->startSpeed = Vec2(0, 0);
  ps->gravityModifier = 1;
  NodeRef ref(node);
  Engine::RunFrames(60);  // one second at 30 per second
  EXPECT_NEAR(static_cast<int>(ps->particleCount()), 30, 1);
  // The oldest particle has fallen about g t^2 / 2.
  float lowest = 0;
  for (const auto& p : ps->particles()) lowest = std::min(lowest, p.position.y);
  // After one second that is -4.905; the tolerance allows for the frame steps and for the first
  // particle being born slightly after the start.
  EXPECT_NEAR(lowest, -0.5f * 9.81f, 0.3f);
  ps->maxParticles = 40;
  // Two more seconds would add 60 to the 30 already there, and with a lifetime of 10 s none has
  // died, so only the cap can hold the count at 40.
  Engine::RunFrames(120);
  EXPECT_EQ(ps->particleCount(), 40u);
  EXPECT_TRUE(ref) << "a looping effect stays";
  // Stop: no more particles, and once the live ones are gone the stop action runs.
  ps->Stop(true);
  Engine::RunFrames(2);
  EXPECT_FALSE(ref);
  Engine::ResetForTests();
}

TEST(ParticleTest, ColourAndSizeOverLifeAndSimulationSpace) {
  Engine::ResetForTests();
  Node* node = nullptr;
  ParticleSystem* ps = MakeSystem(node);
  ps->emissionRate = 0;
  ps->startLifetime = Vec2(1, 1);
  ps->startSpeed = Vec2(0, 0);
  ps->startSize = Vec2(2, 2);
  ps->startColor = Vec4(1, 1, 1, 0.5f);
  ps->colorOverLifetime = {{1.0f, Vec4(0, 0, 1, 0)}, {0.0f, Vec4(1, 0, 0, 1)}};  // any order
  ps->sizeOverLifetime = {{0.0f, 1.0f}, {1.0f, 0.0f}};
  // Without this the effect could remove its node once it has no particles left, and the steps
  // below go on using both node and ps.
  ps->stopAction = ParticleSystem::kNone;
  ps->shapeRadius = 0;
  ps->Emit(1);
  // Half of the 1 s life puts every curve midway: colour (0.5, 0, 0.5), alpha 0.5 * 0.5 = 0.25,
  // size 2 * 0.5 = 1.
  ps->Simulate(0.5f);
  ASSERT_EQ(ps->particleCount(), 1u);
  const auto& p = ps->particles()[0];
  EXPECT_NEAR(p.color.x, 0.5f, 1e-4f);
  EXPECT_NEAR(p.color.z, 0.5f, 1e-4f);
  EXPECT_NEAR(p.color.w, 0.25f, 1e-4f);  // start alpha times the key's
  EXPECT_NEAR(p.size, 1.0f, 1e-4f);

  // Local particles ride with their node; world particles stay where they were born.
  ps->simulationSpace = ParticleSystem::kLocal;
  node->SetPosition(Vec3(5, 0, 0));
  EXPECT_NEAR(ps->WorldPosition(p).x, 5.0f, 1e-4f);
  // The reference p must not be used past this point, as its particle is gone; the later checks
  // fetch particles()[0] afresh.
  ps->Clear();
  ps->simulationSpace = ParticleSystem::kWorld;
  ps->Emit(1);
  // The particle was born with the node at x = 5, so it has to stay there when the node moves to
  // -5.
  node->SetPosition(Vec3(-5, 0, 0));
  EXPECT_NEAR(ps->WorldPosition(ps->particles()[0]).x, 5.0f, 1e-4f);

  // Frozen game time freezes particles, unless they run on real time.
  const Vec3 before = ps->particles()[0].position;
  // Set after the birth of the live particle, so it affects later ones only; this one keeps its
  // zero speed, as the last position check shows.
  ps->startSpeed = Vec2(1, 1);
  Time::timeScale = 0;
  Engine::RunFrames(5);
  EXPECT_EQ(ps->particles()[0].age, 0.0f);
  ps->useUnscaledTime = true;
  Engine::RunFrames(5);
  EXPECT_GT(ps->particles()[0].age, 0.0f);
  EXPECT_EQ(ps->particles()[0].position, before);  // it was born still
  // The time scale is global, so it is put back for the tests that follow.
  Time::timeScale = 1;
  Engine::ResetForTests();
}

TEST(ParticleTest, TemplatesSetEverySetting) {
  Engine::ResetForTests();
  auto json = ParseJson(R"({"name": "Particle_Test", "components": [{"class": "ParticleSystem", "fields": {
      "duration": 0.3, "looping": false, "startLifetime": [0.2, 0.4], "bursts": [{"time": 0, "count": 12}],
      "colorOverLifetime": [{"time": 0, "color": [1, 1, 0, 1]}, {"time": 1, "color": [1, 0, 0, 0]}],
      "sizeOverLifetime": [{"time": 0, "size": 0.5}], "simulationSpace": 1, "additive": true}}]})");
  ASSERT_TRUE(json);
  Node* n = InstantiateJson(*json, nullptr, "test");
  ASSERT_TRUE(n);
  auto* ps = n->GetComponent<ParticleSystem>();
  ASSERT_TRUE(ps);
  EXPECT_EQ(ps->bursts.size(), 1u);
  EXPECT_EQ(ps->colorOverLifetime.size(), 2u);
  EXPECT_TRUE(ps->additive);
  EXPECT_EQ(ps->simulationSpace, ParticleSystem::kWorld);
  NodeRef ref(n);
  Engine::RunFrames(1);
  EXPECT_EQ(ps->particleCount(), 12u);
  // The effect lasts 0.3 s and its burst particles at most 0.4 s, so by 41 frames, about 0.68 s,
  // it has finished and taken its node along.
  Engine::RunFrames(40);
  EXPECT_FALSE(ref);
  Engine::ResetForTests();
}
