#include "engine/render/Renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "engine/Engine.h"
#include "engine/render/Picture.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Startup.h"
#include "engine/Time.h"
#include "engine/platform/Screen.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Shaders.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_easy_font.h>
#pragma GCC diagnostic pop

namespace engine {
namespace {

struct SurfaceProgram {
  GLuint id = 0;
  bool built = false;
  int pass = -1;  // the camera pass whose uniforms it holds
  GLint viewProj = -1, shadowMatrix = -1, uvTransform = -1, lightDir = -1, normalOffset = -1, color = -1,
        emissive = -1, texture = -1, shadowMap = -1,
        shadowStrength = -1, lightColor = -1, sky = -1, ground = -1, cameraPos = -1, fogColor = -1, fogRange = -1;
};

struct SimpleProgram {
  GLuint id = 0;
  GLint viewProj = -1, color = -1, texture = -1, canvasToClip = -1;
};

struct DebugText {
  Vec4 rect;
  std::string text;
  float size;
  Vec4 color;
};

// The frame: drawn multisampled when the driver allows, resolved into a plain texture that is
// read back (screenshots) or copied to the window.
struct FrameTarget {
  int w = 0, h = 0, samples = -1;
  GLuint msFbo = 0, msColor = 0, msDepth = 0;
  GLuint fbo = 0, color = 0, depth = 0;
  GLuint drawFbo() const { return samples > 0 ? msFbo : fbo; }
};

struct PendingDeletes {
  std::vector<GLuint> textures, renderbuffers, framebuffers, buffers, vaos;
};

// One draw of a (mesh, submesh, material) with `count` instances from `first` in the instance data.
struct Batch {
  Mesh* mesh;
  std::uint32_t submesh;
  Material* material;
  bool receive;
  std::uint32_t first;
  std::uint32_t count;
  float distance;  // of the nearest instance
};

struct Item {
  Mesh* mesh;
  std::uint32_t submesh;
  Material* material;
  bool receive;
  std::uint32_t matrix;
  float distance;  // transparent sorting
};

struct Blended {
  float distance;
  bool particles;
  std::uint32_t index;  // into the transparent items or the visible particle systems
};

struct FrameLight {
  Vec3 toLight{0, 1, 0};
  Vec3 color{1};
  float shadowStrength = 0;
  bool shadows = false;
  Mat4 shadowMatrix{1};
  GLuint shadowTexture = 0;
  float texelWorld = 0;
};

struct State {
  bool ready = false, gles = false, fallback = false, breakSurface = false;
  // Surface variants by flags: 1 textured, 2 unlit, 4 shadows.
  SurfaceProgram surfaces[8];
  GLuint samplerRepeatMip = 0, samplerRepeat = 0, samplerClamp = 0, samplerClampNearest = 0;
  std::unordered_map<Texture*, std::uint64_t> mipVersions;
  int passStamp = 0;
  GLuint boundProgram = 0;
  SimpleProgram shadow, plain, particle, ui;
  GLuint white = 0, dot = 0;
  // Two shadow maps: casters that have stood still are drawn into the static one only when they
  // (or the light, or the covered region) change; each frame the moving casters are drawn over a
  // copy of it. A still scene therefore costs no shadow drawing at all.
  GLuint shadowTex = 0, shadowFbo = 0, staticShadowTex = 0, staticShadowFbo = 0;
  int shadowRes = 0;
  std::uint64_t staticSignature = 0;
  // Texels of the moving casters' map that may differ from the static map (x0, y0, x1, y1;
  // empty when x0 >= x1). Only they are copied back before the next moving casters are drawn.
  std::array<int, 4> movingDirty{0, 0, 0, 0};
  bool movingMapCurrent = false;  // the moving map equals the static one outside movingDirty
  GLuint instanceVbo = 0;
  GLuint particleVao = 0, particleVbo = 0, quadIbo = 0;
  GLuint uiVao = 0, uiVbo = 0, uiIbo = 0;
  int maxSamples = 0;
  bool noMultisampling = false;
  bool software = false;  // llvmpipe and the like: every pixel costs CPU time
  FrameTarget frame;
  std::unordered_set<Texture*> textures;
  std::unordered_map<Texture*, glm::ivec2> textureSizes;
  std::unordered_set<Mesh*> meshes;
  std::unordered_set<const Mesh*> badMeshes;
  PendingDeletes pending;
  std::function<const UIDrawList&()> uiProvider;
  std::vector<DebugText> texts;
  std::vector<std::pair<int, std::function<void()>>> guiHandlers;
  int nextGuiHandler = 0;
  bool fps = false;
  float fpsDelta = 1.0f / 60.0f;
  bool invert = false;
  RenderStats stats;
  bool loggedBadDrawList = false;
  // Per-frame scratch, kept to avoid allocations.
  std::vector<Mat4> matrices;
  std::vector<Mat4> instanceData;
  std::vector<Item> items;
  std::vector<Item> blendedItems;
  std::vector<Batch> batches;
  std::vector<std::uint8_t> scratch;
};

State& S() {
  // Never destroyed: textures and meshes held by static caches die after main returns and still
  // report here.
  static State* s = new State;
  return *s;
}

constexpr int kMaxQuads = 16384;

// Gamma 2, as the surface shader uses.
Vec3 ToLinear(const Vec3& c) { return glm::max(c, Vec3(0)) * glm::max(c, Vec3(0)); }

// ---- GPU object life

void ReleaseTexture(Texture& t) {
  auto& s = S();
  if (t.glName) s.pending.textures.push_back(t.glName);
  if (t.glDepthName) s.pending.renderbuffers.push_back(t.glDepthName);
  if (t.glFramebuffer) s.pending.framebuffers.push_back(t.glFramebuffer);
  t.glName = t.glDepthName = t.glFramebuffer = 0;
  s.textures.erase(&t);
  s.textureSizes.erase(&t);
  s.mipVersions.erase(&t);
}

void ReleaseMesh(Mesh& m) {
  auto& s = S();
  if (m.glVao) s.pending.vaos.push_back(m.glVao);
  if (m.glVbo) s.pending.buffers.push_back(m.glVbo);
  if (m.glIbo) s.pending.buffers.push_back(m.glIbo);
  m.glVao = m.glVbo = m.glIbo = 0;
  s.meshes.erase(&m);
}

void FlushDeletes() {
  auto& p = S().pending;
  if (!p.textures.empty()) glDeleteTextures(static_cast<GLsizei>(p.textures.size()), p.textures.data());
  if (!p.renderbuffers.empty()) glDeleteRenderbuffers(static_cast<GLsizei>(p.renderbuffers.size()), p.renderbuffers.data());
  if (!p.framebuffers.empty()) glDeleteFramebuffers(static_cast<GLsizei>(p.framebuffers.size()), p.framebuffers.data());
  if (!p.buffers.empty()) glDeleteBuffers(static_cast<GLsizei>(p.buffers.size()), p.buffers.data());
  if (!p.vaos.empty()) glDeleteVertexArrays(static_cast<GLsizei>(p.vaos.size()), p.vaos.data());
  p = PendingDeletes{};
}

GLuint MakeTexture(int w, int h, const void* data, bool linear, bool repeat) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, data);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, linear ? GL_LINEAR : GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
  return t;
}

