// One camera's pass: what it sees, batched; opaque near to far, then blended and particles back
// to front; and the frame's light.
#include "engine/render/RenderInternal.h"

#include <algorithm>
#include <cmath>

#include "engine/Node.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshPacking.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"

namespace engine::gl {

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

// Uploads what stays the same for a whole camera pass. DrawSurfaceBatch calls it when the
// program's stamp differs from s.passStamp, so a program used by many batches gets these values
// once per pass. The program must already be in use, since glUniform writes to the current one.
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
  // With fogEnd at or below fogStart the range moves out to 1e9..2e9 units, far beyond an ordinary
  // scene, so fog is off without a shader variant of its own and the two ends still differ.
  const bool fogOn = RenderSettings::fogEnd > RenderSettings::fogStart;
  glUniform2f(u.fogRange, fogOn ? RenderSettings::fogStart : 1e9f, fogOn ? RenderSettings::fogEnd : 2e9f);
}

// Picks the sampler object that overrides the texture's own filter and wrap settings, so one
// texture can be clamped in one material and tiled in another. Palettes are decided first,
// whatever their scale or offset, because filtering would mix neighbouring cells. `tex` must be
// bound to the active unit, as the mipmap upload writes to the bound texture.
GLuint SamplerFor(const Material& m, Texture* tex) {
  auto& s = S();
  const bool tiled = m.scale != Vec2(1) || m.offset != Vec2(0) || (tex && tex->repeat);
  if (tex && m.palette) return s.samplerClampNearest;
  if (!tex || !tiled) return tex && !tex->linearFilter ? s.samplerClampNearest : s.samplerClamp;
  if (tex->isRenderTarget || !tex->linearFilter) return s.samplerRepeat;
  // The mip chain is built at the first tiled use and again after TextureName has uploaded a newer
  // version of the picture; a texture that is just clamped does not pay for one.
  auto& mv = s.mipVersions[tex];
  if (mv != tex->uploadedVersion) {
    UploadMipmaps(*tex);  // the texture is bound
    mv = tex->uploadedVersion;
  }
  return s.samplerRepeatMip;
}

// The surface shader variant a batch is drawn with.
int SurfaceFlags(const Batch& b, bool shadowsOn) {
  const Material& m = *b.material;
  const int texture = m.texture ? kTextured | (m.palette ? kPalette : 0) : 0;
  return texture | (b.mesh->glFlat ? kFlat : 0) | (m.unlit ? kUnlit : b.receive && shadowsOn ? kShadows : 0);
}

void DrawSurfaceBatch(const Batch& b) {
  auto& s = S();
  const Material& m = *b.material;
  Texture* tex = m.texture.get();
  SurfaceProgram* u = Surface(SurfaceFlags(b, g_pass.shadowsOn));
  // Without a built variant the batch is drawn in the material's plain colour. This program
  // carries no pass stamp, so its matrix is set again for each batch.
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
    // The order matters: TextureName brings the picture up to date, the bind puts it on unit 0,
    // and SamplerFor may then write mipmaps into the bound texture.
    glBindTexture(GL_TEXTURE_2D, TextureName(tex));
    glBindSampler(0, SamplerFor(m, tex));
  }
  DrawBatch(b);
}

// Builds a camera-facing quad per particle on the CPU and draws the system in one call. It expects
// RenderCamera to have enabled blending and switched off depth writes and face culling.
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
  // The shared index buffer covers kMaxQuads quads, so one call may not draw more than that.
  for (size_t k = 0; k < order.size() && k < static_cast<size_t>(kMaxQuads); ++k) {
    const auto& p = parts[order[k].second];
    const float half = ps.WorldSize(p) * 0.5f;
    const float a = glm::radians(p.rotation);
    // The camera's axes turned by the particle's angle and scaled to half its size. At 0 degrees r
    // is right * half and u is up * half; at 90 degrees r is up * half and u is -right * half.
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
  // Additive systems add their alpha-weighted colour to the picture, others fade over it. The
  // common function is put back after the draw, because RenderCamera sets it once for the whole
  // blended list.
  glBlendFuncSeparate(GL_SRC_ALPHA, ps.additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glBindVertexArray(s.particleVao);
  glBindBuffer(GL_ARRAY_BUFFER, s.particleVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(GpuVertex)), v.data(), GL_STREAM_DRAW);
  // Four vertices take six indices: 100 particles are 400 vertices and 600 indices. The null
  // pointer means offset 0 in the index buffer that belongs to the particle vertex array.
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(v.size() / 4 * 6), GL_UNSIGNED_INT, nullptr);
  s.stats.drawCalls++;
  s.stats.particles += static_cast<int>(v.size() / 4);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// Collects the hooks before one of them runs, so a hook that changes the node's components does
// not disturb this walk. The list then stays fixed for the pass.
std::vector<CameraRenderHooks*> HooksOf(Camera& cam) {
  std::vector<CameraRenderHooks*> out;
  for (const auto& c : cam.node()->components())
    if (!c->destroyed() && c->enabled())
      if (auto* h = dynamic_cast<CameraRenderHooks*>(c.get())) out.push_back(h);
  return out;
}

