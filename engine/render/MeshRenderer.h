#pragma once
// Draws a mesh resource with one material per submesh (the last material repeats when there are
// fewer). Template fields: "mesh" (resource path), "materials" (list of material paths),
// "castShadows", "receiveShadows", and levels of detail by the camera's distance in metres (each 0:
// never): "lodMesh" (the far form) is drawn instead of "mesh" beyond "lodDistance"; "distantMesh"
// beyond "distantDistance"; nothing beyond "cullDistance". "partOfParentDistantForm": the parent
// node's renderer draws this part in its distant form (a car body its wheels), so it is not drawn
// while that form is. The farthest form goes into the shadow map at any distance. A form that does
// not load gives way to the next nearer one. Paths are resolved on first draw and again when
// they change; SetMesh/SetMaterial assign loaded resources directly and keep the paths in step.
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Registry.h"

namespace engine {

class MeshRenderer : public Component {
  CURBSIDE_COMPONENT(MeshRenderer)
 public:
  ~MeshRenderer() override;
  std::string mesh;
  std::vector<std::string> materials;
  bool castShadows = true;
  bool receiveShadows = true;
  std::string lodMesh;
  float lodDistance = 0;
  std::string distantMesh;
  float distantDistance = 0;
  float cullDistance = 0;
  bool partOfParentDistantForm = false;

  void Fields(FieldIO& io) override {
    io("mesh", mesh);
    io("materials", materials);
    io("castShadows", castShadows);
    io("receiveShadows", receiveShadows);
    io("lodMesh", lodMesh);
    io("lodDistance", lodDistance);
    io("distantMesh", distantMesh);
    io("distantDistance", distantDistance);
    io("cullDistance", cullDistance);
    io("partOfParentDistantForm", partOfParentDistantForm);
  }
  void OnEnable() override;
  void OnDisable() override;

  // The resolved mesh (null when the path names none).
  const std::shared_ptr<Mesh>& sharedMesh();
  // The far mesh (null without one; the near mesh stands in where it does not load). Drawn with
  // the near mesh's materials, so its submeshes follow the same order.
  const std::shared_ptr<Mesh>& farMesh();
  void SetFarMesh(std::shared_ptr<Mesh> m);
  // The distant mesh (null without one), drawn with the near mesh's materials too.
  const std::shared_ptr<Mesh>& distantFormMesh();
  void SetDistantMesh(std::shared_ptr<Mesh> m);
  void SetMesh(std::shared_ptr<Mesh> m);

  // Levels of detail, nearest first; kCulled: not drawn at all.
  enum Tier { kNear, kFar, kDistant, kCulled };
  // The tier for a camera `distance` metres from the renderer whose switch distances are scaled by
  // `range` (0: always near). A switch distance that is not positive (or not a number) never switches.
  Tier TierAt(float distance, float range) const;
  // Whether a camera at `eye` (switch distances scaled by `range`) sees the parent node's renderer
  // in its distant form (or not at all): always false without partOfParentDistantForm.
  bool HiddenByParentDistantForm(const Vec3& eye, float range);
  // The mesh of a drawn tier: the near mesh, or a farther form when it is set and loads.
  const std::shared_ptr<Mesh>& TierMesh(Tier t);
  // The farthest tier this renderer has a switch distance for (what throws its shadow).
  Tier FarthestTier() const { return distantDistance > 0 ? kDistant : lodDistance > 0 ? kFar : kNear; }
  // The material drawn for `submesh` (the fallback when none resolves).
  const std::shared_ptr<Material>& GetMaterial(size_t submesh);
  const std::vector<std::shared_ptr<Material>>& sharedMaterials();
  // Replaces the material in `slot` (growing the list when needed).
  void SetMaterial(std::shared_ptr<Material> m, size_t slot = 0);
  // By resource path; false (and a log line) when the material does not load.
  bool SetMaterial(const std::string& path, size_t slot = 0);
  void SetMaterials(std::vector<std::shared_ptr<Material>> ms);

  // World-space box around the mesh; false without a mesh.
  bool GetWorldBounds(Vec3& mn, Vec3& mx);
  // Whether the node (or its mesh) has changed since the renderer first asked, as seen by the
  // calls to this. The renderer asks once a frame: casters that never moved stay in the cached
  // shadow map drawn at the stage's start; one that moved is drawn with the moving casters from
  // then on, so that its coming to rest does not redraw the whole map.
  bool HasMoved();

  static const std::vector<MeshRenderer*>& All() { return live_.items(); }

 private:
  void Resolve();
  std::shared_ptr<Mesh> mesh_;
  std::string meshPath_;
  bool meshResolved_ = false;
  // A farther form and the path it was loaded from.
  struct Form {
    std::shared_ptr<Mesh> mesh;
    std::string path;
    bool resolved = false;
    const std::shared_ptr<Mesh>& Resolve(const std::string& wanted);
    void Set(std::shared_ptr<Mesh> m, std::string& field);
  };
  Form far_, distant_;
  std::vector<std::shared_ptr<Material>> materials_;
  std::vector<std::string> materialPaths_;
  bool boundsValid_ = false;
  std::uint64_t boundsVersion_ = 0;
  std::uint64_t boundsMeshVersion_ = 0;
  const Mesh* boundsMesh_ = nullptr;
  Vec3 worldMin_{0}, worldMax_{0};
  std::uint64_t stillVersion_ = 0;
  bool stillSeen_ = false, moved_ = false;
  const Mesh* stillMesh_ = nullptr;
  static inline LiveList<MeshRenderer> live_;
};

// World box of a local box under `m`.
void TransformBounds(const Mat4& m, const Vec3& mn, const Vec3& mx, Vec3& outMin, Vec3& outMax);

}  // namespace engine