void EnsureRenderTarget(Texture& t) {
  if (t.glName && t.uploadedVersion == t.version) return;
  auto& s = S();
  const int w = std::clamp(t.width, 1, 4096), h = std::clamp(t.height, 1, 4096);
  if (!t.glName) {
    glGenTextures(1, &t.glName);
    glGenRenderbuffers(1, &t.glDepthName);
    glGenFramebuffers(1, &t.glFramebuffer);
    s.textures.insert(&t);
  }
  glBindTexture(GL_TEXTURE_2D, t.glName);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindRenderbuffer(GL_RENDERBUFFER, t.glDepthName);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
  // May run in the middle of another pass (a UI image showing a target no camera drew yet).
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  const bool scissor = glIsEnabled(GL_SCISSOR_TEST);
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_FRAMEBUFFER, t.glFramebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.glName, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.glDepthName);
  // A fresh target shows black, never leftover memory.
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  if (scissor) glEnable(GL_SCISSOR_TEST);
  t.uploadedVersion = t.version;
}

// The GL name to sample for `t` (a white pixel for none or a picture without valid pixels).
GLuint TextureName(Texture* t) {
  auto& s = S();
  if (!t) return s.white;
  if (t->isRenderTarget) {
    EnsureRenderTarget(*t);
    return t->glName;
  }
  if (t->width <= 0 || t->height <= 0 ||
      t->pixels.size() != static_cast<size_t>(t->width) * static_cast<size_t>(t->height) * 4)
    return s.white;
  if (t->glName && t->uploadedVersion == t->version) return t->glName;
  // GL's rows go upwards from v = 0; ours go downwards from the top: upload bottom row first.
  const size_t row = static_cast<size_t>(t->width) * 4;
  s.scratch.resize(t->pixels.size());
  for (int y = 0; y < t->height; ++y)
    std::copy_n(t->pixels.data() + static_cast<size_t>(t->height - 1 - y) * row, row, s.scratch.data() + static_cast<size_t>(y) * row);
  auto size = s.textureSizes.find(t);
  if (t->glName && size != s.textureSizes.end() && size->second == glm::ivec2(t->width, t->height)) {
    glBindTexture(GL_TEXTURE_2D, t->glName);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t->width, t->height, GL_RGBA, GL_UNSIGNED_BYTE, s.scratch.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, t->linearFilter ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, t->linearFilter ? GL_LINEAR : GL_NEAREST);
  } else {
    if (t->glName) glDeleteTextures(1, &t->glName);
    t->glName = MakeTexture(t->width, t->height, s.scratch.data(), t->linearFilter, t->repeat);
    s.textures.insert(t);
    s.textureSizes[t] = glm::ivec2(t->width, t->height);
  }
  t->uploadedVersion = t->version;
  return t->glName;
}

struct GpuVertex {
  float position[3];
  float normal[3];
  float uv[2];
  std::uint8_t color[4];
};

std::uint8_t Unorm8(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

void EnableInstanceAttributes() {
  for (GLuint i = 0; i < 4; ++i) {
    glEnableVertexAttribArray(4 + i);
    glVertexAttribDivisor(4 + i, 1);
  }
}

void PointInstances(std::uint32_t first) {
  glBindBuffer(GL_ARRAY_BUFFER, S().instanceVbo);
  const size_t base = static_cast<size_t>(first) * sizeof(Mat4);
  for (GLuint i = 0; i < 4; ++i)
    glVertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Mat4), reinterpret_cast<const void*>(base + i * sizeof(Vec4)));
}