// Runs the pass in a fixed order: OnPreCull, matrices, culling, batching, instance upload,
// OnPreRender, opaque then blended draws, OnPostRender. A camera that is switched off in OnPreCull
// or has an empty viewport leaves early, and its hooks then get neither OnPreRender nor
// OnPostRender.
void RenderCamera(Camera& cam, FrameLight& light, GLuint fbo) {
  auto& s = S();
  const auto hooks = HooksOf(cam);
  for (auto* h : hooks) h->OnPreCull(cam);
  if (!cam.isActiveAndEnabled()) return;  // a hook may switch its camera off

  const Vec4 pr = cam.pixelRect();
  const int x = static_cast<int>(std::lround(pr.x)), y = static_cast<int>(std::lround(pr.y));
  // Edges are rounded, not sizes, so neighbouring viewports meet without a gap or overlap. Two
  // halves of a 1281 pixel target share the edge 640.5, which rounds to 641: the left one is 641
  // wide, the right one 640.
  const int w = static_cast<int>(std::lround(pr.x + pr.z)) - x, h = static_cast<int>(std::lround(pr.y + pr.w)) - y;
  if (w <= 0 || h <= 0) return;

  CameraPass pass;
  pass.view = cam.worldToCameraMatrix();
  pass.proj = cam.projectionMatrix();
  pass.viewProj = pass.proj * pass.view;
  // Position and axes come from the inverted view matrix, not from the node, so a view replaced
  // with SetWorldToCameraMatrix is followed too. Camera space looks down -z, hence the minus in
  // forward.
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
  // glClear ignores the viewport but obeys the scissor and the write masks, so these are set
  // before it. Otherwise a camera with a small rect would wipe the whole target.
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
    // With lodScale 1, a 60 degree view gives a lodRange of 1 and a 30 degree view tan(30) /
    // tan(15), about 2.15. An orthographic camera has 0 and skips the tiers, since distance does
    // not change size there.
    if (lodRange > 0) {
      const auto tier = r->TierAt(glm::length((mn + mx) * 0.5f - pass.position), lodRange);
      if (tier == MeshRenderer::kCulled || r->HiddenByParentDistantForm(pass.position, lodRange)) continue;
      // A distant form that cannot be drawn leaves the near mesh chosen, so the object does not
      // vanish.
      if (tier != MeshRenderer::kNear)
        if (const auto& lod = r->TierMesh(tier); EnsureMesh(*lod)) mesh = lod.get();
    }
    if (!EnsureMesh(*mesh)) continue;
    // One matrix per object, shared by its submeshes through this index, which is taken before the
    // push so that it names the new entry.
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
  // Near first: what lies behind then fails the depth test before it is shaded. A batch's distance
  // is its nearest instance's, so the ground under the camera would come first and be shaded
  // everywhere; surfaces marked to be drawn last wait for what stands on them. Near first within
  // each shader variant: a software renderer sets its whole pipeline up again at each change of
  // program, which costs more than the few pixels a stricter order would spare.
  const bool shadowsOn = light.shadows && light.shadowTexture;
  std::sort(s.batches.begin(), s.batches.end(), [shadowsOn](const Batch& a, const Batch& b) {
    if (a.material->drawnLast != b.material->drawnLast) return b.material->drawnLast;
    const int fa = SurfaceFlags(a, shadowsOn), fb = SurfaceFlags(b, shadowsOn);
    if (fa != fb) return fa < fb;
    return a.distance < b.distance;
  });
  // Blended batches are appended to the same vector below; this count marks where the opaque ones
  // end.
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
    // Joining needs the new matrix to follow directly on the last batch's instances. A batch with
    // first 10 and count 2 covers 10 and 11, so the item at 12 can join and makes the count 3. A
    // particle system in between ends the run, because it must be drawn between the two.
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

  // The new stamp makes the surface programs count as out of date, so each reloads its frame
  // uniforms at its first batch for this camera.
  ++s.passStamp;
  g_pass = PassContext{&pass, &light, &cam, shadowsOn};
  // The shadow map goes to unit 1, where Surface points uShadowMap. Unit 0 is made active again
  // because the texture binds that follow act on the active unit.
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, light.shadowTexture);
  glActiveTexture(GL_TEXTURE0);
  const int handOver = s.software ? RenderSettings::handOverTriangles : 0;
  int sinceHandOver = 0;
  for (size_t i = 0; i < opaqueBatches; ++i) {
    const int before = s.stats.triangles;
    DrawSurfaceBatch(s.batches[i]);
    sinceHandOver += s.stats.triangles - before;
    // Flushing lets a software renderer start on the queued work while later batches are still
    // being issued. With a threshold of 10000 and batches of 6000 triangles, it happens after
    // every second batch, but not after the last opaque one.
    if (handOver > 0 && sinceHandOver >= handOver && i + 1 < opaqueBatches) {
      glFlush();
      sinceHandOver = 0;
      s.stats.handOvers++;
    }
  }

  if (!blendedDraws.empty()) {
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Blended surfaces are tested against the opaque depth but do not write their own, so one does
    // not cut away another drawn after it.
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
  // The context points at `pass`, a local of this function, so it is emptied before returning.
  g_pass = PassContext{};
  for (auto* hk : hooks) hk->OnPostRender(cam);
  glDisable(GL_SCISSOR_TEST);
}

// Chooses the one light of the frame: the first active one, unless that casts no shadows and a
// later one does. With no active light the default sun stands in, and with that off too the light
// is black and the ambient colours remain.
FrameLight CollectLight() {
  FrameLight fl;
  Light* best = nullptr;
  for (Light* l : Light::All()) {
    if (!l->isActiveAndEnabled()) continue;
    if (!best || (l->shadows && !best->shadows)) best = l;
  }
  if (best) {
    const Vec3 d = best->direction();
    // A light without a usable direction shines straight down; normalizing a zero vector would
    // give NaNs.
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

}  // namespace engine::gl
