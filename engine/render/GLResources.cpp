// The renderer's GPU objects: textures, meshes and their uploads, shader programs, the
// static resources, the shadow depth maps and the frame target.
#include "engine/render/RenderInternal.h"

#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/render/MeshPacking.h"
#include "engine/render/Shaders.h"

namespace engine::gl {

State& S() {
  // Never destroyed: textures and meshes held by static caches die after main returns and still
  // report here.
  static State* s = new State;
  return *s;
}

// ---- GPU object life

void ReleaseTexture(Texture& t) {
  // Queues the GL names instead of deleting them, so no GL call is made here; FlushDeletes does
  // that later. Zeroing the names makes a second call harmless. The tables are keyed by address,
  // so an entry left behind would be taken for a new texture at the same address, and
  // ReleaseUploadedPixels would follow a dangling pointer.
  auto& s = S();
  if (t.glName) s.pending.textures.push_back(t.glName);
  if (t.glDepthName) s.pending.renderbuffers.push_back(t.glDepthName);
  if (t.glFramebuffer) s.pending.framebuffers.push_back(t.glFramebuffer);
  t.glName = t.glDepthName = t.glFramebuffer = 0;
  s.textures.erase(&t);
  s.textureSizes.erase(&t);
  s.mipVersions.erase(&t);
  s.uploadedPictures.erase(&t);
}

void ReleaseMesh(Mesh& m) {
  auto& s = S();
  if (m.glVao) s.pending.vaos.push_back(m.glVao);
  if (m.glVbo) s.pending.buffers.push_back(m.glVbo);
  if (m.glIbo) s.pending.buffers.push_back(m.glIbo);
  m.glVao = m.glVbo = m.glIbo = 0;
  s.meshes.erase(&m);
}

// Deletes the queued objects in one call per kind and empties the queue. It makes GL calls, so the
// context must be current.
void FlushDeletes() {
  auto& p = S().pending;
  if (!p.textures.empty()) glDeleteTextures(static_cast<GLsizei>(p.textures.size()), p.textures.data());
  if (!p.renderbuffers.empty()) glDeleteRenderbuffers(static_cast<GLsizei>(p.renderbuffers.size()), p.renderbuffers.data());
  if (!p.framebuffers.empty()) glDeleteFramebuffers(static_cast<GLsizei>(p.framebuffers.size()), p.framebuffers.data());
  if (!p.buffers.empty()) glDeleteBuffers(static_cast<GLsizei>(p.buffers.size()), p.buffers.data());
  if (!p.vaos.empty()) glDeleteVertexArrays(static_cast<GLsizei>(p.vaos.size()), p.vaos.data());
  p = PendingDeletes{};
}

// The sized format and the pixel format of a texture of `channels` 8-bit channels.
GLenum InternalFormat(int channels) { return channels == 1 ? GL_R8 : GL_RGBA8; }
GLenum PixelFormat(int channels) { return channels == 1 ? GL_RED : GL_RGBA; }

GLuint MakeTexture(int w, int h, const void* data, bool linear, bool repeat, int channels) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  // Rows of a one-channel picture are packed without padding. At a width of 3 a row is 3 bytes,
  // while GL's default alignment of 4 would read it as 4 and skew the picture.
  glPixelStorei(GL_UNPACK_ALIGNMENT, channels == 4 ? 4 : 1);
  glTexImage2D(GL_TEXTURE_2D, 0, InternalFormat(channels), w, h, 0, PixelFormat(channels), GL_UNSIGNED_BYTE, data);
  if (channels == 1) {
    // Every shader samples RGBA: white, with the one channel as alpha.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, linear ? GL_LINEAR : GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
  // The new texture is left bound; TextureName relies on that when it fills in the rows.
  return t;
}

// Makes the colour texture, depth buffer and framebuffer of a render target, or gives them new
// storage when the version has changed. The names are kept on a resize, so whatever holds them
// stays valid, but the old picture is lost. Sizes are clamped to 1..4096 in the storage, not in
// the Texture.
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
  // The caller's framebuffer and scissor are remembered and restored. The scissor must be off for
  // the clear, or just the part inside the current camera's rect would be cleared.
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
  if (t->glName && t->uploadedVersion == t->version) return t->glName;
  if (!t->EnsurePixels()) return s.white;
  // A changed picture of unchanged size is refilled in place, which keeps its GL name and storage.
  // Any other size gets a new texture, allocated without data and then filled row by row.
  auto size = s.textureSizes.find(t);
  if (t->glName && size != s.textureSizes.end() && size->second == glm::ivec2(t->width, t->height)) {
    glBindTexture(GL_TEXTURE_2D, t->glName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, t->linearFilter ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, t->linearFilter ? GL_LINEAR : GL_NEAREST);
  } else {
    if (t->glName) glDeleteTextures(1, &t->glName);
    t->glName = MakeTexture(t->width, t->height, nullptr, t->linearFilter, t->repeat, t->channels);
    s.textures.insert(t);
    s.textureSizes[t] = glm::ivec2(t->width, t->height);
  }
  // GL's rows go upwards from v = 0; ours go downwards from the top: each row goes to its place,
  // with no flipped copy of the picture kept (the largest is several megabytes).
  const size_t row = static_cast<size_t>(t->width) * static_cast<size_t>(t->channels);
  glPixelStorei(GL_UNPACK_ALIGNMENT, t->channels == 4 ? 4 : 1);
  // With a height of 4, our row 0 (the top) goes to GL row 3 and our row 3 to GL row 0.
  for (int y = 0; y < t->height; ++y)
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, t->height - 1 - y, t->width, 1, PixelFormat(t->channels), GL_UNSIGNED_BYTE,
                    t->pixels.data() + static_cast<size_t>(y) * row);
  t->uploadedVersion = t->version;
  // The pixels are not freed yet, just listed for ReleaseUploadedPixels: SamplerFor may need them
  // for the mipmaps straight after this.
  if (t->pixelsReloadable()) s.uploadedPictures.insert(t);
  return t->glName;
}