bool EnsureMesh(Mesh& m) {
  auto& s = S();
  if (m.glVao && m.uploadedVersion == m.version) return true;
  if (s.badMeshes.count(&m)) return false;
  std::string err;
  if (!m.Validate(&err)) {
    Log::Write("Renderer: mesh " + m.path + " cannot be drawn: " + err);
    s.badMeshes.insert(&m);
    return false;
  }
  std::vector<GpuVertex> v(m.positions.size());
  for (size_t i = 0; i < v.size(); ++i) {
    const Vec3& p = m.positions[i];
    const Vec3& n = m.normals[i];
    const Vec2 uv = m.uvs.empty() ? Vec2(0) : m.uvs[i];
    const Vec4 c = m.colors.empty() ? Vec4(1) : m.colors[i];
    v[i] = GpuVertex{{p.x, p.y, p.z}, {n.x, n.y, n.z}, {uv.x, uv.y}, {Unorm8(c.x), Unorm8(c.y), Unorm8(c.z), Unorm8(c.w)}};
  }
  if (!m.glVao) {
    glGenVertexArrays(1, &m.glVao);
    glGenBuffers(1, &m.glVbo);
    glGenBuffers(1, &m.glIbo);
    s.meshes.insert(&m);
  }
  glBindVertexArray(m.glVao);
  glBindBuffer(GL_ARRAY_BUFFER, m.glVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(GpuVertex)), v.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(GpuVertex), reinterpret_cast<const void*>(offsetof(GpuVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(GpuVertex), reinterpret_cast<const void*>(offsetof(GpuVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(GpuVertex), reinterpret_cast<const void*>(offsetof(GpuVertex, uv)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(GpuVertex), reinterpret_cast<const void*>(offsetof(GpuVertex, color)));
  EnableInstanceAttributes();
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.glIbo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(std::uint32_t)), m.indices.data(),
               GL_STATIC_DRAW);
  glBindVertexArray(0);
  m.uploadedVersion = m.version;
  return true;
}

// ---- Programs

GLuint CompileStage(GLenum kind, const std::string& source, const std::string& name) {
  GLuint sh = glCreateShader(kind);
  const char* src = source.c_str();
  glShaderSource(sh, 1, &src, nullptr);
  glCompileShader(sh);
  GLint ok = 0;
  glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetShaderiv(sh, GL_INFO_LOG_LENGTH, &len);
    std::string log(static_cast<size_t>(std::max(len, 1)), '\0');
    glGetShaderInfoLog(sh, len, nullptr, log.data());
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
    Log::Write("Renderer: the " + std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader of " + name +
               " does not compile: " + log);
    glDeleteShader(sh);
    return 0;
  }
  return sh;
}

GLuint Build(const char* vs, const char* fs, const std::string& name, const std::string& defines = "") {
  const bool gles = S().gles;
  GLuint v = CompileStage(GL_VERTEX_SHADER, shaders::WithHeader(vs, gles, false, defines), name);
  GLuint f = CompileStage(GL_FRAGMENT_SHADER, shaders::WithHeader(fs, gles, true, defines), name);
  if (!v || !f) {
    if (v) glDeleteShader(v);
    if (f) glDeleteShader(f);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
    std::string log(static_cast<size_t>(std::max(len, 1)), '\0');
    glGetProgramInfoLog(p, len, nullptr, log.data());
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
    Log::Write("Renderer: the shader program " + name + " does not link: " + log);
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

SimpleProgram MakeSimple(GLuint id) {
  SimpleProgram p;
  p.id = id;
  if (!id) return p;
  p.viewProj = glGetUniformLocation(id, "uViewProj");
  p.color = glGetUniformLocation(id, "uColor");
  p.texture = glGetUniformLocation(id, "uTexture");
  p.canvasToClip = glGetUniformLocation(id, "uCanvasToClip");
  return p;
}

constexpr int kTextured = 1, kUnlit = 2, kShadows = 4;

void UseProgram(GLuint id) {
  auto& s = S();
  if (s.boundProgram != id) {
    glUseProgram(id);
    s.boundProgram = id;
  }
}


// The surface variant for `flags`, built on first use; null when it does not build (then the
// plain-colour program draws in its place).
SurfaceProgram* Surface(int flags) {
  auto& s = S();
  if (flags & kUnlit) flags &= ~kShadows;
  SurfaceProgram& u = s.surfaces[flags];
  if (!u.built) {
    u.built = true;
    std::string defines, name = "surface";
    if (flags & kTextured) defines += "#define TEXTURED\n", name += "+textured";
    if (flags & kUnlit) defines += "#define UNLIT\n", name += "+unlit";
    if (flags & kShadows) defines += "#define SHADOWS\n", name += "+shadows";
    const char* fs = s.breakSurface ? "void main() { this does not compile; }" : shaders::kSurfaceFragment;
    u.id = Build(shaders::kSurfaceVertex, fs, name, defines);
    if (GLuint id = u.id) {
      u.viewProj = glGetUniformLocation(id, "uViewProj");
      u.shadowMatrix = glGetUniformLocation(id, "uShadowMatrix");
      u.uvTransform = glGetUniformLocation(id, "uUVTransform");
      u.lightDir = glGetUniformLocation(id, "uLightDir");
      u.normalOffset = glGetUniformLocation(id, "uNormalOffset");
      u.color = glGetUniformLocation(id, "uColor");
      u.emissive = glGetUniformLocation(id, "uEmissive");
      u.texture = glGetUniformLocation(id, "uTexture");
      u.shadowMap = glGetUniformLocation(id, "uShadowMap");
      u.shadowStrength = glGetUniformLocation(id, "uShadowStrength");
      u.lightColor = glGetUniformLocation(id, "uLightColor");
      u.sky = glGetUniformLocation(id, "uSkyColor");
      u.ground = glGetUniformLocation(id, "uGroundColor");
      u.cameraPos = glGetUniformLocation(id, "uCameraPos");
      u.fogColor = glGetUniformLocation(id, "uFogColor");
      u.fogRange = glGetUniformLocation(id, "uFogRange");
      glUseProgram(id);
      glUniform1i(u.texture, 0);
      glUniform1i(u.shadowMap, 1);
      s.boundProgram = id;
    } else if (!s.fallback) {
      s.fallback = true;
      Log::Write("Renderer: surfaces are drawn in plain colour (the surface shader did not build)");
    }
  }
  return u.id ? &u : nullptr;
}

bool BuildPrograms() {
  auto& s = S();
  for (auto& u : s.surfaces) u = SurfaceProgram{};
  s.fallback = false;
  s.shadow = MakeSimple(Build(shaders::kInstancedPositionVertex, shaders::kShadowFragment, "shadow"));
  s.plain = MakeSimple(Build(shaders::kInstancedPositionVertex, shaders::kPlainFragment, "plain"));
  s.particle = MakeSimple(Build(shaders::kParticleVertex, shaders::kTexturedColorFragment, "particle"));
  s.ui = MakeSimple(Build(shaders::kUIVertex, shaders::kTexturedColorFragment, "ui"));
  // The most common variants now, so the first frame does not stall and a broken shader shows at once.
  Surface(kTextured | kShadows);
  Surface(kShadows);
  // The plain and UI programs are the floor: without them nothing can be drawn.
  return s.plain.id && s.ui.id;
}

// ---- Static resources

void MakeStaticResources() {
  auto& s = S();
  const std::uint8_t white[4] = {255, 255, 255, 255};
  s.white = MakeTexture(1, 1, white, false, true);
  // The default particle: a soft round dot with a bright core.
  constexpr int kDot = 64;
  std::vector<std::uint8_t> dot(kDot * kDot * 4);
  for (int y = 0; y < kDot; ++y)
    for (int x = 0; x < kDot; ++x) {
      const float dx = (static_cast<float>(x) + 0.5f) / kDot * 2 - 1, dy = (static_cast<float>(y) + 0.5f) / kDot * 2 - 1;
      const float r = std::sqrt(dx * dx + dy * dy);
      const float a = std::clamp(1.0f - r, 0.0f, 1.0f);
      const size_t i = (static_cast<size_t>(y) * kDot + static_cast<size_t>(x)) * 4;
      dot[i] = dot[i + 1] = dot[i + 2] = 255;
      dot[i + 3] = Unorm8(a * a * (3 - 2 * a));
    }
  s.dot = MakeTexture(kDot, kDot, dot.data(), true, false);

  glGenBuffers(1, &s.instanceVbo);

  // Tiling materials (a uv scale or offset) repeat and use mipmaps; others clamp, so that the
  // cells of a palette texture never bleed into each other.
  auto sampler = [](GLint wrap, GLint minFilter, GLint magFilter) {
    GLuint id = 0;
    glGenSamplers(1, &id);
    glSamplerParameteri(id, GL_TEXTURE_WRAP_S, wrap);
    glSamplerParameteri(id, GL_TEXTURE_WRAP_T, wrap);
    glSamplerParameteri(id, GL_TEXTURE_MIN_FILTER, minFilter);
    glSamplerParameteri(id, GL_TEXTURE_MAG_FILTER, magFilter);
    return id;
  };
  s.samplerRepeatMip = sampler(GL_REPEAT, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR);
  s.samplerRepeat = sampler(GL_REPEAT, GL_LINEAR, GL_LINEAR);
  s.samplerClamp = sampler(GL_CLAMP_TO_EDGE, GL_LINEAR, GL_LINEAR);
  s.samplerClampNearest = sampler(GL_CLAMP_TO_EDGE, GL_NEAREST, GL_NEAREST);

  std::vector<std::uint32_t> quads(static_cast<size_t>(kMaxQuads) * 6);
  for (std::uint32_t q = 0; q < kMaxQuads; ++q)
    for (std::uint32_t k = 0; k < 6; ++k) quads[q * 6 + k] = q * 4 + std::array<std::uint32_t, 6>{0, 1, 2, 0, 2, 3}[k];
  glGenVertexArrays(1, &s.particleVao);
  glGenBuffers(1, &s.particleVbo);
  glGenBuffers(1, &s.quadIbo);
  glBindVertexArray(s.particleVao);
  glBindBuffer(GL_ARRAY_BUFFER, s.particleVbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(GpuVertex), reinterpret_cast<const void*>(offsetof(GpuVertex, position)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(GpuVertex), reinterpret_cast<const void*>(offsetof(GpuVertex, uv)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(GpuVertex), reinterpret_cast<const void*>(offsetof(GpuVertex, color)));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.quadIbo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads.size() * 4), quads.data(), GL_STATIC_DRAW);

  glGenVertexArrays(1, &s.uiVao);
  glGenBuffers(1, &s.uiVbo);
  glGenBuffers(1, &s.uiIbo);
  glBindVertexArray(s.uiVao);
  glBindBuffer(GL_ARRAY_BUFFER, s.uiVbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UIVertex), reinterpret_cast<const void*>(offsetof(UIVertex, position)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(UIVertex), reinterpret_cast<const void*>(offsetof(UIVertex, uv)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(UIVertex), reinterpret_cast<const void*>(offsetof(UIVertex, color)));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.uiIbo);
  glBindVertexArray(0);
}

void MakeDepthMap(GLuint& tex, GLuint& fbo, int res) {
  if (!tex) {
    glGenTextures(1, &tex);
    glGenFramebuffers(1, &fbo);
  }
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, res, res, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex, 0);
  const GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) Log::Write("Renderer: a shadow map is incomplete");
}

void EnsureShadowMap(int res) {
  auto& s = S();
  res = std::clamp(res, 256, 4096);
  if (s.shadowTex && s.shadowRes == res) return;
  MakeDepthMap(s.shadowTex, s.shadowFbo, res);
  MakeDepthMap(s.staticShadowTex, s.staticShadowFbo, res);
  s.shadowRes = res;
  s.staticSignature = 0;
  s.movingMapCurrent = false;
}

void DeleteFrameTarget(FrameTarget& f) {
  if (f.msFbo) glDeleteFramebuffers(1, &f.msFbo);
  if (f.msColor) glDeleteRenderbuffers(1, &f.msColor);
  if (f.msDepth) glDeleteRenderbuffers(1, &f.msDepth);
  if (f.fbo) glDeleteFramebuffers(1, &f.fbo);
  if (f.color) glDeleteTextures(1, &f.color);
  if (f.depth) glDeleteRenderbuffers(1, &f.depth);
  f = FrameTarget{};
}

void EnsureFrameTarget(int w, int h, int wanted) {
  auto& s = S();
  int samples = s.noMultisampling ? 0 : std::clamp(wanted, 0, s.maxSamples);
  if (samples == 1) samples = 0;
  if (s.frame.fbo && s.frame.w == w && s.frame.h == h && s.frame.samples == samples) return;
  DeleteFrameTarget(s.frame);
  auto& f = s.frame;
  f.w = w;
  f.h = h;
  f.samples = samples;
  f.color = MakeTexture(w, h, nullptr, false, false);
  glGenRenderbuffers(1, &f.depth);
  glBindRenderbuffer(GL_RENDERBUFFER, f.depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
  glGenFramebuffers(1, &f.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, f.fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, f.color, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, f.depth);
  if (samples > 0) {
    glGenRenderbuffers(1, &f.msColor);
    glBindRenderbuffer(GL_RENDERBUFFER, f.msColor);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
    glGenRenderbuffers(1, &f.msDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, f.msDepth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
    glGenFramebuffers(1, &f.msFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, f.msFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, f.msColor);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, f.msDepth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      Log::Write("Renderer: multisampling is not available, drawing without it");
      s.noMultisampling = true;
      DeleteFrameTarget(f);
      EnsureFrameTarget(w, h, 0);
    }
  }
}

// ---- Culling

struct Frustum {
  std::array<Vec4, 6> planes;
  explicit Frustum(const Mat4& m) {
    const Vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]), r1(m[0][1], m[1][1], m[2][1], m[3][1]),
        r2(m[0][2], m[1][2], m[2][2], m[3][2]), r3(m[0][3], m[1][3], m[2][3], m[3][3]);
    planes = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
  }
  bool Intersects(const Vec3& mn, const Vec3& mx) const {
    for (const auto& p : planes) {
      const Vec3 v(p.x >= 0 ? mx.x : mn.x, p.y >= 0 ? mx.y : mn.y, p.z >= 0 ? mx.z : mn.z);
      if (p.x * v.x + p.y * v.y + p.z * v.z + p.w < 0) return false;
    }
    return true;
  }
};

