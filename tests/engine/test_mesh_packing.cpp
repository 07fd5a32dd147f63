// The GPU form of meshes: flat-shaded meshes welded to one vertex per place, each face's look at the
// last corner of its triangles.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/render/MeshPacking.h"

namespace {

using namespace engine;

// A cube of `size` whose six faces each have their own colour: 24 vertices, 12 triangles.
std::shared_ptr<Mesh> PaintedCube(bool withUvs) {
  auto m = Mesh::Box(Vec3(2));
  if (!withUvs) m->uvs.clear();
  m->colors.resize(m->positions.size());
  for (size_t i = 0; i < m->positions.size(); ++i) {
    const Vec3 n = m->normals[i];
    m->colors[i] = Vec4(n.x * 0.4f + 0.5f, n.y * 0.4f + 0.5f, n.z * 0.4f + 0.5f, 1);
  }
  return m;
}

// An octahedron of eight faces round six corners, each face its own colour: some faces must have
// a corner of their own.
std::shared_ptr<Mesh> PaintedOctahedron() {
  auto m = std::make_shared<Mesh>();
  const Vec3 corner[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (int xi : {0, 1})
    for (int yi : {2, 3})
      for (int zi : {4, 5}) {
        Vec3 a = corner[xi], b = corner[yi], c = corner[zi];
        const Vec3 n = glm::normalize(a + b + c);
        if (glm::dot(glm::cross(b - a, c - a), n) < 0) std::swap(b, c);
        for (const Vec3& p : {a, b, c}) {
          m->indices.push_back(static_cast<std::uint32_t>(m->positions.size()));
          m->positions.push_back(p);
          m->normals.push_back(n);
          m->colors.push_back(Vec4(n * 0.4f + 0.5f, 1));
        }
      }
  m->submeshes.push_back(SubMesh{0, static_cast<std::uint32_t>(m->indices.size())});
  return m;
}

bool SamePlace(const MeshVertex& v, const Vec3& p) { return v.position[0] == p.x && v.position[1] == p.y && v.position[2] == p.z; }

// Every welded triangle is its input triangle turned (the same corners in the same cyclic order),
// and its last corner carries that triangle's normal and colour as packed.
void ExpectSameTrianglesWithTheirLookLast(const Mesh& m, const PackedMesh& p) {
  ASSERT_EQ(p.indices.size(), m.indices.size());
  for (size_t t = 0; t < m.indices.size(); t += 3) {
    SCOPED_TRACE("triangle " + std::to_string(t / 3));
    const MeshVertex* out[3] = {&p.vertices.at(p.indices[t]), &p.vertices.at(p.indices[t + 1]), &p.vertices.at(p.indices[t + 2])};
    int turns = 0;
    for (int r = 0; r < 3; ++r)
      if (SamePlace(*out[0], m.positions[m.indices[t + r]]) && SamePlace(*out[1], m.positions[m.indices[t + (r + 1) % 3]]) &&
          SamePlace(*out[2], m.positions[m.indices[t + (r + 2) % 3]]))
        ++turns;
    EXPECT_EQ(turns, 1) << "the corners and their winding are kept";
    const std::uint32_t face = m.indices[t];
    EXPECT_EQ(out[2]->normal, PackNormal(m.normals[face]));
    for (int k = 0; k < 4; ++k) EXPECT_EQ(out[2]->color[k], std::lround(m.colors[face][k] * 255.0f)) << k;
  }
}

TEST(MeshPacking, AFlatMeshSharesVerticesBetweenFacesAndCarriesEachFaceAtItsLastCorner) {
  struct Case {
    const char* name;
    std::shared_ptr<Mesh> mesh;
    size_t atMost;
  } cases[] = {
      // Eight corners and six looks: each face claims a corner, a few faces need a copy of one.
      {"a cube without uvs: the faces meet at shared corners", PaintedCube(false), 12},
      // A face's own uvs at a shared corner keep the faces apart: only a face's two triangles share.
      {"a cube whose faces have their own uvs", PaintedCube(true), 24},
      {"an octahedron: more faces than corners", PaintedOctahedron(), 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PackedMesh p = PackMesh(*c.mesh);
    EXPECT_TRUE(p.flat);
    EXPECT_LE(p.vertices.size(), c.atMost);
    ExpectSameTrianglesWithTheirLookLast(*c.mesh, p);
  }
}

TEST(MeshPacking, AMeshWhoseFaceCornersDifferIsPackedVertexForVertex) {
  auto cube = PaintedCube(false);
  const auto original = cube->indices;
  struct Case {
    const char* name;
    void (*change)(Mesh&);
  } cases[] = {
      {"a colour that fades across a face", [](Mesh& m) { m.colors[m.indices[0]] = Vec4(0, 0, 0, 1); }},
      {"a normal bent at one corner", [](Mesh& m) { m.normals[m.indices[0]] = glm::normalize(Vec3(1, 1, 0)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = PaintedCube(false);
    c.change(*m);
    const PackedMesh p = PackMesh(*m);
    EXPECT_FALSE(p.flat);
    EXPECT_EQ(p.vertices.size(), m->positions.size());
    EXPECT_EQ(p.indices, original);
  }
}

}  // namespace