void ReleaseUploadedPixels() {
  auto& s = S();
  // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
  // EnsurePixels is what brings the pixels back when they are needed again.
  for (Texture* t : s.uploadedPictures) std::vector<std::uint8_t>().swap(t->pixels);
  s.uploadedPictures.clear();
}

// The mipmaps of the bound texture `t`, averaged here from its pixels: a software driver's own
// mipmap pass compiles a blit program on first use and can stall a frame for 100 ms.
void UploadMipmaps(Texture& t) {
  int w = t.width, h = t.height;
  // Without pixels to average from, GL makes the chain from level 0 instead.
  if (!t.EnsurePixels()) {
    glGenerateMipmap(GL_TEXTURE_2D);
    return;
  }
  const size_t ch = static_cast<size_t>(t.channels);
  // Bottom row first, as level 0 was uploaded.
  std::vector<std::uint8_t> level(t.pixels.size()), next;
  const size_t row = static_cast<size_t>(w) * ch;
  for (size_t y = 0; y < static_cast<size_t>(h); ++y)
    std::copy_n(t.pixels.data() + (static_cast<size_t>(h) - 1 - y) * row, row, level.data() + y * row);
  glPixelStorei(GL_UNPACK_ALIGNMENT, ch == 4 ? 4 : 1);
  // Each side is halved, rounding down but not below 1, until both are 1: a 5 x 3 texture gets
  // levels of 2 x 1 and 1 x 1. GL needs the chain down to 1 x 1, or the texture counts as
  // incomplete for mipmapped sampling.
  for (int lod = 1; w > 1 || h > 1; ++lod) {
    const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
    next.assign(static_cast<size_t>(nw) * static_cast<size_t>(nh) * ch, 0);
    const auto texel = [&](int x, int y) {
      return (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * ch;
    };
    size_t out = 0;
    for (int y = 0; y < nh; ++y)
      for (int x = 0; x < nw; ++x, out += ch) {
        // The 2 x 2 texels under this one (the last row or column of an odd size is repeated).
        const int x1 = std::min(2 * x + 1, w - 1), y1 = std::min(2 * y + 1, h - 1);
        // Once a side has shrunk to 1, x1 or y1 falls back on the same texel, which is then
        // counted twice, so the division by 4 still holds.
        const size_t a = texel(2 * x, 2 * y), b = texel(x1, 2 * y), c = texel(2 * x, y1), d = texel(x1, y1);
        for (size_t k = 0; k < ch; ++k)
          next[out + k] = static_cast<std::uint8_t>((level[a + k] + level[b + k] + level[c + k] + level[d + k] + 2) / 4);
      }
    glTexImage2D(GL_TEXTURE_2D, lod, InternalFormat(t.channels), nw, nh, 0, PixelFormat(t.channels), GL_UNSIGNED_BYTE,
                 next.data());
    // The level just made is the source of the next one, and the old buffer is reused for output.
    level.swap(next);
    w = nw;
    h = nh;
  }
  // EnsurePixels may have loaded the pixels again after they were freed, so the texture is listed
  // for release once more.
  if (t.pixelsReloadable()) S().uploadedPictures.insert(&t);
}

// A matrix attribute takes four vec4 slots, one per column, here 4 to 7. The divisor of 1 advances
// them once per instance instead of once per vertex. The setting is stored in the bound vertex
// array, so the mesh's own must be bound.
void EnableInstanceAttributes() {
  for (GLuint i = 0; i < 4; ++i) {
    glEnableVertexAttribArray(4 + i);
    glVertexAttribDivisor(4 + i, 1);
  }
}

void PointInstances(std::uint32_t first) {
  // Points the four columns at instance `first` of the shared instance buffer. Instance 3 starts
  // at 3 * 64 = 192 bytes, so its columns lie at 192, 208, 224 and 240. This changes the bound
  // vertex array, so the mesh's must be bound, and it must run before a draw that starts at
  // another instance.
  glBindBuffer(GL_ARRAY_BUFFER, S().instanceVbo);
  const size_t base = static_cast<size_t>(first) * sizeof(Mat4);
  for (GLuint i = 0; i < 4; ++i)
    glVertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Mat4), reinterpret_cast<const void*>(base + i * sizeof(Vec4)));
}