bool InMask(std::int32_t mask, int layer) {
  return layer >= 0 && layer < 32 && ((static_cast<std::uint32_t>(mask) >> static_cast<unsigned>(layer)) & 1u);
}

// ---- Batching

// Sorts `items` by what they draw and turns runs of equal keys into instanced batches over
// `instanceData` (copied from `matrices`).
void MakeBatches(std::vector<Item>& items, const std::vector<Mat4>& matrices, std::vector<Batch>& batches,
                 std::vector<Mat4>& instanceData, bool byMaterial) {
  std::sort(items.begin(), items.end(), [byMaterial](const Item& a, const Item& b) {
    if (a.mesh != b.mesh) return a.mesh < b.mesh;
    if (a.submesh != b.submesh) return a.submesh < b.submesh;
    if (!byMaterial) return false;
    if (a.material != b.material) return a.material < b.material;
    return a.receive < b.receive;
  });
  const bool instancing = RenderSettings::instancing;
  for (size_t i = 0; i < items.size();) {
    size_t j = i + 1;
    if (instancing)
      while (j < items.size() && items[j].mesh == items[i].mesh && items[j].submesh == items[i].submesh &&
             (!byMaterial || (items[j].material == items[i].material && items[j].receive == items[i].receive)))
        ++j;
    const auto first = static_cast<std::uint32_t>(instanceData.size());
    float nearest = items[i].distance;
    for (size_t k = i; k < j; ++k) {
      instanceData.push_back(matrices[items[k].matrix]);
      nearest = std::min(nearest, items[k].distance);
    }
    batches.push_back(Batch{items[i].mesh, items[i].submesh, items[i].material, items[i].receive, first,
                            static_cast<std::uint32_t>(j - i), nearest});
    i = j;
  }
}

void UploadInstances(const std::vector<Mat4>& data) {
  glBindBuffer(GL_ARRAY_BUFFER, S().instanceVbo);
  // Orphan and refill: the driver does not wait for the previous frame's draws.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(std::max<size_t>(data.size(), 1) * sizeof(Mat4)), nullptr,
               GL_STREAM_DRAW);
  if (!data.empty())
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(data.size() * sizeof(Mat4)), data.data());
}

void DrawBatch(const Batch& b) {
  auto& s = S();
  const SubMesh& sm = b.mesh->submeshes[b.submesh];
  glBindVertexArray(b.mesh->glVao);
  PointInstances(b.first);
  glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(sm.indexCount), GL_UNSIGNED_INT,
                          reinterpret_cast<const void*>(static_cast<size_t>(sm.firstIndex) * 4), static_cast<GLsizei>(b.count));
  s.stats.drawCalls++;
  s.stats.triangles += static_cast<int>(sm.indexCount / 3 * b.count);
}

// ---- Shadows

std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  return h;
}
std::uint64_t Bits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

void DrawCasters(GLuint fbo, bool clear, const Mat4& viewProj, int res) {
  auto& s = S();
  s.batches.clear();
  s.instanceData.clear();
  MakeBatches(s.items, s.matrices, s.batches, s.instanceData, false);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glViewport(0, 0, res, res);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  if (clear) glClear(GL_DEPTH_BUFFER_BIT);
  if (s.batches.empty()) return;
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // Only the faces turned away from the light go into the map: lit surfaces then never shadow
  // themselves (no acne), and the ground, facing the light, costs nothing to draw. The light
  // looks down a right-handed view, so its front faces wind counter-clockwise.
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  glCullFace(GL_FRONT);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.0f, 2.0f);
  glDisable(GL_BLEND);
  UseProgram(s.shadow.id);
  glUniformMatrix4fv(s.shadow.viewProj, 1, GL_FALSE, &viewProj[0][0]);
  UploadInstances(s.instanceData);
  const int before = s.stats.drawCalls;
  for (const auto& b : s.batches) DrawBatch(b);
  s.stats.shadowDrawCalls += s.stats.drawCalls - before;
  glDisable(GL_POLYGON_OFFSET_FILL);
  glCullFace(GL_BACK);
}

