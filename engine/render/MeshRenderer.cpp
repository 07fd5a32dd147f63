/*
 * Resolves a renderer's path fields into loaded meshes and materials on demand, and chooses which
 * mesh stands for it at a given distance. Each getter compares the public field with the path it
 * last resolved, so a field edited by other code takes effect at the next call. The setters write
 * the field and the remembered path together, which keeps the next getter from loading over what
 * was assigned. World bounds are cached against the node's transform version and the mesh; the
 * moved flag compares the same kind of state between calls.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/Log.h"
#include "engine/Node.h"

namespace engine {

CURBSIDE_REGISTER_COMPONENT(MeshRenderer);

// All() hands out raw pointers, so the list must not keep this one past the object's life, whether
// or not OnDisable ran before.
MeshRenderer::~MeshRenderer() { live_.Remove(this); }

void MeshRenderer::OnEnable() { live_.Add(this); }
void MeshRenderer::OnDisable() { live_.Remove(this); }

// The path is remembered even when loading fails, so a broken path is not loaded again on each
// call, until the field changes.
void MeshRenderer::Resolve() {
  if (!meshResolved_ || meshPath_ != mesh) {
    meshPath_ = mesh;
    meshResolved_ = true;
    mesh_ = mesh.empty() ? nullptr : Mesh::Load(mesh);
  }
  if (materialPaths_ != materials) {
    materialPaths_ = materials;
    materials_.clear();
    for (const auto& p : materials) {
      auto m = p.empty() ? nullptr : Material::Load(p);
      // A failed material still takes its slot; skipping it would shift the later materials onto
      // the wrong submeshes.
      materials_.push_back(m ? m : Material::Fallback());
    }
  }
}

const std::shared_ptr<Mesh>& MeshRenderer::sharedMesh() {
  Resolve();
  return mesh_;
}

const std::shared_ptr<Mesh>& MeshRenderer::Form::Resolve(const std::string& wanted) {
  if (!resolved || path != wanted) {
    path = wanted;
    resolved = true;
    mesh = wanted.empty() ? nullptr : Mesh::Load(wanted);  // a path that does not load logs once here
  }
  return mesh;
}

void MeshRenderer::Form::Set(std::shared_ptr<Mesh> m, std::string& field) {
  mesh = std::move(m);
  field = path = mesh ? mesh->path : "";
  // Needed for a mesh with an empty path: without the flag the next Resolve would replace it with
  // null.
  resolved = true;
}

const std::shared_ptr<Mesh>& MeshRenderer::farMesh() { return far_.Resolve(lodMesh); }
void MeshRenderer::SetFarMesh(std::shared_ptr<Mesh> m) { far_.Set(std::move(m), lodMesh); }
const std::shared_ptr<Mesh>& MeshRenderer::distantFormMesh() { return distant_.Resolve(distantMesh); }
void MeshRenderer::SetDistantMesh(std::shared_ptr<Mesh> m) { distant_.Set(std::move(m), distantMesh); }

MeshRenderer::Tier MeshRenderer::TierAt(float distance, float range) const {
  // Written so that a NaN or negative switch distance from a template never switches.
  const auto beyond = [&](float d) { return d > 0 && range > 0 && distance > d * range; };
  // Farthest first, so a short cull distance wins over the others. With lodDistance 40 and range
  // 1.5 the far form starts beyond 60 m; at exactly 60 the near one is kept.
  if (beyond(cullDistance)) return kCulled;
  if (beyond(distantDistance)) return kDistant;
  if (beyond(lodDistance)) return kFar;
  return kNear;
}

// Measures to the centre of the parent's box, not this part's, so that the parts of one body
// switch together. Without a usable parent renderer the part counts as visible.
bool MeshRenderer::HiddenByParentDistantForm(const Vec3& eye, float range) {
  if (!partOfParentDistantForm) return false;
  Node* up = node()->parent();
  MeshRenderer* body = up ? up->GetComponent<MeshRenderer>() : nullptr;
  Vec3 mn, mx;
  if (!body || !body->isActiveAndEnabled() || !body->GetWorldBounds(mn, mx)) return false;
  const Tier t = body->TierAt(glm::length((mn + mx) * 0.5f - eye), range);
  // A distant form that does not load leaves the body in its far form, which needs its parts.
  return t == kCulled || (t == kDistant && body->distantFormMesh());
}

// Falls through from the wanted form to nearer ones: kDistant with only lodMesh set gives the far
// mesh. The result is null when the near mesh is missing too.
const std::shared_ptr<Mesh>& MeshRenderer::TierMesh(Tier t) {
  if (t >= kDistant)
    if (const auto& m = distantFormMesh()) return m;
  if (t >= kFar)
    if (const auto& m = farMesh()) return m;
  return sharedMesh();
}

void MeshRenderer::SetMesh(std::shared_ptr<Mesh> m) {
  mesh_ = std::move(m);
  mesh = meshPath_ = mesh_ ? mesh_->path : "";
  meshResolved_ = true;
}

const std::shared_ptr<Material>& MeshRenderer::GetMaterial(size_t submesh) {
  Resolve();
  if (materials_.empty()) {
    // Static because the function returns a reference, which must outlive the call.
    static const std::shared_ptr<Material> fallback = Material::Fallback();
    return fallback;
  }
  return materials_[std::min(submesh, materials_.size() - 1)];
}

const std::vector<std::shared_ptr<Material>>& MeshRenderer::sharedMaterials() {
  Resolve();
  return materials_;
}

void MeshRenderer::SetMaterial(std::shared_ptr<Material> m, size_t slot) {
  // Pending path edits must load first: the last line marks the whole list as resolved, and they
  // would otherwise be skipped.
  Resolve();
  if (!m) m = Material::Fallback();
  if (materials_.size() <= slot) materials_.resize(slot + 1, Material::Fallback());
  materials_[slot] = std::move(m);
  materials.resize(materials_.size());
  // Other slots keep the path they have, even one that failed to load and shows the fallback; just
  // the empty ones take their material's path.
  for (size_t i = 0; i < materials_.size(); ++i)
    if (i == slot || materials[i].empty()) materials[i] = materials_[i]->path;
  materialPaths_ = materials;
}

bool MeshRenderer::SetMaterial(const std::string& path, size_t slot) {
  auto m = Material::Load(path);
  if (!m) return false;
  SetMaterial(std::move(m), slot);
  return true;
}

void MeshRenderer::SetMaterials(std::vector<std::shared_ptr<Material>> ms) {
  materials_.clear();
  materials.clear();
  for (auto& m : ms) {
    materials_.push_back(m ? m : Material::Fallback());
    materials.push_back(materials_.back()->path);
  }
  materialPaths_ = materials;
}

// The result encloses the turned box. Half extents (1, 2, 3) turned 90 degrees about y become (3,
// 2, 1); without the absolute values, negative matrix entries would shrink the box.
void TransformBounds(const Mat4& m, const Vec3& mn, const Vec3& mx, Vec3& outMin, Vec3& outMax) {
  // Centre and extents: the extents go through the absolute matrix.
  const Vec3 c = (mn + mx) * 0.5f, e = (mx - mn) * 0.5f;
  const Vec3 wc = Vec3(m * Vec4(c, 1));
  Vec3 we(0);
  for (int col = 0; col < 3; ++col) we += glm::abs(Vec3(m[col])) * e[col];
  outMin = wc - we;
  outMax = wc + we;
}

bool MeshRenderer::GetWorldBounds(Vec3& mn, Vec3& mx) {
  const auto& m = sharedMesh();
  if (!m || !node()) return false;
  const auto v = node()->transformVersion();
  // Bounds edited in place are noticed through the mesh's version, so they need a bump as well.
  if (!boundsValid_ || v != boundsVersion_ || boundsMesh_ != m.get() || boundsMeshVersion_ != m->version) {
    TransformBounds(node()->localToWorld(), m->boundsMin, m->boundsMax, worldMin_, worldMax_);
    boundsValid_ = true;
    boundsVersion_ = v;
    boundsMesh_ = m.get();
    boundsMeshVersion_ = m->version;
  }
  mn = worldMin_;
  mx = worldMax_;
  return true;
}

}  // namespace engine

namespace engine {

// The answer latches: once true it stays true. The first call has nothing to compare with, so it
// asks the node and its ancestors whether they are movable. It reads mesh_ without resolving, so
// an edited path counts after another call has loaded it.
bool MeshRenderer::HasMoved() {
  const auto v = node() ? node()->transformVersion() : 0;
  const Mesh* m = mesh_.get();
  if (stillSeen_ && (v != stillVersion_ || m != stillMesh_)) moved_ = true;
  if (!stillSeen_)
    for (const Node* n = node(); n && !moved_; n = n->parent()) moved_ = n->movable();
  stillSeen_ = true;
  stillVersion_ = v;
  stillMesh_ = m;
  return moved_;
}

}  // namespace engine
