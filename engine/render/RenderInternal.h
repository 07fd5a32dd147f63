#pragma once
// The renderer's own state and the parts of a frame, shared by its files (not for other code):
//   GLResources.cpp  GPU objects: textures, meshes, programs, frame and shadow targets
//   Batching.cpp     culling, the instanced batches and their draws, the UI list and debug text
//   ShadowPass.cpp   the directional light's cached and moving shadow maps
//   ScenePrep.cpp    uploads ahead of the first draw, behind a cover
//   CameraPass.cpp   one camera's opaque and blended draws, and the frame's light
//   Renderer.cpp     the public API and the frame order
#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/Math.h"
#include "engine/render/DrawList.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

namespace engine {
class Camera;
}

namespace engine::gl {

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
// read back (screenshots) or copied to the window. A window frame without multisampling is
// drawn straight into the window's back buffer: a copy of the screen fewer (two, with its depth).
struct FrameTarget {
  int w = 0, h = 0, samples = -1;
  bool window = false;
  GLuint msFbo = 0, msColor = 0, msDepth = 0;
  GLuint fbo = 0, color = 0, depth = 0;
  GLuint drawFbo() const { return window ? 0 : samples > 0 ? msFbo : fbo; }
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

// The light's box a static map is drawn for and what was in it.
struct ShadowRegion {
  Mat4 viewProj{1};
  float texel = 0;
  std::uint64_t signature = 0;
};

struct PendingShadow {
  bool active = false;
  bool inPlace = false;  // drawn into the static map itself: no map serves meanwhile
  ShadowRegion region;
  size_t next = 0;    // casters drawn so far, in the order of the frame's still list
  int restarts = 0;   // targets given up since the last map took over
};

enum class CoverState {
  None,      // the scene is on screen
  Building,  // an opaque cover hides it while it is put together: only uploads
  Settling,  // the scene behind the cover is complete: its static shadow map and a first unseen draw
};

struct State {
  bool ready = false, gles = false, fallback = false, breakSurface = false;
  // Surface variants by flags: 1 textured, 2 unlit, 4 shadows.
  SurfaceProgram surfaces[32];
  GLuint samplerRepeatMip = 0, samplerRepeat = 0, samplerClamp = 0, samplerClampNearest = 0;
  std::unordered_map<Texture*, std::uint64_t> mipVersions;
  int passStamp = 0;
  GLuint boundProgram = 0;
  SimpleProgram shadow, plain, particle, ui;
  GLuint white = 0, dot = 0;
  // The static shadow map: casters that have stood still are drawn into it only when they (or the
  // light, or the covered region) change, so a still scene costs no shadow drawing at all. Each
  // frame the moving casters are drawn over it, after the texels they cover have been saved to
  // the backup map, which gives them back the frame after. The backup is only as large as the
  // moving casters' part of the map (a 2048 map at 16 bits is 8 MB, kept in main memory by a
  // software renderer).
  GLuint staticShadowTex = 0, staticShadowFbo = 0;
  GLuint backupShadowTex = 0, backupShadowFbo = 0;
  int backupW = 0, backupH = 0;
  int shadowRes = 0;
  // The region the static map was drawn for; `staticValid` false: there is no usable static map.
  ShadowRegion staticRegion;
  bool staticValid = false;
  // A redrawn static map is drawn into a spare map a share of the casters per frame while the
  // last complete one keeps serving; it takes over once every caster is in. The spare is made on
  // the first such redraw: a stage covered by one map never needs it.
  GLuint pendingShadowTex = 0, pendingShadowFbo = 0;
  PendingShadow pendingShadow;
  CoverState cover = CoverState::None;
  bool coverReady = false;  // the settling cover has done its work
  int coveredFrames = 0;    // frames drawn since the cover went up
  std::uint64_t framesDrawn = 0;
  // Texels of the static map the moving casters were drawn over (x0, y0, x1, y1); their still
  // content is in the backup map from (0, 0). Valid while `movingDrawn`.
  std::array<int, 4> movingDirty{0, 0, 0, 0};
  bool movingDrawn = false;
  GLuint instanceVbo = 0;
  GLuint particleVao = 0, particleVbo = 0, quadIbo = 0;
  GLuint uiVao = 0, uiVbo = 0, uiIbo = 0;
  int maxSamples = 0;
  bool noMultisampling = false;
  bool windowDepth = false;  // the window's own framebuffer has a depth buffer to draw with
  bool software = false;  // llvmpipe and the like: every pixel costs CPU time
  // Signalled when the last frame drawn is done. A frame waits for it before it draws, so no
  // more than one frame is ever queued: a software renderer keeps every queued frame's
  // triangles in main memory, and a loop that runs ahead would pile them up.
  GLsync frameDone = nullptr;
  FrameTarget frame;
  std::unordered_set<Texture*> textures;
  std::unordered_map<Texture*, glm::ivec2> textureSizes;
  // Pictures from files uploaded in this frame: their CPU pixels go at its end.
  std::unordered_set<Texture*> uploadedPictures;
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
};

struct GpuVertex {
  float position[3];
  float normal[3];
  float uv[2];
  std::uint8_t color[4];
};

// Frustum of a view-projection matrix.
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

State& S();
constexpr int kMaxQuads = 16384;
// Gamma 2, as the surface shader uses.
inline Vec3 ToLinear(const Vec3& c) { return glm::max(c, Vec3(0)) * glm::max(c, Vec3(0)); }
// kPalette goes with kTextured; kFlat: the mesh carries each face's look at its last corner only.
constexpr int kTextured = 1, kUnlit = 2, kShadows = 4, kPalette = 8, kFlat = 16;

// GLResources.cpp
void ReleaseTexture(Texture& t);
void ReleaseMesh(Mesh& m);
void FlushDeletes();
// `channels` 1 makes a coverage texture that samples as white with the coverage in alpha.
GLuint MakeTexture(int w, int h, const void* data, bool linear, bool repeat, int channels = 4);
void EnsureRenderTarget(Texture& t);
// The GL name to sample for `t` (a white pixel for none or a picture without valid pixels).
GLuint TextureName(Texture* t);
// The mipmaps of `t` (bound), made from its pixels on the CPU.
void UploadMipmaps(Texture& t);
// The CPU pixels of the pictures uploaded in this frame, dropped (their files have them).
void ReleaseUploadedPixels();
void PointInstances(std::uint32_t first);
bool EnsureMesh(Mesh& m);
GLuint Build(const char* vs, const char* fs, const std::string& name, const std::string& defines = "");
void UseProgram(GLuint id);
// The surface variant for `flags`, built on first use; null when it does not build.
SurfaceProgram* Surface(int flags);
bool BuildPrograms();
void MakeStaticResources();
void EnsureShadowMap(int res);
// The spare map for a redraw spread over frames, and the backup map of at least w x h texels.
void EnsurePendingShadowMap();
void EnsureShadowBackup(int w, int h);
void DeleteFrameTarget(FrameTarget& f);
void EnsureFrameTarget(int w, int h, int wanted, bool toWindow);

// Batching.cpp
bool InMask(std::int32_t mask, int layer);
void MakeBatches(std::vector<Item>& items, const std::vector<Mat4>& matrices, std::vector<Batch>& batches,
                 std::vector<Mat4>& instanceData, bool byMaterial);
void UploadInstances(const std::vector<Mat4>& data);
void DrawBatch(const Batch& b);
void DrawUIList(const UIDrawList& dl, int fbW, int fbH);
void DrawDebugTexts(int fbW, int fbH);

// ShadowPass.cpp: false when the frame gets no shadows. A redrawn static map costs at most
// `triangleBudget` triangles a frame (0: no limit) while a complete one can serve meanwhile;
// `done` (optional) tells whether the static map is complete for this frame's casters.
bool RenderShadowMap(Camera& cam, FrameLight& light, int triangleBudget, bool* done = nullptr);

// ScenePrep.cpp: uploads the meshes and textures the enabled renderers will draw, for up to
// `budgetMs` of this thread's time; true when nothing is left.
bool PrepareSceneResources(double budgetMs);
// What a fresh context does only on first use, done at its creation.
void WarmUpContext();
// ShadowPass.cpp: the items and matrices of the state drawn into a depth map (only the texels
// `within`, x0, y0, x1, y1, when given).
void DrawCasters(GLuint fbo, bool clear, const Mat4& viewProj, int res, const std::array<int, 4>* within = nullptr);

// CameraPass.cpp: the sampler for `tex` drawn with `m` (mipmaps made when it tiles; the texture
// must be bound).
GLuint SamplerFor(const Material& m, Texture* tex);

// CameraPass.cpp
void RenderCamera(Camera& cam, FrameLight& light, GLuint fbo);
FrameLight CollectLight();

}  // namespace engine::gl
