#include "engine/render/Renderer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Startup.h"
#include "engine/Time.h"
#include "engine/platform/Screen.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/Picture.h"
#include "engine/render/RenderInternal.h"
#include "engine/render/RenderSettings.h"

namespace engine {

using namespace gl;

// ---- Public API

bool Renderer::ready() { return S().ready; }
bool Renderer::gles() { return S().gles; }

bool Renderer::EnsureContext() {
  if (S().ready) return true;
  std::string err;
  if (!Window::OpenOffscreen(Screen::width(), Screen::height(), &err)) {
    Log::Write("Renderer: no offscreen GL context: " + err);
    return false;
  }
  return S().ready;
}

bool Renderer::OnContextCreated(bool gles) {
  auto& s = S();
  if (s.ready) OnContextLost();
  s.gles = gles;
  const int version = epoxy_gl_version();
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const char* versionText = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  if ((gles && version < 30) || (!gles && version < 33)) {
    Log::Write(std::string("Renderer: OpenGL ") + (versionText ? versionText : "?") + " is too old (3.3 or ES 3.0 needed)");
    return false;
  }
  Texture::releaseGpu = ReleaseTexture;
  Mesh::releaseGpu = ReleaseMesh;
  if (!BuildPrograms()) {
    Log::Write("Renderer: the basic shaders do not build; nothing can be drawn");
    return false;
  }
  MakeStaticResources();
  glGetIntegerv(GL_MAX_SAMPLES, &s.maxSamples);
  s.noMultisampling = false;
  GLint depthBits = 0;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depthBits);
  s.windowDepth = glGetError() == GL_NO_ERROR && depthBits >= 16;
  const std::string name = renderer ? renderer : "";
  s.software = name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos ||
               name.find("SwiftShader") != std::string::npos;
  s.ready = true;
  WarmUpContext();
  Log::Write(std::string("Renderer: ") + (versionText ? versionText : "?") + " on " + (renderer ? renderer : "?"));
  return true;
}

void Renderer::OnContextLost() {
  auto& s = S();
  if (s.ready) {
    // The context is still current here: free what we made.
    FlushDeletes();
    for (Texture* t : s.textures) {
      if (t->glName) glDeleteTextures(1, &t->glName);
      if (t->glDepthName) glDeleteRenderbuffers(1, &t->glDepthName);
      if (t->glFramebuffer) glDeleteFramebuffers(1, &t->glFramebuffer);
    }
    for (Mesh* m : s.meshes) {
      if (m->glVao) glDeleteVertexArrays(1, &m->glVao);
      if (m->glVbo) glDeleteBuffers(1, &m->glVbo);
      if (m->glIbo) glDeleteBuffers(1, &m->glIbo);
    }
    DeleteFrameTarget(s.frame);
    for (auto& u : s.surfaces)
      if (u.id) glDeleteProgram(u.id);
    for (GLuint p : {s.shadow.id, s.plain.id, s.particle.id, s.ui.id})
      if (p) glDeleteProgram(p);
    for (GLuint smp : {s.samplerRepeatMip, s.samplerRepeat, s.samplerClamp, s.samplerClampNearest})
      if (smp) glDeleteSamplers(1, &smp);
    for (GLuint t : {s.white, s.dot, s.backupShadowTex, s.staticShadowTex, s.pendingShadowTex})
      if (t) glDeleteTextures(1, &t);
    for (GLuint fb : {s.backupShadowFbo, s.staticShadowFbo, s.pendingShadowFbo})
      if (fb) glDeleteFramebuffers(1, &fb);
    for (GLuint b : {s.instanceVbo, s.particleVbo, s.quadIbo, s.uiVbo, s.uiIbo})
      if (b) glDeleteBuffers(1, &b);
    for (GLuint v : {s.particleVao, s.uiVao})
      if (v) glDeleteVertexArrays(1, &v);
    if (s.frameDone) glDeleteSync(s.frameDone);
  }
  s.frameDone = nullptr;
  for (Texture* t : s.textures) {
    t->glName = t->glDepthName = t->glFramebuffer = 0;
    t->uploadedVersion = 0;
  }
  for (Mesh* m : s.meshes) {
    m->glVao = m->glVbo = m->glIbo = 0;
    m->uploadedVersion = 0;
  }
  s.textures.clear();
  s.textureSizes.clear();
  s.uploadedPictures.clear();
  s.meshes.clear();
  s.badMeshes.clear();
  s.pending = PendingDeletes{};
  for (auto& u : s.surfaces) u = SurfaceProgram{};
  s.samplerRepeatMip = s.samplerRepeat = s.samplerClamp = s.samplerClampNearest = 0;
  s.mipVersions.clear();
  s.boundProgram = 0;
  s.shadow = s.plain = s.particle = s.ui = SimpleProgram{};
  s.white = s.dot = s.backupShadowTex = s.backupShadowFbo = s.staticShadowTex = s.staticShadowFbo = 0;
  s.pendingShadowTex = s.pendingShadowFbo = 0;
  s.backupW = s.backupH = 0;
  s.staticValid = false;
  s.pendingShadow = PendingShadow{};
  s.movingDrawn = false;
  s.shadowRes = 0;
  s.instanceVbo = s.particleVbo = s.quadIbo = s.uiVbo = s.uiIbo = s.particleVao = s.uiVao = 0;
  s.frame = FrameTarget{};
  s.ready = false;
}

