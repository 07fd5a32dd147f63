// The directional light's shadow: a cached map of the still casters, drawn when they, the light
// or the covered region change, and the moving casters drawn each frame over the part of it
// that they touch, saved first and given back the frame after. A redrawn cached map is spread
// over frames within a triangle budget while the last complete one serves, so a region that
// moves with the camera costs no spike.
#include "engine/render/RenderInternal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/Node.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"

namespace engine::gl {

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

void DrawCasters(GLuint fbo, bool clear, const Mat4& viewProj, int res, const std::array<int, 4>* within) {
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
  if (within) {
    glEnable(GL_SCISSOR_TEST);
    glScissor((*within)[0], (*within)[1], (*within)[2] - (*within)[0], (*within)[3] - (*within)[1]);
  }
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
  glDisable(GL_SCISSOR_TEST);
}

namespace {
// Copies the depth texels `from` of one map to `to` of another (same size).
void CopyDepth(GLuint source, GLuint dest, const std::array<int, 4>& from, const std::array<int, 4>& to) {
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, dest);
  glBlitFramebuffer(from[0], from[1], from[2], from[3], to[0], to[1], to[2], to[3], GL_DEPTH_BUFFER_BIT, GL_NEAREST);
}

// Gives the static map back the texels the last moving casters were drawn over.
void RestoreUnderMovingCasters() {
  auto& s = S();
  if (!s.movingDrawn) return;
  const auto& d = s.movingDirty;
  CopyDepth(s.backupShadowFbo, s.staticShadowFbo, {0, 0, d[2] - d[0], d[3] - d[1]}, d);
  s.movingDrawn = false;
}
}  // namespace