// Makes sure the mesh's current version is on the GPU and tells whether it can be drawn. The check
// for a matching version comes first, which keeps the call cheap enough for RenderCamera to make
// it per object.
bool EnsureMesh(Mesh& m) {
  auto& s = S();
  if (m.glVao && m.uploadedVersion == m.version) return true;
  // A mesh that failed is remembered, so it is not loaded, checked and logged again in every
  // frame.
  if (s.badMeshes.count(&m)) return false;
  if (!m.EnsureArrays()) {
    s.badMeshes.insert(&m);
    return false;
  }
  std::string err;
  if (!m.Validate(&err)) {
    Log::Write("Renderer: mesh " + m.path + " cannot be drawn: " + err);
    s.badMeshes.insert(&m);
    return false;
  }
  const PackedMesh packed = PackMesh(m);
  const auto& v = packed.vertices;
  if (!m.glVao) {
    glGenVertexArrays(1, &m.glVao);
    glGenBuffers(1, &m.glVbo);
    glGenBuffers(1, &m.glIbo);
    s.meshes.insert(&m);
  }
  glBindVertexArray(m.glVao);
  glBindBuffer(GL_ARRAY_BUFFER, m.glVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(MeshVertex)), v.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<const void*>(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  // The packed format holds 10 bits each for x, y and z and 2 for w, and GL accepts it just with a
  // component count of 4. Normalizing maps the integers to -1..1.
  glVertexAttribPointer(1, 4, GL_INT_2_10_10_10_REV, GL_TRUE, sizeof(MeshVertex),
                        reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<const void*>(offsetof(MeshVertex, uv)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(MeshVertex), reinterpret_cast<const void*>(offsetof(MeshVertex, color)));
  EnableInstanceAttributes();
  // The index buffer binding belongs to the vertex array, so it is made while the mesh's own is
  // bound. Unbinding the array further down keeps later index buffer binds from changing this
  // mesh.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.glIbo);
  // 0x10000 vertices still fit 16-bit indices, as the highest is 65535. Short indices halve the
  // buffer; glIndexBytes records which size was chosen.
  if (v.size() <= 0x10000) {
    const std::vector<std::uint16_t> shortIndices(packed.indices.begin(), packed.indices.end());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(shortIndices.size() * sizeof(std::uint16_t)),
                 shortIndices.data(), GL_STATIC_DRAW);
    m.glIndexBytes = 2;
  } else {
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(packed.indices.size() * sizeof(std::uint32_t)),
                 packed.indices.data(), GL_STATIC_DRAW);
    m.glIndexBytes = 4;
  }
  m.glFlat = packed.flat;
  glBindVertexArray(0);
  m.uploadedVersion = m.version;
  // The GPU holds the copy that is drawn; the file holds the arrays for whoever needs them again.
  m.ReleaseArrays();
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
    // At least one character is kept, so the buffer is valid even when the driver reports an empty
    // log. The terminating zero and line ends are trimmed before logging.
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

GLuint Build(const char* vs, const char* fs, const std::string& name, const std::string& defines) {
  const bool gles = S().gles;
  // Both stages are compiled before either result is looked at, so errors in both reach the log
  // together. Returns 0 when a stage or the link fails, with nothing left behind.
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
  // Attached shaders are merely marked here: GL frees them along with the program.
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
  // A program that did not build keeps id 0, which callers test. In one that did, a uniform the
  // shader lacks gets location -1, which glUniform ignores, so one struct serves programs with
  // different uniforms.
  if (!id) return p;
  p.viewProj = glGetUniformLocation(id, "uViewProj");
  p.color = glGetUniformLocation(id, "uColor");
  p.texture = glGetUniformLocation(id, "uTexture");
  p.canvasToClip = glGetUniformLocation(id, "uCanvasToClip");
  return p;
}


void UseProgram(GLuint id) {
  auto& s = S();
  // Skips the GL call when the program is already current. A direct glUseProgram elsewhere must
  // also update s.boundProgram, as Surface does, or the next call here could skip a needed change.
  if (s.boundProgram != id) {
    glUseProgram(id);
    s.boundProgram = id;
    s.stats.programChanges++;
  }
}


// The surface variant for `flags`, built on first use; null when it does not build (then the
// plain-colour program draws in its place).
SurfaceProgram* Surface(int flags) {
  auto& s = S();
  // Unlit surfaces ignore shadows, so both requests share one variant instead of building two.
  if (flags & kUnlit) flags &= ~kShadows;
  SurfaceProgram& u = s.surfaces[flags];
  if (!u.built) {
    // Marked before building, so a variant that fails is not compiled again at every batch.
    u.built = true;
    std::string defines, name = "surface";
    if (flags & kTextured) defines += "#define TEXTURED\n", name += "+textured";
    if (flags & kUnlit) defines += "#define UNLIT\n", name += "+unlit";
    if (flags & kShadows) defines += "#define SHADOWS\n", name += "+shadows";
    if (flags & kPalette) defines += "#define PALETTE\n", name += "+palette";
    if (flags & kFlat) defines += "#define FLAT\n", name += "+flat";
    // s.breakSurface puts in a source that cannot compile, which leads to the plain-colour path
    // below.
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
      // Sampler uniforms can be set just on the current program, so it is made current here. The
      // units match RenderCamera: 0 for the picture, 1 for the shadow map. They stay with the
      // program and need no setting per pass.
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
  // Forgetting the variants makes Surface build each one again at its next use, and clearing the
  // fallback flag lets a new failure be logged.
  for (auto& u : s.surfaces) u = SurfaceProgram{};
  s.fallback = false;
  s.shadow = MakeSimple(Build(shaders::kInstancedPositionVertex, shaders::kShadowFragment, "shadow"));
  s.plain = MakeSimple(Build(shaders::kInstancedPositionVertex, shaders::kPlainFragment, "plain"));
  s.particle = MakeSimple(Build(shaders::kParticleVertex, shaders::kTexturedColorFragment, "particle"));
  s.ui = MakeSimple(Build(shaders::kUIVertex, shaders::kTexturedColorFragment, "ui"));
  // The most common variants now, so the first frame does not stall and a broken shader shows at once.
  Surface(kFlat | kTextured | kShadows);
  Surface(kFlat | kTextured | kPalette | kShadows);
  Surface(kFlat | kShadows);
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
      // Texel centres are mapped to -1..1 on both axes: x = 0 gives -0.984 and x = 63 gives
      // +0.984, so the dot is symmetric. Outside the unit circle the alpha is clamped to 0.
      const float dx = (static_cast<float>(x) + 0.5f) / kDot * 2 - 1, dy = (static_cast<float>(y) + 0.5f) / kDot * 2 - 1;
      const float r = std::sqrt(dx * dx + dy * dy);
      const float a = std::clamp(1.0f - r, 0.0f, 1.0f);
      const size_t i = (static_cast<size_t>(y) * kDot + static_cast<size_t>(x)) * 4;
      dot[i] = dot[i + 1] = dot[i + 2] = 255;
      // A smoothstep curve: halfway out a is 0.5 and the alpha 0.25 * 2 = 0.5, with a flat slope
      // at centre and rim so that no edge shows. The colour is white, leaving the tint to the
      // particle.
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
  // One mip level per lookup: blending two levels costs a software renderer a second filtered
  // fetch for a change too small to see on the tiled ground.
  s.samplerRepeatMip = sampler(GL_REPEAT, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR);
  s.samplerRepeat = sampler(GL_REPEAT, GL_LINEAR, GL_LINEAR);
  s.samplerClamp = sampler(GL_CLAMP_TO_EDGE, GL_LINEAR, GL_LINEAR);
  s.samplerClampNearest = sampler(GL_CLAMP_TO_EDGE, GL_NEAREST, GL_NEAREST);

  // The corner order 0, 1, 2, 0, 2, 3 is repeated for each quad, four vertices further on: quad 1
  // uses 4, 5, 6, 4, 6, 7. The pattern does not depend on the particles, so it is uploaded once.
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
  // Slot numbers follow the mesh layout: 0 position, 2 uv, 3 colour. Slot 1, the normal, stays off
  // because particles are not lit by it.
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(GpuVertex), reinterpret_cast<const void*>(offsetof(GpuVertex, uv)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(GpuVertex), reinterpret_cast<const void*>(offsetof(GpuVertex, color)));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.quadIbo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads.size() * 4), quads.data(), GL_STATIC_DRAW);

  // The vertex arrays for particles and UI are set up here once, before their vertex buffers hold
  // data. They remember the buffer names, so filling those buffers later with glBufferData needs
  // no new attribute pointers.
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

// Makes a depth texture with a framebuffer around it, or gives existing ones a new size under the
// same names; the old depth is lost. The new framebuffer stays bound, so the caller must bind its
// own target again before drawing.
void MakeDepthMap(GLuint& tex, GLuint& fbo, int w, int h) {
  if (!tex) {
    glGenTextures(1, &tex);
    glGenFramebuffers(1, &fbo);
  }
  glBindTexture(GL_TEXTURE_2D, tex);
  // 16 bits: a few millimetres of depth over the light's range, which the polygon offset covers,
  // at half the memory of a 24-bit map (a software renderer keeps each map in main memory).
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, w, h, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // With comparison on, a lookup returns the result of the depth test instead of the depth, and
  // linear filtering blends the results of neighbouring texels, which softens the shadow's edge.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex, 0);
  const GLenum none = GL_NONE;
  // There is no colour attachment, so colour output and reading are switched off; desktop GL may
  // otherwise call the framebuffer incomplete.
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) Log::Write("Renderer: a shadow map is incomplete");
}