namespace {
// Shadow triangles a frame may spend redrawing the cached map: in play a share that keeps the
// frame ordinary on a software renderer, behind a cover as much as a frame can hide.
constexpr int kPlayShadowTriangles = 8000;
constexpr int kCoveredShadowTriangles = 40000;
// This thread's time a covered frame spends uploading the scene's meshes and textures.
constexpr double kCoveredUploadMs = 12.0;

// What one frame carries from step to step.
struct FrameContext {
  bool toWindow = false;
  int width = 0, height = 0;
  std::vector<Camera*> cameras;
  FrameLight light;
  bool uploaded = true;     // nothing the scene draws is left to upload
  bool shadowReady = true;  // the cached shadow map is complete for this frame's casters
};

void BeginFrame(FrameContext& f) {
  auto& s = S();
  // The last frame goes on screen before this one is drawn into the back buffer it leaves.
  Window::FinishPresent();
  if (s.frameDone) {
    // The game's own work for this frame has overlapped the last frame's drawing. A second of
    // waiting means a driver that lost the fence: the frame goes on.
    glClientWaitSync(s.frameDone, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000ull);
    glDeleteSync(s.frameDone);
    s.frameDone = nullptr;
  }
  FlushDeletes();
  s.stats = RenderStats{};
  const int samples = RenderSettings::msaaSamples >= 0 ? RenderSettings::msaaSamples : (f.toWindow && s.software ? 0 : 4);
  EnsureFrameTarget(f.width, f.height, samples, f.toWindow);
  // Screen cameras after those that draw into textures; each group by depth, then by age.
  for (Camera* c : Camera::All())
    if (c->isActiveAndEnabled()) f.cameras.push_back(c);
  std::stable_sort(f.cameras.begin(), f.cameras.end(), [](Camera* a, Camera* b) {
    const bool ta = a->GetTargetTexture() != nullptr, tb = b->GetTargetTexture() != nullptr;
    if (ta != tb) return ta;
    return a->depth < b->depth;
  });
  f.light = CollectLight();
}

void UploadStep(FrameContext& f) {
  auto& s = S();
  if (s.cover == CoverState::None) return;
  // The frame that puts the cover up already pays for the cover's own first draw (its pictures,
  // its texts) and for the last scene's resources going: the uploads start with the next one.
  if (s.coveredFrames++ == 0) {
    f.uploaded = false;
    return;
  }
  f.uploaded = PrepareSceneResources(kCoveredUploadMs);
}

void ShadowMapStep(FrameContext& f) {
  const CoverState cover = S().cover;
  if (!f.light.shadows || cover == CoverState::Building) return;
  // Behind the cover the map waits for the uploads: it would make them itself, all in one frame.
  if (cover == CoverState::Settling && !f.uploaded) {
    f.shadowReady = false;
    return;
  }
  Camera* main = Camera::main();
  const int budget = cover == CoverState::Settling ? kCoveredShadowTriangles : kPlayShadowTriangles;
  if (!main || !RenderShadowMap(*main, f.light, budget, &f.shadowReady)) f.light.shadows = false;
}

void ClearFrameStep(FrameContext& f) {
  glBindFramebuffer(GL_FRAMEBUFFER, S().frame.drawFbo());
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, f.width, f.height);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void CamerasStep(FrameContext& f) {
  auto& s = S();
  // Behind the cover the cameras draw once, unseen, when the rest is ready: what a first draw
  // costs (shader variants, mipmaps) is paid there.
  if (s.cover == CoverState::Building) return;
  if (s.cover == CoverState::Settling) {
    if (s.coverReady || !f.uploaded || !f.shadowReady) return;
    s.coverReady = true;
  }
  for (Camera* c : f.cameras) {
    auto target = c->GetTargetTexture();
    GLuint fbo = s.frame.drawFbo();
    if (target) {
      EnsureRenderTarget(*target);
      fbo = target->glFramebuffer;
    }
    RenderCamera(*c, f.light, fbo);
    s.invert = false;  // a hook that forgot to restore it does not flip the next camera
  }
}

void OverlayStep(FrameContext& f) {
  auto& s = S();
  glBindFramebuffer(GL_FRAMEBUFFER, s.frame.drawFbo());
  if (s.uiProvider) DrawUIList(s.uiProvider(), f.width, f.height);
  // Over a copy: a handler may add or remove handlers.
  for (auto handlers = s.guiHandlers; auto& [id, fn] : handlers) fn();
  DrawDebugTexts(f.width, f.height);
  s.texts.clear();
}

void ResolveStep(FrameContext& f) {
  const auto& fr = S().frame;
  const int W = f.width, H = f.height;
  if (!fr.window && fr.samples > 0) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fr.msFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fr.fbo);
    glBlitFramebuffer(0, 0, W, H, 0, 0, W, H, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  if (f.toWindow && !fr.window) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fr.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, W, H, 0, 0, W, H, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  S().frameDone = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  ReleaseUploadedPixels();
}

void CheckErrorsStep(FrameContext&) {
  if (const GLenum e = glGetError(); e != GL_NO_ERROR) {
    static int logged = 0;
    if (logged++ < 5) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%04x", e);
      Log::Write(std::string("Renderer: GL error ") + hex + " in the frame");
    }
  }
}