bool RenderShadowMap(Camera& cam, FrameLight& light, int triangleBudget, bool* done) {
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
  ShadowRegion target;
  target.viewProj = lightProj * view;
  target.texel = texel;
  const Frustum frustum(target.viewProj);
  // The moving casters go over the map that serves this frame, so they are culled by its box.
  const Frustum servingFrustum(s.staticValid ? s.staticRegion.viewProj : target.viewProj);

  // Casters in the light's box, still ones and moving ones apart.
  struct Caster {
    MeshRenderer* r;
    Mesh* mesh;
    int triangles;  // of the submeshes that go into the map
  };
  std::vector<Caster> still, moving;
  std::uint64_t signature = Mix(Mix(Mix(1, static_cast<std::uint64_t>(res)), Bits(radius)), Bits(c.x));
  signature = Mix(Mix(Mix(Mix(signature, Bits(c.y)), Bits(c.z)), Bits(dir.x)), Bits(dir.y) ^ (Bits(dir.z) << 32));
  for (MeshRenderer* r : MeshRenderer::All()) {
    if (!r->castShadows || r->node()->layer() == 5) continue;
    std::shared_ptr<Mesh> mesh = r->sharedMesh();
    Vec3 mn, mx;
    if (!mesh || !r->GetWorldBounds(mn, mx)) continue;
    const bool inTarget = frustum.Intersects(mn, mx), inServing = servingFrustum.Intersects(mn, mx);
    if (!inTarget && !inServing) continue;
    // A shadow is soft and small on screen: the farthest form throws it.
    const auto tier = r->FarthestTier();
    if (tier != MeshRenderer::kNear)
      if (const auto& lod = r->TierMesh(tier); EnsureMesh(*lod)) mesh = lod;
    if (!EnsureMesh(*mesh)) continue;
    // Only opaque submeshes go into the map: a renderer with none (a blob shadow) is no caster,
    // and its coming and going must not redraw the cached map.
    std::uint64_t opaque = 0;
    int triangles = 0;
    for (std::uint32_t k = 0; k < mesh->submeshes.size() && k < 64; ++k)
      if (!r->GetMaterial(k)->transparent && mesh->submeshes[k].indexCount > 0) {
        opaque |= 1ull << k;
        triangles += static_cast<int>(mesh->submeshes[k].indexCount / 3);
      }
    if (!opaque) continue;
    if (!r->HasMoved()) {
      if (!inTarget) continue;
      still.push_back({r, mesh.get(), triangles});
      signature = Mix(Mix(Mix(Mix(signature, reinterpret_cast<std::uintptr_t>(r)), r->node()->transformVersion()),
                          reinterpret_cast<std::uintptr_t>(mesh.get()) ^ (mesh->version << 48)),
                      opaque);
    } else if (inServing) {
      moving.push_back({r, mesh.get(), triangles});
    }
  }
  target.signature = signature;
  auto collect = [&](const Caster* first, const Caster* last) {
    s.items.clear();
    s.matrices.clear();
    for (const Caster* cs = first; cs != last; ++cs) {
      const auto mi = static_cast<std::uint32_t>(s.matrices.size());
      bool any = false;
      for (std::uint32_t k = 0; k < cs->mesh->submeshes.size(); ++k) {
        if (cs->r->GetMaterial(k)->transparent || cs->mesh->submeshes[k].indexCount == 0) continue;
        s.items.push_back(Item{cs->mesh, k, nullptr, false, mi, 0});
        any = true;
      }
      if (any) s.matrices.push_back(cs->r->node()->localToWorld());
    }
  };

  if (s.staticValid && signature == s.staticRegion.signature) {
    s.stats.shadowMapReused = true;
    s.pendingShadow = PendingShadow{};
  } else {
    // The still casters go into the spare map, a share a frame while a complete map serves. The
    // casters and their order follow from the signature, so a build that keeps its target picks
    // up where it stopped; one whose target keeps changing is finished at once after two tries,
    // so the map in use is never more than a few frames old.
    auto& p = s.pendingShadow;
    const bool restart = !p.active || p.region.signature != signature;
    if (restart && p.active) ++p.restarts;
    const bool whole = triangleBudget <= 0 || (!s.staticValid && s.cover == CoverState::None) || p.restarts >= 2;
    if (restart) {
      p.active = true;
      p.region = target;
      p.next = 0;
      // With no complete map to serve meanwhile, or the whole map drawn in this frame, the static
      // map itself is drawn; else the spare, while the static map serves.
      p.inPlace = !s.staticValid || whole;
      if (p.inPlace) {
        s.staticValid = false;
        s.movingDrawn = false;
      } else {
        EnsurePendingShadowMap();
      }
      glBindFramebuffer(GL_FRAMEBUFFER, p.inPlace ? s.staticShadowFbo : s.pendingShadowFbo);
      glDisable(GL_SCISSOR_TEST);
      glViewport(0, 0, res, res);
      glDepthMask(GL_TRUE);
      glClear(GL_DEPTH_BUFFER_BIT);
    }
    p.region = target;  // same casters; the exact box of this frame
    size_t end = p.next;
    for (int drawn = 0; end < still.size(); ++end) {
      if (!whole && drawn > 0 && drawn + still[end].triangles > triangleBudget) break;
      drawn += still[end].triangles;
    }
    collect(still.data() + p.next, still.data() + end);
    DrawCasters(p.inPlace ? s.staticShadowFbo : s.pendingShadowFbo, false, target.viewProj, res);
    p.next = end;
    if (p.next >= still.size()) {
      if (!p.inPlace) {
        std::swap(s.pendingShadowTex, s.staticShadowTex);
        std::swap(s.pendingShadowFbo, s.staticShadowFbo);
        s.movingDrawn = false;  // they were drawn over the map that is now the spare
      }
      s.staticRegion = p.region;
      s.staticValid = true;
      p = PendingShadow{};
    }
    s.stats.shadowMapPending = p.active;
  }
  if (done) *done = s.staticValid && s.staticRegion.signature == signature;
  if (!s.staticValid) return false;
  const Mat4 viewProj = s.staticRegion.viewProj;
  light.shadowTexture = s.staticShadowTex;
  RestoreUnderMovingCasters();
  if (!moving.empty()) {
    // The moving casters go over the static map, in the box of texels they touch, saved first.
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
    const int w = touched[2] - touched[0], h = touched[3] - touched[1];
    if (w > 0 && h > 0) {
      EnsureShadowBackup(w, h);
      CopyDepth(s.staticShadowFbo, s.backupShadowFbo, touched, {0, 0, w, h});
      s.movingDirty = touched;
      s.movingDrawn = true;
      collect(moving.data(), moving.data() + moving.size());
      DrawCasters(s.staticShadowFbo, false, viewProj, res, &touched);
    }
  }

  const Mat4 bias = glm::translate(Mat4(1), Vec3(0.5f)) * glm::scale(Mat4(1), Vec3(0.5f));
  light.shadowMatrix = bias * viewProj;
  light.texelWorld = s.staticRegion.texel;
  return true;
}

}  // namespace engine::gl