bool RenderShadowMap(Camera& cam, FrameLight& light) {
  auto& s = S();
  if (!s.shadow.id) return false;
  EnsureShadowMap(RenderSettings::shadowResolution);
  const int res = s.shadowRes;

  // The region that gets shadows: the slice of the main camera's view up to the shadow distance,
  // bounded by a sphere (its size does not change as the camera turns, so edges do not shimmer)
  // whose centre moves in steps of an eighth of its size (so the static map lasts while the
  // camera moves a little). A scene not much larger than that region is covered whole instead.
  const float n = std::max(cam.nearClipPlane, 0.01f);
  const float f = std::clamp(RenderSettings::shadowDistance, n + 1.0f, std::max(cam.farClipPlane, n + 1.0f));
  Mat4 proj;
  if (cam.orthographic) {
    const float h = std::max(cam.orthographicSize, 1e-3f), a = cam.aspect();
    proj = glm::ortho(-h * a, h * a, -h, h, n, f);
  } else {
    proj = glm::perspective(glm::radians(std::clamp(cam.fieldOfView, 1.0f, 179.0f)), cam.aspect(), n, f);
  }
  const Mat4 inv = glm::inverse(proj * cam.worldToCameraMatrix());
  Vec3 corners[8];
  Vec3 center(0);
  for (int i = 0; i < 8; ++i) {
    Vec4 c = inv * Vec4(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1, 1);
    corners[i] = Vec3(c) / c.w;
    center += corners[i] / 8.0f;
  }
  float radius = 0;
  for (const auto& c : corners) radius = std::max(radius, glm::length(c - center));
  if (!(radius > 0) || !IsFinite(center)) return false;
  const float step = std::max(1.0f, std::ceil(radius / 8.0f));
  center = glm::floor(center / step + 0.5f) * step;
  radius = std::ceil(radius) + step;

  Vec3 sceneMin(1e30f), sceneMax(-1e30f);
  for (MeshRenderer* r : MeshRenderer::All()) {
    Vec3 mn, mx;
    if (!r->castShadows || r->node()->layer() == 5 /* UI */ || !r->GetWorldBounds(mn, mx)) continue;
    sceneMin = glm::min(sceneMin, mn);
    sceneMax = glm::max(sceneMax, mx);
  }
  if (sceneMin.x <= sceneMax.x) {
    const Vec3 sc = (sceneMin + sceneMax) * 0.5f;
    const float sr = std::ceil(glm::length(sceneMax - sceneMin) * 0.5f) + 1.0f;
    // Up to a little larger than the region the whole scene is covered, at a few per cent
    // coarser texels: the cached map then lasts the whole stage however the camera moves.
    if (sr <= radius * 1.25f) {
      center = glm::floor(sc + 0.5f);
      radius = sr + 1.0f;
    }
  }

  const Vec3 dir = -light.toLight;
  const Vec3 up = std::abs(dir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
  const Mat4 view = glm::lookAt(Vec3(0), dir, up);
  Vec3 c = Vec3(view * Vec4(center, 1));
  const float texel = 2 * radius / static_cast<float>(res);
  c.x = std::floor(c.x / texel) * texel;
  c.y = std::floor(c.y / texel) * texel;
  // Casters up to 150 m towards the light still throw their shadow into the region.
  const Mat4 lightProj = glm::ortho(c.x - radius, c.x + radius, c.y - radius, c.y + radius, -c.z - radius - 150.0f,
                                    -c.z + radius + 1.0f);
  const Mat4 viewProj = lightProj * view;
  const Frustum frustum(viewProj);

  // Casters in the light's box, still ones and moving ones apart.
  struct Caster {
    MeshRenderer* r;
    Mesh* mesh;
  };
  std::vector<Caster> still, moving;
  std::uint64_t signature = Mix(Mix(Mix(1, static_cast<std::uint64_t>(res)), Bits(radius)), Bits(c.x));
  signature = Mix(Mix(Mix(Mix(signature, Bits(c.y)), Bits(c.z)), Bits(dir.x)), Bits(dir.y) ^ (Bits(dir.z) << 32));
  for (MeshRenderer* r : MeshRenderer::All()) {
    if (!r->castShadows || r->node()->layer() == 5) continue;
    std::shared_ptr<Mesh> mesh = r->sharedMesh();
    Vec3 mn, mx;
    if (!mesh || !r->GetWorldBounds(mn, mx) || !frustum.Intersects(mn, mx)) continue;
    // A shadow is soft and small on screen: the far mesh throws it.
    if (r->lodDistance > 0)
      if (const auto& lod = r->farMesh(); lod && EnsureMesh(*lod)) mesh = lod;
    if (!EnsureMesh(*mesh)) continue;
    // Only opaque submeshes go into the map: a renderer with none (a blob shadow) is no caster,
    // and its coming and going must not redraw the cached map.
    std::uint64_t opaque = 0;
    for (std::uint32_t k = 0; k < mesh->submeshes.size() && k < 64; ++k)
      if (!r->GetMaterial(k)->transparent && mesh->submeshes[k].indexCount > 0) opaque |= 1ull << k;
    if (!opaque) continue;
    if (!r->HasMoved()) {
      still.push_back({r, mesh.get()});
      signature = Mix(Mix(Mix(Mix(signature, reinterpret_cast<std::uintptr_t>(r)), r->node()->transformVersion()),
                          reinterpret_cast<std::uintptr_t>(mesh.get()) ^ (mesh->version << 48)),
                      opaque);
    } else {
      moving.push_back({r, mesh.get()});
    }
  }
  auto collect = [&](const std::vector<Caster>& list) {
    s.items.clear();
    s.matrices.clear();
    for (const auto& cs : list) {
      const auto mi = static_cast<std::uint32_t>(s.matrices.size());
      bool any = false;
      for (std::uint32_t k = 0; k < cs.mesh->submeshes.size(); ++k) {
        if (cs.r->GetMaterial(k)->transparent || cs.mesh->submeshes[k].indexCount == 0) continue;
        s.items.push_back(Item{cs.mesh, k, nullptr, false, mi, 0});
        any = true;
      }
      if (any) s.matrices.push_back(cs.r->node()->localToWorld());
    }
  };

  if (signature != s.staticSignature) {
    collect(still);
    DrawCasters(s.staticShadowFbo, true, viewProj, res);
    s.staticSignature = signature;
    s.movingMapCurrent = false;
  } else {
    s.stats.shadowMapReused = true;
  }
  light.shadowTexture = s.staticShadowTex;
  if (!moving.empty()) {
    // The moving casters go over a copy of the static map. Copying the whole map every frame is
    // what a software renderer feels most, so only the texels the last moving casters touched and
    // those the current ones will touch are copied while the static map stays the same.
    std::array<int, 4> touched{res, res, 0, 0};
    for (const auto& cs : moving) {
      Vec3 mn, mx;
      cs.r->GetWorldBounds(mn, mx);
      for (int i = 0; i < 8; ++i) {
        const Vec4 p = viewProj * Vec4(i & 1 ? mx.x : mn.x, i & 2 ? mx.y : mn.y, i & 4 ? mx.z : mn.z, 1);
        const float u = (p.x / p.w * 0.5f + 0.5f) * static_cast<float>(res);
        const float v = (p.y / p.w * 0.5f + 0.5f) * static_cast<float>(res);
        touched[0] = std::min(touched[0], static_cast<int>(std::floor(u)) - 2);
        touched[1] = std::min(touched[1], static_cast<int>(std::floor(v)) - 2);
        touched[2] = std::max(touched[2], static_cast<int>(std::ceil(u)) + 2);
        touched[3] = std::max(touched[3], static_cast<int>(std::ceil(v)) + 2);
      }
    }
    for (int k = 0; k < 4; ++k) touched[k] = std::clamp(touched[k], 0, res);
    std::array<int, 4> copy{0, 0, res, res};
    if (s.movingMapCurrent) {
      const auto& d = s.movingDirty;
      const bool dirty = d[0] < d[2] && d[1] < d[3];
      copy = dirty ? std::array<int, 4>{std::min(d[0], touched[0]), std::min(d[1], touched[1]),
                                        std::max(d[2], touched[2]), std::max(d[3], touched[3])}
                   : touched;
    }
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.staticShadowFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.shadowFbo);
    if (copy[0] < copy[2] && copy[1] < copy[3])
      glBlitFramebuffer(copy[0], copy[1], copy[2], copy[3], copy[0], copy[1], copy[2], copy[3], GL_DEPTH_BUFFER_BIT,
                        GL_NEAREST);
    s.movingDirty = touched;
    s.movingMapCurrent = true;
    collect(moving);
    DrawCasters(s.shadowFbo, false, viewProj, res);
    light.shadowTexture = s.shadowTex;
  }

  const Mat4 bias = glm::translate(Mat4(1), Vec3(0.5f)) * glm::scale(Mat4(1), Vec3(0.5f));
  light.shadowMatrix = bias * viewProj;
  light.texelWorld = texel;
  return true;
}

// ---- Cameras

struct CameraPass {
  Mat4 view, proj, viewProj;
  Vec3 position, forward, right, up;
};

struct PassContext {
  const CameraPass* pass = nullptr;
  const FrameLight* light = nullptr;
  const Camera* cam = nullptr;
  bool shadowsOn = false;
};
PassContext g_pass;