// The frame, in order.
constexpr void (*kFrameOrder[])(FrameContext&) = {
    BeginFrame,       // pending GPU deletes, the frame target, the cameras in drawing order, the light
    UploadStep,       // behind a cover: the scene's meshes and textures, a few milliseconds' worth
    ShadowMapStep,    // the light's cached map (a share when redrawn), the moving casters over a copy
    ClearFrameStep,   // the frame target cleared
    CamerasStep,      // every camera: render textures first, then the screen, each by depth
    OverlayStep,      // the UI draw list, the GUI handlers, the debug text
    ResolveStep,      // multisampling resolved; copied to the window's back buffer; the frame's fence
    CheckErrorsStep,  // a GL error logged (the first few)
};
}  // namespace

void Renderer::RenderFrame(bool toWindow) {
  auto& s = S();
  if (!s.ready) return;
  const auto t0 = std::chrono::steady_clock::now();
  FrameContext f;
  f.toWindow = toWindow;
  f.width = Screen::width();
  f.height = Screen::height();
  for (auto step : kFrameOrder) step(f);
  ++s.framesDrawn;
  s.stats.cpuMilliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

std::shared_ptr<Texture> Renderer::Capture() {
  if (!EnsureContext()) return nullptr;
  RenderFrame(false);
  auto& s = S();
  const int W = s.frame.w, H = s.frame.h;
  std::vector<std::uint8_t> px(static_cast<size_t>(W) * static_cast<size_t>(H) * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, s.frame.fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // GL reads bottom row first; pictures here go from the top.
  const size_t row = static_cast<size_t>(W) * 4;
  std::vector<std::uint8_t> out(px.size());
  for (int y = 0; y < H; ++y) std::copy_n(px.data() + static_cast<size_t>(H - 1 - y) * row, row, out.data() + static_cast<size_t>(y) * row);
  for (size_t i = 3; i < out.size(); i += 4) out[i] = 255;
  return Texture::FromPixels(W, H, std::move(out), "(screenshot)");
}

bool Renderer::Screenshot(const std::string& file) {
  auto t = Capture();
  if (!t) {
    Log::Write("Renderer: no picture for " + file + " (no GL context)");
    return false;
  }
  return Picture::WritePng(file, *t);
}

void Renderer::Finish() {
  if (S().ready) glFinish();
}

void Renderer::SetUIDrawListProvider(std::function<const UIDrawList&()> provider) { S().uiProvider = std::move(provider); }

void Renderer::DrawDebugText(const Vec4& rect, const std::string& text, float fontSize, const Vec4& color) {
  auto& t = S().texts;
  if (t.size() < 256) t.push_back(DebugText{rect, text, fontSize, color});
}

void Renderer::SetFpsOverlay(bool on) { S().fps = on; }
bool Renderer::fpsOverlay() { return S().fps; }

int Renderer::AddGUIHandler(std::function<void()> handler) {
  if (!handler) return 0;
  auto& s = S();
  s.guiHandlers.emplace_back(++s.nextGuiHandler, std::move(handler));
  return s.nextGuiHandler;
}

void Renderer::RemoveGUIHandler(int id) {
  std::erase_if(S().guiHandlers, [id](const auto& h) { return h.first == id; });
}

void Renderer::SetInvertCulling(bool invert) { S().invert = invert; }
bool Renderer::invertCulling() { return S().invert; }

void Renderer::Cover() {
  auto& s = S();
  s.cover = CoverState::Building;
  s.coverReady = false;
  s.coveredFrames = 0;
  // The scene changes behind the cover: the map of the last one must not serve the next.
  s.staticValid = false;
  s.pendingShadow = PendingShadow{};
  // Pictures no screen holds any more go before the next one is built, not after.
  Picture::ReleaseUnused();
}

void Renderer::SettleCover() {
  auto& s = S();
  if (s.cover == CoverState::None) return;
  s.cover = CoverState::Settling;
  s.coverReady = false;
}

bool Renderer::coverSettled() {
  const auto& s = S();
  return !s.ready || s.cover == CoverState::None || (s.cover == CoverState::Settling && s.coverReady);
}

void Renderer::Uncover() {
  auto& s = S();
  s.cover = CoverState::None;
  s.coverReady = false;
  // The new screen is built and drawn: the pictures only the old one held can go.
  Picture::ReleaseUnused();
}

bool Renderer::covered() { return S().cover != CoverState::None; }
std::uint64_t Renderer::framesDrawn() { return S().framesDrawn; }

const RenderStats& Renderer::lastStats() { return S().stats; }

void Renderer::BreakSurfaceShaderForTests(bool broken) { S().breakSurface = broken; }
bool Renderer::usingFallbackShader() { return S().fallback; }

namespace {
// At static initialisation: tests open windows without running the start-up hooks.
[[maybe_unused]] const bool kContextHooks = [] {
  Window::SetContextHooks({[](bool gles) { return Renderer::OnContextCreated(gles); }, [] { Renderer::OnContextLost(); }});
  return true;
}();
}  // namespace

CURBSIDE_STARTUP(RendererSystems, 20) {
  // A window draws every frame; headless runs draw only when asked (screenshots, tests).
  Engine::AddSystem(Engine::Phase::Render, [] {
    if (Window::isOpen()) Renderer::RenderFrame(true);
  });
  // The overlay's smoothed frame time follows every frame, drawn or not.
  Engine::AddSystem(Engine::Phase::EndOfFrame, [] {
    auto& s = S();
    s.fpsDelta += (Time::unscaledDeltaTime - s.fpsDelta) * 0.1f;
  });
}

}  // namespace engine