void EnsureShadowMap(int res) {
  auto& s = S();
  // Clamped before it is compared: a wish for 8192 becomes 4096 and matches the existing map,
  // instead of remaking it at every call.
  res = std::clamp(res, 256, 4096);
  if (s.staticShadowTex && s.shadowRes == res) return;
  MakeDepthMap(s.staticShadowTex, s.staticShadowFbo, res, res);
  // The spare and the backup follow the new size when next needed.
  for (GLuint* t : {&s.pendingShadowTex, &s.backupShadowTex})
    if (*t) glDeleteTextures(1, t);
  for (GLuint* fb : {&s.pendingShadowFbo, &s.backupShadowFbo})
    if (*fb) glDeleteFramebuffers(1, fb);
  s.pendingShadowTex = s.pendingShadowFbo = s.backupShadowTex = s.backupShadowFbo = 0;
  s.backupW = s.backupH = 0;
  s.shadowRes = res;
  // The new storage holds no shadows yet, so all that described the old contents is reset along
  // with it.
  s.staticValid = false;
  s.pendingShadow = PendingShadow{};
  s.movingDrawn = false;
}

void EnsurePendingShadowMap() {
  auto& s = S();
  // Takes its size from s.shadowRes, so EnsureShadowMap must have run before.
  if (!s.pendingShadowTex) MakeDepthMap(s.pendingShadowTex, s.pendingShadowFbo, s.shadowRes, s.shadowRes);
}