void SetFrameUniforms(SurfaceProgram& u) {
  auto& s = S();
  u.pass = s.passStamp;
  const CameraPass& pass = *g_pass.pass;
  const FrameLight& light = *g_pass.light;
  glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, &pass.viewProj[0][0]);
  glUniformMatrix4fv(u.shadowMatrix, 1, GL_FALSE, &light.shadowMatrix[0][0]);
  glUniform3fv(u.lightDir, 1, &light.toLight[0]);
  glUniform3fv(u.lightColor, 1, &light.color[0]);
  glUniform1f(u.normalOffset, light.texelWorld * 1.5f);
  glUniform1f(u.shadowStrength, light.shadows ? light.shadowStrength : 0.0f);
  const Vec3 sky = ToLinear(RenderSettings::ambientSkyColor) * RenderSettings::ambientIntensity;
  const Vec3 ground = ToLinear(RenderSettings::ambientGroundColor) * RenderSettings::ambientIntensity;
  glUniform3fv(u.sky, 1, &sky[0]);
  glUniform3fv(u.ground, 1, &ground[0]);
  glUniform3fv(u.cameraPos, 1, &pass.position[0]);
  const Vec3 fog = ToLinear(Vec3(g_pass.cam->backgroundColor));
  glUniform3fv(u.fogColor, 1, &fog[0]);
  const bool fogOn = RenderSettings::fogEnd > RenderSettings::fogStart;
  glUniform2f(u.fogRange, fogOn ? RenderSettings::fogStart : 1e9f, fogOn ? RenderSettings::fogEnd : 2e9f);
}

GLuint SamplerFor(const Material& m, Texture* tex) {
  auto& s = S();
  const bool tiled = m.scale != Vec2(1) || m.offset != Vec2(0) || (tex && tex->repeat);
  if (!tex || !tiled) return tex && !tex->linearFilter ? s.samplerClampNearest : s.samplerClamp;
  if (tex->isRenderTarget || !tex->linearFilter) return s.samplerRepeat;
  auto& mv = s.mipVersions[tex];
  if (mv != tex->uploadedVersion) {
    glGenerateMipmap(GL_TEXTURE_2D);  // the texture is bound
    mv = tex->uploadedVersion;
  }
  return s.samplerRepeatMip;
}

void DrawSurfaceBatch(const Batch& b) {
  auto& s = S();
  const Material& m = *b.material;
  Texture* tex = m.texture.get();
  const int flags = (tex ? kTextured : 0) | (m.unlit ? kUnlit : 0) | (b.receive && g_pass.shadowsOn ? kShadows : 0);
  SurfaceProgram* u = Surface(flags);
  if (!u) {
    UseProgram(s.plain.id);
    glUniformMatrix4fv(s.plain.viewProj, 1, GL_FALSE, &g_pass.pass->viewProj[0][0]);
    glUniform4fv(s.plain.color, 1, &m.color[0]);
    DrawBatch(b);
    return;
  }
  UseProgram(u->id);
  if (u->pass != s.passStamp) SetFrameUniforms(*u);
  glUniform4fv(u->color, 1, &m.color[0]);
  glUniform3fv(u->emissive, 1, &m.emissive[0]);
  glUniform4f(u->uvTransform, m.scale.x, m.scale.y, m.offset.x, m.offset.y);
  if (tex) {
    glBindTexture(GL_TEXTURE_2D, TextureName(tex));
    glBindSampler(0, SamplerFor(m, tex));
  }
  DrawBatch(b);
}

void DrawParticles(ParticleSystem& ps, const CameraPass& pass) {
  auto& s = S();
  const auto& parts = ps.particles();
  if (parts.empty() || !s.particle.id) return;
  // Back to front within the system.
  std::vector<std::pair<float, std::uint32_t>> order(parts.size());
  std::vector<Vec3> world(parts.size());
  for (std::uint32_t i = 0; i < parts.size(); ++i) {
    world[i] = ps.WorldPosition(parts[i]);
    order[i] = {glm::dot(world[i] - pass.position, pass.forward), i};
  }
  std::sort(order.begin(), order.end(), [](auto& a, auto& b) { return a.first > b.first; });
  std::vector<GpuVertex> v;
  v.reserve(std::min<size_t>(parts.size(), kMaxQuads) * 4);
  for (size_t k = 0; k < order.size() && k < static_cast<size_t>(kMaxQuads); ++k) {
    const auto& p = parts[order[k].second];
    const float half = ps.WorldSize(p) * 0.5f;
    const float a = glm::radians(p.rotation);
    const Vec3 r = (pass.right * std::cos(a) + pass.up * std::sin(a)) * half;
    const Vec3 u = (-pass.right * std::sin(a) + pass.up * std::cos(a)) * half;
    const Vec3 c = world[order[k].second];
    const std::uint8_t col[4] = {Unorm8(p.color.x), Unorm8(p.color.y), Unorm8(p.color.z), Unorm8(p.color.w)};
    const Vec3 corners[4] = {c - r - u, c + r - u, c + r + u, c - r + u};
    const Vec2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i)
      v.push_back(GpuVertex{{corners[i].x, corners[i].y, corners[i].z}, {0, 0, 1}, {uvs[i].x, uvs[i].y}, {col[0], col[1], col[2], col[3]}});
  }
  UseProgram(s.particle.id);
  glBindSampler(0, s.samplerClamp);
  glUniformMatrix4fv(s.particle.viewProj, 1, GL_FALSE, &pass.viewProj[0][0]);
  glUniform1i(s.particle.texture, 0);
  auto tex = ps.GetTexture();
  glBindTexture(GL_TEXTURE_2D, tex ? TextureName(tex.get()) : s.dot);
  glBlendFuncSeparate(GL_SRC_ALPHA, ps.additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glBindVertexArray(s.particleVao);
  glBindBuffer(GL_ARRAY_BUFFER, s.particleVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(GpuVertex)), v.data(), GL_STREAM_DRAW);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(v.size() / 4 * 6), GL_UNSIGNED_INT, nullptr);
  s.stats.drawCalls++;
  s.stats.particles += static_cast<int>(v.size() / 4);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

std::vector<CameraRenderHooks*> HooksOf(Camera& cam) {
  std::vector<CameraRenderHooks*> out;
  for (const auto& c : cam.node()->components())
    if (!c->destroyed() && c->enabled())
      if (auto* h = dynamic_cast<CameraRenderHooks*>(c.get())) out.push_back(h);
  return out;
}

