// Work ahead of the first draw. Behind a cover, the meshes (near, far and distant) and the
// textures of every enabled renderer go to the GPU a few milliseconds a frame, so the first frame
// that shows the scene does not pay for them all at once. At a context's creation, what a software
// driver does only on first use (the shadow maps' memory, the shadow draw compiled on the CPU) is
// done once, so that no stage start pays for it.
#include "engine/render/RenderInternal.h"

#include <chrono>

#include "engine/Node.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"

namespace engine::gl {

namespace {
bool Uploaded(const Mesh& m) { return m.glVao && m.uploadedVersion == m.version; }

// The renderer's meshes and textures; false when something was read or uploaded (time was
// spent). A form is read from its file on first use, and a large one takes tens of milliseconds:
// the budget is asked between forms, not only between renderers.
template <class OverBudget>
bool AlreadyUploaded(MeshRenderer& r, const OverBudget& overBudget) {
  bool all = true;
  for (int tier = 0; tier < 3; ++tier) {
    if ((tier == 1 && r.lodDistance <= 0) || (tier == 2 && r.distantDistance <= 0)) continue;
    if (!all && overBudget()) return false;  // the first form always goes: each call makes headway
    const auto& mesh = tier == 0 ? r.sharedMesh() : tier == 1 ? r.farMesh() : r.distantFormMesh();
    if (!mesh) continue;
    if (!Uploaded(*mesh)) {
      EnsureMesh(*mesh);
      all = false;
    }
  }
  const auto& near = r.sharedMesh();
  const size_t slots = near ? near->submeshes.size() : 0;
  for (size_t k = 0; k < slots; ++k) {
    const Material& m = *r.GetMaterial(k);
    Texture* tex = m.texture.get();
    if (!tex || tex->isRenderTarget || (tex->glName && tex->uploadedVersion == tex->version)) continue;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, TextureName(tex));
    SamplerFor(m, tex);  // the mipmaps of a tiling texture, made now rather than at its first draw
    all = false;
  }
  return all;
}
}  // namespace

void WarmUpContext() {
  auto& s = S();
  if (!s.shadow.id) return;
  EnsureShadowMap(RenderSettings::shadowResolution);
  // One caster into the map, then the map cleared again: it holds nothing until used.
  auto box = Mesh::Box(Vec3(1));
  if (EnsureMesh(*box)) {
    s.items.assign(1, Item{box.get(), 0, nullptr, false, 0, 0});
    s.matrices.assign(1, Mat4(1));
    DrawCasters(s.staticShadowFbo, true, glm::ortho(-1.0f, 1.0f, -1.0f, 1.0f, -2.0f, 2.0f), s.shadowRes);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, s.staticShadowFbo);
  glClear(GL_DEPTH_BUFFER_BIT);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  s.items.clear();
  s.matrices.clear();
  glFinish();
}

bool PrepareSceneResources(double budgetMs) {
  const auto t0 = std::chrono::steady_clock::now();
  const auto spent = [&] {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  };
  const auto overBudget = [&] { return spent() >= budgetMs; };
  for (MeshRenderer* r : MeshRenderer::All()) {
    if (!r->isActiveAndEnabled()) continue;
    if (!AlreadyUploaded(*r, overBudget) && overBudget()) return false;
  }
  return true;
}

}  // namespace engine::gl