void EnsureShadowBackup(int w, int h) {
  auto& s = S();
  if (s.backupShadowTex && w <= s.backupW && h <= s.backupH) return;
  // Grown in steps, so a caster that drives about does not remake it every frame.
  constexpr int kStep = 128;
  const auto grow = [&](int need, int have) {
    // Rounds up to a multiple of 128, does not shrink, and stops at the size of the shadow map. A
    // need of 130 with 128 in place gives 256, which then serves every need up to 256.
    return std::min(s.shadowRes, std::max(have, (need + kStep - 1) / kStep * kStep));
  };
  s.backupW = grow(w, s.backupW);
  s.backupH = grow(h, s.backupH);
  MakeDepthMap(s.backupShadowTex, s.backupShadowFbo, s.backupW, s.backupH);
}

void DeleteFrameTarget(FrameTarget& f) {
  if (f.msFbo) glDeleteFramebuffers(1, &f.msFbo);
  if (f.msColor) glDeleteRenderbuffers(1, &f.msColor);
  if (f.msDepth) glDeleteRenderbuffers(1, &f.msDepth);
  if (f.fbo) glDeleteFramebuffers(1, &f.fbo);
  if (f.color) glDeleteTextures(1, &f.color);
  if (f.depth) glDeleteRenderbuffers(1, &f.depth);
  // Clearing the record as well makes the next EnsureFrameTarget build everything anew.
  f = FrameTarget{};
}