void RenderCamera(Camera& cam, FrameLight& light, GLuint fbo) {
  auto& s = S();
  const auto hooks = HooksOf(cam);
  for (auto* h : hooks) h->OnPreCull(cam);
  if (!cam.isActiveAndEnabled()) return;  // a hook may switch its camera off

  const Vec4 pr = cam.pixelRect();
  const int x = static_cast<int>(std::lround(pr.x)), y = static_cast<int>(std::lround(pr.y));
  const int w = static_cast<int>(std::lround(pr.x + pr.z)) - x, h = static_cast<int>(std::lround(pr.y + pr.w)) - y;
  if (w <= 0 || h <= 0) return;

  CameraPass pass;
  pass.view = cam.worldToCameraMatrix();
  pass.proj = cam.projectionMatrix();
  pass.viewProj = pass.proj * pass.view;
  const Mat4 camWorld = glm::inverse(pass.view);
  pass.position = Vec3(camWorld[3]);
  pass.right = glm::normalize(Vec3(camWorld[0]));
  pass.up = glm::normalize(Vec3(camWorld[1]));
  pass.forward = -glm::normalize(Vec3(camWorld[2]));
  const Frustum frustum(pass.viewProj);
  s.stats.cameras++;

  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glViewport(x, y, w, h);
  glScissor(x, y, w, h);
  glEnable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  if (cam.clearFlags == Camera::kSolidColor) {
    glClearColor(cam.backgroundColor.x, cam.backgroundColor.y, cam.backgroundColor.z, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else if (cam.clearFlags == Camera::kDepthOnly) {
    glClear(GL_DEPTH_BUFFER_BIT);
  }

  // Gather what this camera sees.
  s.items.clear();
  s.blendedItems.clear();
  s.matrices.clear();
  // A zoomed-in camera sees a far object as large as a near one: the switch distance follows
  // the field of view (60 degrees as drawn).
  const float lodRange = cam.orthographic ? 0.0f
                         : RenderSettings::lodScale * std::tan(glm::radians(30.0f)) /
                               std::tan(glm::radians(std::clamp(cam.fieldOfView, 1.0f, 179.0f) * 0.5f));
  for (MeshRenderer* r : MeshRenderer::All()) {
    if (!InMask(cam.cullingMask, r->node()->layer())) continue;
    const auto& near = r->sharedMesh();
    Vec3 mn, mx;
    if (!near || !r->GetWorldBounds(mn, mx) || !frustum.Intersects(mn, mx)) continue;
    Mesh* mesh = near.get();
    if (r->lodDistance > 0 && lodRange > 0) {
      const float far = r->lodDistance * lodRange;
      const Vec3 d = (mn + mx) * 0.5f - pass.position;
      if (glm::dot(d, d) > far * far)
        if (const auto& lod = r->farMesh(); lod && EnsureMesh(*lod)) mesh = lod.get();
    }
    if (!EnsureMesh(*mesh)) continue;
    const auto mi = static_cast<std::uint32_t>(s.matrices.size());
    s.matrices.push_back(r->node()->localToWorld());
    const float dist = glm::dot((mn + mx) * 0.5f - pass.position, pass.forward);
    for (std::uint32_t k = 0; k < mesh->submeshes.size(); ++k) {
      if (mesh->submeshes[k].indexCount == 0) continue;
      Material* m = r->GetMaterial(k).get();
      Item it{mesh, k, m, r->receiveShadows, mi, dist};
      (m->transparent ? s.blendedItems : s.items).push_back(it);
    }
    s.stats.instances++;
  }
  std::vector<ParticleSystem*> systems;
  for (ParticleSystem* ps : ParticleSystem::All())
    if (ps->particleCount() > 0 && InMask(cam.cullingMask, ps->node()->layer())) systems.push_back(ps);

  s.batches.clear();
  s.instanceData.clear();
  MakeBatches(s.items, s.matrices, s.batches, s.instanceData, true);
  // Near first: what lies behind then fails the depth test before it is shaded.
  std::sort(s.batches.begin(), s.batches.end(), [](const Batch& a, const Batch& b) { return a.distance < b.distance; });
  const size_t opaqueBatches = s.batches.size();
  std::vector<Blended> blended;
  for (std::uint32_t i = 0; i < s.blendedItems.size(); ++i)
    blended.push_back(Blended{s.blendedItems[i].distance, false, i});
  for (std::uint32_t i = 0; i < systems.size(); ++i)
    blended.push_back(Blended{glm::dot(systems[i]->node()->position() - pass.position, pass.forward), true, i});
  std::stable_sort(blended.begin(), blended.end(), [](const Blended& a, const Blended& b) { return a.distance > b.distance; });
  // Back to front, neighbours that draw the same way (every car's blob shadow, say) share one
  // instanced call: instances are drawn in order, so the blending order holds.
  std::vector<Blended> blendedDraws;
  for (const Blended& b : blended) {
    if (b.particles) {
      blendedDraws.push_back(b);
      continue;
    }
    const Item& it = s.blendedItems[b.index];
    const auto first = static_cast<std::uint32_t>(s.instanceData.size());
    s.instanceData.push_back(s.matrices[it.matrix]);
    if (RenderSettings::instancing && !blendedDraws.empty() && !blendedDraws.back().particles) {
      Batch& last = s.batches[blendedDraws.back().index];
      if (last.mesh == it.mesh && last.submesh == it.submesh && last.material == it.material &&
          last.receive == it.receive && last.first + last.count == first) {
        ++last.count;
        continue;
      }
    }
    s.batches.push_back(Batch{it.mesh, it.submesh, it.material, it.receive, first, 1, it.distance});
    blendedDraws.push_back(Blended{it.distance, false, static_cast<std::uint32_t>(s.batches.size() - 1)});
  }
  UploadInstances(s.instanceData);

  for (auto* hk : hooks) hk->OnPreRender(cam);
  // Front faces wind clockwise on screen: the world is left-handed, GL's clip space is not.
  glFrontFace(s.invert ? GL_CCW : GL_CW);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_BLEND);

  ++s.passStamp;
  g_pass = PassContext{&pass, &light, &cam, light.shadows && light.shadowTexture};
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, light.shadowTexture);
  glActiveTexture(GL_TEXTURE0);
  for (size_t i = 0; i < opaqueBatches; ++i) DrawSurfaceBatch(s.batches[i]);

  if (!blendedDraws.empty()) {
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (const auto& b : blendedDraws) {
      if (b.particles) {
        glDisable(GL_CULL_FACE);
        DrawParticles(*systems[b.index], pass);
        glEnable(GL_CULL_FACE);
        continue;
      }
      DrawSurfaceBatch(s.batches[b.index]);
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }
  glBindVertexArray(0);
  glBindSampler(0, 0);
  g_pass = PassContext{};
  for (auto* hk : hooks) hk->OnPostRender(cam);
  glDisable(GL_SCISSOR_TEST);
}

// ---- UI and debug text

void DrawUIList(const UIDrawList& dl, int fbW, int fbH) {
  auto& s = S();
  if (dl.commands.empty() || dl.indices.empty() || !s.ui.id) return;
  const size_t nv = dl.vertices.size();
  for (auto i : dl.indices)
    if (i >= nv) {
      if (!s.loggedBadDrawList) Log::Write("Renderer: the UI draw list has an index past its vertices; UI not drawn");
      s.loggedBadDrawList = true;
      return;
    }
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glViewport(0, 0, fbW, fbH);
  UseProgram(s.ui.id);
  const float scale = static_cast<float>(fbH) / Screen::kReferenceHeight;
  glUniform2f(s.ui.canvasToClip, 2.0f * scale / static_cast<float>(fbW), 2.0f / Screen::kReferenceHeight);
  glUniform1i(s.ui.texture, 0);
  glBindVertexArray(s.uiVao);
  glBindBuffer(GL_ARRAY_BUFFER, s.uiVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(nv * sizeof(UIVertex)), dl.vertices.data(), GL_STREAM_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.uiIbo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(dl.indices.size() * 4), dl.indices.data(), GL_STREAM_DRAW);
  for (const auto& c : dl.commands) {
    if (c.indexCount == 0 || static_cast<size_t>(c.firstIndex) + c.indexCount > dl.indices.size()) continue;
    if (c.clip.z >= 0) {
      const int x0 = static_cast<int>(std::floor(c.clip.x * scale)), y0 = static_cast<int>(std::floor(c.clip.y * scale));
      const int x1 = static_cast<int>(std::ceil((c.clip.x + c.clip.z) * scale));
      const int y1 = static_cast<int>(std::ceil((c.clip.y + std::max(0.0f, c.clip.w)) * scale));
      glEnable(GL_SCISSOR_TEST);
      glScissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
    glBindTexture(GL_TEXTURE_2D, TextureName(c.texture.get()));
    glBindSampler(0, c.texture && !c.texture->linearFilter ? s.samplerClampNearest
                     : c.texture && c.texture->repeat       ? s.samplerRepeat
                                                            : s.samplerClamp);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(static_cast<size_t>(c.firstIndex) * 4));
    s.stats.drawCalls++;
  }
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
  glBindSampler(0, 0);
}

// Debug text from stb_easy_font's quads (a pixel font drawn as rectangles), in canvas units.
void AddText(UIDrawList& dl, const DebugText& t, int fbH) {
  std::string text = t.text;
  for (auto& ch : text)
    if (static_cast<unsigned char>(ch) < 32 && ch != '\n') ch = ' ';
  std::vector<char> buf(text.size() * 270 + 64);
  const int quads = stb_easy_font_print(0, 0, text.data(), nullptr, buf.data(), static_cast<int>(buf.size()));
  // The font's capitals are 7 units of a 10-unit line; whole pixels per unit keep it crisp.
  const float px = std::max(1.0f, std::round(t.size / 10.0f));
  const Vec2 origin(std::round(t.rect.x), std::round(t.rect.y));
  const float toCanvas = Screen::kReferenceHeight / static_cast<float>(fbH);
  const Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int shadow = 1; shadow >= 0; --shadow) {
    const float off = shadow ? std::max(1.0f, std::round(px * 0.5f)) : 0.0f;
    const Vec4 color = shadow ? Vec4(0, 0, 0, 0.75f * t.color.w) : t.color;
    for (int q = 0; q < quads; ++q) {
      Vec2 c[4];
      for (int k = 0; k < 4; ++k) {
        const float* v = reinterpret_cast<const float*>(buf.data() + (static_cast<size_t>(q) * 4 + static_cast<size_t>(k)) * 16);
        const float sx = origin.x + v[0] * px + off, sy = origin.y + (v[1] + 1.0f) * px + off;
        c[k] = Vec2(sx, static_cast<float>(fbH) - sy) * toCanvas;
      }
      // stb's quads wind clockwise in y-down pixels: reverse to counter-clockwise from bottom-left.
      const Vec2 ccw[4] = {c[3], c[2], c[1], c[0]};
      dl.AddQuad(ccw, uv, color, nullptr);
    }
  }
}

