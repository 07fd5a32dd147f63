// The generated models, materials and stage templates, read straight from the source assets: the
// faults a renderer or the stage code would otherwise meet at run time (bad indices, inside-out
// solids, dangling resource paths).
#include "tests/game/test_models_fixture.h"

namespace {

// Each fault goes into one list and the loop carries on, so a single run names every bad mesh
// instead of stopping at the first.
TEST(Models, MeshesAreSoundSolids) {
  const auto meshes = Assets().Under("Models", ".mesh");
  // This has to stop the test: with a missing asset folder the index is empty, and the loop below
  // would have nothing to check.
  ASSERT_GT(meshes.size(), 60u) << "the generated models are missing from " << CURBSIDE_SOURCE_ASSETS;
  std::vector<std::string> faults;
  size_t closedCount = 0;
  for (const auto& path : meshes) {
    auto j = Assets().Load(path, ".mesh");
    if (!j) {
      faults.push_back(path + ": not JSON");
      continue;
    }
    MeshReport r = CheckMesh(*j);
    // CheckMesh does not count an open mesh as a fault, so openness is tallied here and judged as
    // a share at the end.
    closedCount += r.closed ? 1 : 0;
    for (const auto& f : r.faults) faults.push_back(path + ": " + f);
  }
  EXPECT_TRUE(faults.empty()) << Join(faults);
  // Bodies, wheels and props are closed solids; only decals (shadow blob, billboard face) are open.
  EXPECT_GT(closedCount, meshes.size() * 9 / 10);
}

// A mesh in the file format from triangles given by their corners, flat-shaded: each triangle's
// normal follows its own winding, so only the fault a case plants is there.
Json MeshOf(const std::vector<std::array<V3, 3>>& tris) {
  Json pos = Json::array(), nrm = Json::array(), idx = Json::array();
  // No corner is shared: four triangles give twelve vertices with indices 0 to 11. CheckMesh joins
  // them again by position when it pairs edges.
  int k = 0;
  for (const auto& t : tris) {
    V3 c = Cross(Sub(t[1], t[0]), Sub(t[2], t[0]));
    // A degenerate triangle has length 0 here, so its normals become NaN.
    const double l = std::sqrt(Dot(c, c));
    for (const V3& p : t) {
      pos.insert(pos.end(), {p.x, p.y, p.z});
      nrm.insert(nrm.end(), {c.x / l, c.y / l, c.z / l});
      idx.push_back(k++);
    }
  }
  Json m;
  m["positions"] = pos;
  m["normals"] = nrm;
  // The extra array level makes this a list holding one submesh.
  m["submeshes"] = Json::array({idx});
  return m;
}

TEST(Models, CheckerCatchesInsideOutAndBrokenMeshes) {
  const V3 o{0, 0, 0}, x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
  // A tetrahedron wound outwards. For {o, y, x} the cross product is (0, 0, -1), which points away
  // from z, the corner that is not on that face.
  const std::vector<std::array<V3, 3>> outward = {{o, y, x}, {o, x, z}, {o, z, y}, {x, y, z}};
  MeshReport good = CheckMesh(MeshOf(outward));
  EXPECT_TRUE(good.faults.empty()) << Join(good.faults);
  EXPECT_TRUE(good.closed);
  // The three faces through the origin add nothing to the sum, and {x, y, z} adds 1 / 6.
  EXPECT_NEAR(good.volume, 1.0 / 6.0, 1e-6);

  std::vector<std::array<V3, 3>> inside;
  // Swapping two corners in every triangle reverses all edges together, so they still pair up and
  // the mesh stays closed. MeshOf derives the normals from the new winding, which leaves the
  // negative volume as the only fault.
  for (const auto& t : outward) inside.push_back({t[0], t[2], t[1]});
  MeshReport inv = CheckMesh(MeshOf(inside));
  EXPECT_TRUE(inv.closed);
  EXPECT_FALSE(inv.faults.empty()) << "an inside-out solid must be reported";

  std::vector<std::array<V3, 3>> oneFlipped = outward;
  // The last face now runs y to x, the same way as the first face does, and nothing runs x to y.
  // That breaks the pairing without adding a fault, so the closed flag is what gets tested.
  std::swap(oneFlipped[3][1], oneFlipped[3][2]);
  EXPECT_FALSE(CheckMesh(MeshOf(oneFlipped)).closed) << "a flipped face leaves unmatched edges";

  Json badIndex = MeshOf(outward);
  // One past the last valid index, 11; entry 4 is the second corner of the second triangle.
  badIndex["submeshes"][0][4] = 12;
  EXPECT_FALSE(CheckMesh(badIndex).faults.empty());

  Json againstNormal = MeshOf(outward);
  // The first three numbers are the normal of one vertex. Turning it from (0, 0, -1) to (0, 0, 1)
  // makes its product with the face direction -1, and one such corner is enough for a fault.
  for (int k = 0; k < 3; ++k) againstNormal["normals"][k] = -againstNormal["normals"][k].get<double>();
  EXPECT_FALSE(CheckMesh(againstNormal).faults.empty());

  // Comparisons with the NaN normals are false, so the winding test stays silent and the area test
  // has to report this one.
  Json flat = MeshOf({{o, x, x}});
  EXPECT_FALSE(CheckMesh(flat).faults.empty()) << "a degenerate triangle must be reported";
}

TEST(Models, MaterialsAndPicturesResolve) {
  const auto mats = Assets().Under("Materials", ".mat");
  ASSERT_FALSE(mats.empty());
  std::vector<std::string> faults;
  for (const auto& path : mats) {
    auto j = Assets().Load(path, ".mat");
    if (!j || !j->is_object()) {
      faults.push_back(path + ": not a JSON object");
      continue;
    }
    // A material may leave out any of these keys; only what is present gets checked.
    if (auto it = j->find("color"); it != j->end()) {
      if (!it->is_array() || it->size() != 4) faults.push_back(path + ": colour is not 4 numbers");
      else
        for (const auto& c : *it)
          if (!c.is_number() || c.get<double>() < 0 || c.get<double>() > 1)
            faults.push_back(path + ": colour outside 0..1");
    }
    // The type test comes before the lookup, and the message uses dump, so a texture that is a
    // number or null is still reported instead of throwing.
    if (auto it = j->find("texture"); it != j->end())
      if (!it->is_string() || !Assets().Has(it->get<std::string>(), kPictureExts))
        faults.push_back(path + ": texture " + it->dump() + " does not exist");
    for (const char* k : {"offset", "scale"})
      if (auto it = j->find(k); it != j->end() && (!it->is_array() || it->size() != 2))
        faults.push_back(path + ": " + k + " is not 2 numbers");
  }
  EXPECT_TRUE(faults.empty()) << Join(faults);
  // The loop above sees only files that exist, so a material that vanished would go unnoticed
  // without this list.
  for (const char* m : {"Materials/Cars_Mobile", "Materials/Cars_Mobile_Break", "Materials/Cars_Ghost",
                        "Materials/Line_Y", "Materials/Line_G", "Materials/Line_Arrow"})
    EXPECT_TRUE(Assets().Has(m, {".mat"})) << m;
}

TEST(Models, TemplatesReferenceExistingResources) {
  const auto tpls = AllTemplates();
  ASSERT_GT(tpls.size(), 40u);
  std::vector<std::string> faults;
  for (const auto& path : tpls) {
    auto j = Assets().Load(path, ".json");
    if (!j || !j->is_object()) {
      faults.push_back(path + ": not a JSON object");
      continue;
    }
    Walk(*j, [&](const Json& node, int) {
      const std::string where = path + " / " + node.value("name", "?");
      // A node that pulls in a nested template may go without a name. The nested file is only
      // looked up here, not opened.
      if (!node.contains("name") && !node.contains("prefab")) faults.push_back(where + ": node without a name");
      if (auto it = node.find("prefab"); it != node.end())
        if (!it->is_string() || !Assets().Has(it->get<std::string>(), {".json"}))
          faults.push_back(where + ": missing nested template");
      if (auto it = node.find("layer"); it != node.end())
        if (!it->is_string() || engine::Layers::NameToLayer(it->get<std::string>()) < 0)
          faults.push_back(where + ": unknown layer " + it->dump());
      for (const char* k : {"position", "euler", "scale"})
        if (node.contains(k) && !ReadV3(node[k])) faults.push_back(where + ": " + k + " is not three numbers");
      if (auto it = node.find("components"); it != node.end()) {
        for (const auto& c : *it) {
          const std::string cls = c.value("class", "");
          // An absent fields block becomes an empty object, so the lookups below fall back to
          // their defaults and report what is missing.
          const Json f = c.contains("fields") ? c["fields"] : Json::object();
          if (cls == "MeshRenderer") {
            const std::string mesh = f.value("mesh", "");
            if (!Assets().Has(mesh, {".mesh"})) faults.push_back(where + ": mesh " + mesh + " does not exist");
            // The far mesh is optional, but once named it needs a distance above zero; an absent
            // distance reads as 0 and is reported.
            if (const std::string far = f.value("lodMesh", ""); !far.empty()) {
              if (!Assets().Has(far, {".mesh"})) faults.push_back(where + ": far mesh " + far + " does not exist");
              if (!(f.value("lodDistance", 0.0) > 0)) faults.push_back(where + ": far mesh without a distance");
            }
            if (!f.contains("materials") || !f["materials"].is_array() || f["materials"].empty())
              faults.push_back(where + ": renderer without materials");
            else
              for (const auto& mat : f["materials"])
                if (!mat.is_string() || !Assets().Has(mat.get<std::string>(), {".mat"}))
                  faults.push_back(where + ": material " + mat.dump() + " does not exist");
          } else if (cls == "BoxCollider") {
            // A missing size is a fault too: the null default is not an array, so ReadV3 returns
            // nothing.
            auto size = ReadV3(f.value("size", Json()));
            if (!size || size->x <= 0 || size->y <= 0 || size->z <= 0)
              faults.push_back(where + ": collider size must be positive");
          } else if (cls == "CarModelInfo") {
            for (const char* k : {"wheelRadius", "wheelBase", "track"})
              if (!f.contains(k) || !f[k].is_number() || f[k].get<double>() <= 0)
                faults.push_back(where + ": CarModelInfo " + k + " must be positive");
          } else if (!engine::ComponentRegistry::Has(cls)) {
            // The classes handled above never reach the registry; every other name must be
            // registered, and an entry without a class is looked up as an empty name.
            faults.push_back(where + ": unknown component " + cls);
          }
        }
      }
    });
  }
  EXPECT_TRUE(faults.empty()) << Join(faults);
}

// The wheels of a car template and what CarModelInfo says about them.

}  // namespace