// Keeps s.frame in step with the size and sample count asked for and returns at once when nothing
// has changed. Drawing goes straight to the window, with no objects made, if the caller allows it,
// multisampling is off and the window has a depth buffer.
void EnsureFrameTarget(int w, int h, int wanted, bool toWindow) {
  auto& s = S();
  int samples = s.noMultisampling ? 0 : std::clamp(wanted, 0, s.maxSamples);
  // One sample per pixel is the same as no multisampling, so it takes the simpler path.
  if (samples == 1) samples = 0;
  const bool window = toWindow && samples == 0 && s.windowDepth;
  auto& f = s.frame;
  if (f.w == w && f.h == h && f.samples == samples && f.window == window && (window || f.fbo)) return;
  DeleteFrameTarget(f);
  f.w = w;
  f.h = h;
  f.samples = samples;
  f.window = window;
  if (window) return;
  f.color = MakeTexture(w, h, nullptr, false, false);
  glGenRenderbuffers(1, &f.depth);
  glBindRenderbuffer(GL_RENDERBUFFER, f.depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
  glGenFramebuffers(1, &f.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, f.fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, f.color, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, f.depth);
  // The multisampled buffers come in addition to the single-sample target above: renderbuffers
  // cannot be sampled as a texture, while f.color can.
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
      // Set before the call below, so that call works with 0 samples and cannot come back here.
      // The flag persists, so later frames do not try multisampling again.
      s.noMultisampling = true;
      DeleteFrameTarget(f);
      EnsureFrameTarget(w, h, 0, toWindow);
    }
  }
}

}  // namespace engine::gl