void DrawDebugTexts(int fbW, int fbH) {
  auto& s = S();
  if (s.fps) {
    char line[96];
    const float dt = std::max(s.fpsDelta, 1e-6f);
    std::snprintf(line, sizeof line, "%.1f ms (%.1f fps)", dt * 1000.0f, 1.0f / dt);
    const float size = static_cast<float>(fbH) * 4.0f / 100.0f;
    s.texts.push_back(DebugText{Vec4(8, 6, static_cast<float>(fbW), size), line, size, Vec4(0, 1, 1, 1)});
  }
  if (s.texts.empty()) return;
  UIDrawList dl;
  for (const auto& t : s.texts) AddText(dl, t, fbH);
  DrawUIList(dl, fbW, fbH);
}

FrameLight CollectLight() {
  FrameLight fl;
  Light* best = nullptr;
  for (Light* l : Light::All()) {
    if (!l->isActiveAndEnabled()) continue;
    if (!best || (l->shadows && !best->shadows)) best = l;
  }
  if (best) {
    const Vec3 d = best->direction();
    fl.toLight = glm::length(d) > 0 ? -glm::normalize(d) : Vec3(0, 1, 0);
    fl.color = ToLinear(Vec3(best->color)) * std::max(0.0f, best->intensity);
    fl.shadows = best->shadows;
    fl.shadowStrength = std::clamp(best->shadowStrength, 0.0f, 1.0f);
  } else if (RenderSettings::defaultSun) {
    fl.toLight = -(EulerToQuat(RenderSettings::defaultSunEuler) * Vec3(0, 0, 1));
    fl.color = ToLinear(Vec3(1.0f, 0.96f, 0.90f));
    fl.shadows = true;
    fl.shadowStrength = 0.7f;
  } else {
    fl.color = Vec3(0);
  }
  return fl;
}

}  // namespace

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
  const std::string name = renderer ? renderer : "";
  s.software = name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos ||
               name.find("SwiftShader") != std::string::npos;
  s.ready = true;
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
    for (GLuint t : {s.white, s.dot, s.shadowTex, s.staticShadowTex})
      if (t) glDeleteTextures(1, &t);
    for (GLuint fb : {s.shadowFbo, s.staticShadowFbo})
      if (fb) glDeleteFramebuffers(1, &fb);
    for (GLuint b : {s.instanceVbo, s.particleVbo, s.quadIbo, s.uiVbo, s.uiIbo})
      if (b) glDeleteBuffers(1, &b);
    for (GLuint v : {s.particleVao, s.uiVao})
      if (v) glDeleteVertexArrays(1, &v);
  }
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
  s.meshes.clear();
  s.badMeshes.clear();
  s.pending = PendingDeletes{};
  for (auto& u : s.surfaces) u = SurfaceProgram{};
  s.samplerRepeatMip = s.samplerRepeat = s.samplerClamp = s.samplerClampNearest = 0;
  s.mipVersions.clear();
  s.boundProgram = 0;
  s.shadow = s.plain = s.particle = s.ui = SimpleProgram{};
  s.white = s.dot = s.shadowTex = s.shadowFbo = s.staticShadowTex = s.staticShadowFbo = 0;
  s.staticSignature = 0;
  s.movingMapCurrent = false;
  s.shadowRes = 0;
  s.instanceVbo = s.particleVbo = s.quadIbo = s.uiVbo = s.uiIbo = s.particleVao = s.uiVao = 0;
  s.frame = FrameTarget{};
  s.ready = false;
}

void Renderer::RenderFrame(bool toWindow) {
  auto& s = S();
  if (!s.ready) return;
  const auto t0 = std::chrono::steady_clock::now();
  FlushDeletes();
  s.stats = RenderStats{};
  const int W = Screen::width(), H = Screen::height();
  const int samples = RenderSettings::msaaSamples >= 0 ? RenderSettings::msaaSamples : (toWindow && s.software ? 0 : 4);
  EnsureFrameTarget(W, H, samples);

  // Screen cameras after those that draw into textures; each group by depth, then by age.
  std::vector<Camera*> cams;
  for (Camera* c : Camera::All())
    if (c->isActiveAndEnabled()) cams.push_back(c);
  std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) {
    const bool ta = a->GetTargetTexture() != nullptr, tb = b->GetTargetTexture() != nullptr;
    if (ta != tb) return ta;
    return a->depth < b->depth;
  });

  FrameLight light = CollectLight();
  if (light.shadows) {
    Camera* main = Camera::main();
    if (!main || !RenderShadowMap(*main, light)) light.shadows = false;
  }

  glBindFramebuffer(GL_FRAMEBUFFER, s.frame.drawFbo());
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, W, H);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  for (Camera* c : cams) {
    auto target = c->GetTargetTexture();
    GLuint fbo = s.frame.drawFbo();
    if (target) {
      EnsureRenderTarget(*target);
      fbo = target->glFramebuffer;
    }
    RenderCamera(*c, light, fbo);
    s.invert = false;  // a hook that forgot to restore it does not flip the next camera
  }

  glBindFramebuffer(GL_FRAMEBUFFER, s.frame.drawFbo());
  if (s.uiProvider) DrawUIList(s.uiProvider(), W, H);
  // Over a copy: a handler may add or remove handlers.
  for (auto handlers = s.guiHandlers; auto& [id, fn] : handlers) fn();
  DrawDebugTexts(W, H);
  s.texts.clear();

  if (s.frame.samples > 0) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.frame.msFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.frame.fbo);
    glBlitFramebuffer(0, 0, W, H, 0, 0, W, H, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  if (toWindow) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.frame.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, W, H, 0, 0, W, H, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (const GLenum e = glGetError(); e != GL_NO_ERROR) {
    static int logged = 0;
    if (logged++ < 5) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%04x", e);
      Log::Write(std::string("Renderer: GL error ") + hex + " in the frame");
    }
  }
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
