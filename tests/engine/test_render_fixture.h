/*
 * Runs each test against one graphics API given as its parameter. A test builds nodes with the Add
 * helpers or Stage, calls Shot to get a texture, then samples it with At or Centre and compares
 * the bytes with a tolerance. Engine, Screen, Window and RenderSettings are process-wide state, so
 * SetUp and TearDown bracket every test with resets, while an open window carries over to the next
 * test.
 */
#pragma once
// The offscreen renderer's test fixture: a window of its own for desktop GL 3.3 and for GLES 3.0,
// small scenes built from a few helpers, and the picture read back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/platform/Screen.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"

namespace rendertest {

using namespace engine;

constexpr int kW = 320, kH = 180;

inline std::shared_ptr<Material> Mat(Vec4 color, bool unlit = false, bool transparent = false) {
  auto m = std::make_shared<Material>();
  m->path = "(test)";
  m->color = color;
  m->unlit = unlit;
  m->transparent = transparent;
  return m;
}

inline Node* AddMesh(const char* name, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> mat, Vec3 pos,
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
inline Node* AddCard(const char* name, Vec4 color, Vec3 pos, float size = 2, bool transparent = false) {
  // Unlit, so scene lights do not shift the colour a test expects; the -90 pitch stands the flat
  // plane upright.
  return AddMesh(name, Mesh::Plane(Vec2(size)), Mat(color, true, transparent), pos, Vec3(-90, 0, 0));
}

inline Camera* AddCamera(const char* name, Vec3 pos, Vec3 target) {
  Node* n = Node::Create(name);
  n->SetPosition(pos);
  const Vec3 d = glm::normalize(target - pos);
  // Pitch is negated because looking down is a positive x angle. Stage's camera looks along (0,
  // -6, 9), so d.y is about -0.555, giving pitch 33.7 and yaw 0. The target must differ from pos,
  // or normalize divides by zero.
  n->SetEulerAngles(Vec3(glm::degrees(-std::asin(d.y)), glm::degrees(std::atan2(d.x, d.z)), 0));
  return n->AddComponent<Camera>();
}

inline Light* AddLight(Vec3 euler) {
  Node* n = Node::Create("Sun");
  n->SetEulerAngles(euler);
  return n->AddComponent<Light>();
}

inline glm::u8vec4 At(const Texture& t, Camera* cam, Vec3 world) {
  const Vec3 s = cam->WorldToScreenPoint(world);
  // Screen y grows upwards but image rows grow downwards: at height 180, y 0.5 lands in row 179.
  // Nothing is clamped here, so the point must be in view.
  return t.PixelAt(static_cast<int>(s.x), t.height - 1 - static_cast<int>(s.y));
}

inline glm::u8vec4 Centre(const Texture& t) { return t.PixelAt(t.width / 2, t.height / 2); }

inline Vec3 ToLinearForTest(Vec3 srgb) { return srgb * srgb; }  // the renderer's gamma 2

inline float Luma(glm::u8vec4 c) { return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z; }

// Takes the log's size from before the action under test, so older matching entries do not count.
inline bool LoggedSince(size_t before, const std::string& needle) {
  const auto& all = Log::All();
  for (size_t i = before; i < all.size(); ++i)
    if (all[i].find(needle) != std::string::npos) return true;
  return false;
}

// Alpha is not compared. The argument c is expanded three times, so pass a stored pixel, not a
// call that captures.
#define EXPECT_RGB_NEAR(c, r, g, b, tol) \
  do {                                   \
    EXPECT_NEAR((c).x, r, tol);          \
    EXPECT_NEAR((c).y, g, tol);          \
    EXPECT_NEAR((c).z, b, tol);          \
  } while (0)

// Copied at startup, before tests change the setting, for TearDown to restore.
inline const int kDefaultHandOver = RenderSettings::handOverTriangles;

class RenderTest : public ::testing::TestWithParam<GlApi> {
 protected:
  void SetUp() override {
    Engine::ResetForTests();
    Screen::SetSize(kW, kH);
    // Reopens only when the API changes or no context exists.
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
  // A failed capture is recorded without stopping the test; the 1x1 fallback keeps the result safe
  // to dereference.
  std::shared_ptr<Texture> Shot() {
    auto t = Renderer::Capture();
    EXPECT_TRUE(t);
    EXPECT_EQ(t ? t->width : 0, kW);
    return t ? t : Texture::FromPixels(1, 1, {0, 0, 0, 0});
  }
  // Null until Stage runs.
  Node* box_ = nullptr;
};

inline std::string ApiName(const ::testing::TestParamInfo<GlApi>& info) {
  return info.param == GlApi::Gles ? "Gles" : "Desktop";
}

}  // namespace rendertest
