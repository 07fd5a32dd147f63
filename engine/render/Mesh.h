#pragma once
// Triangle meshes: the ".mesh" resource format of docs/ASSETS.md, parsed once per file and
// shared. Coordinates are the game's (x right, y up, z forward); a front face's right-handed
// cross product (b - a) x (c - a) points outwards. Vertex colours multiply the material colour.
// A mesh read from a file gives its arrays up once they are on the GPU (the file has them again
// when they are needed: a lost context, code that reads them); see EnsureArrays.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Json.h"
#include "engine/Math.h"
#include "engine/Resources.h"

namespace engine {

struct SubMesh {
  std::uint32_t firstIndex = 0;
  std::uint32_t indexCount = 0;
};

struct Mesh : Resource {
  Mesh() = default;
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;
  ~Mesh() override;

  std::vector<Vec3> positions;
  std::vector<Vec3> normals;  // same count as positions
  std::vector<Vec2> uvs;      // same count, or empty
  std::vector<Vec4> colors;   // same count, or empty (white)
  std::vector<std::uint32_t> indices;
  std::vector<SubMesh> submeshes;
  Vec3 boundsMin{0};
  Vec3 boundsMax{0};
  // Bump after editing the arrays so the renderer uploads again.
  std::uint64_t version = 1;

  // Owned by the renderer.
  unsigned glVao = 0, glVbo = 0, glIbo = 0;
  unsigned glIndexBytes = 4;  // 2 when the vertices allow 16-bit indices
  bool glFlat = false;         // uploaded welded: each face's normal and colour at its last corner only
  std::uint64_t uploadedVersion = 0;

  // Both hold after the arrays are given up.
  size_t vertexCount() const { return arraysReleased_ ? releasedVertices_ : positions.size(); }
  size_t triangleCount() const { return (arraysReleased_ ? releasedIndices_ : indices.size()) / 3; }
  // The arrays of a mesh that gave them up, read from its file again; false (with a log line)
  // when they are gone for good. Call it before reading the arrays of a mesh that may be drawn.
  bool EnsureArrays();
  // Frees the arrays of a mesh read from a file (the renderer does, after an upload); meshes
  // made in memory keep theirs.
  void ReleaseArrays();
  bool arraysReleased() const { return arraysReleased_; }
  void RecalculateBounds();
  // One normal per vertex from the faces that use it (flat for meshes that do not share vertices).
  void RecalculateNormals();
  // Checks array sizes and indices; `error` says what is wrong.
  bool Validate(std::string* error) const;

  // From the JSON of a ".mesh" file; null with `error` set when it is malformed.
  static std::shared_ptr<Mesh> FromJson(const Json& j, const std::string& name, std::string* error);
  // A mesh resource by path, parsed once per file; null (and one log line) when missing or broken.
  static std::shared_ptr<Mesh> Load(const std::string& path);
  static void ClearCache();

  // Simple shapes (tests, tools, particles): a box centred on the origin and a plane at y = 0
  // facing up, both with flat normals and uvs over each face.
  static std::shared_ptr<Mesh> Box(const Vec3& size, const Vec4& color = Vec4(1));
  static std::shared_ptr<Mesh> Plane(const Vec2& size, const Vec4& color = Vec4(1));

  static inline void (*releaseGpu)(Mesh&) = nullptr;

 private:
  bool fromFile_ = false;  // `path` names the file the arrays can be read from again
  bool arraysReleased_ = false;
  size_t releasedVertices_ = 0, releasedIndices_ = 0;
};

}  // namespace engine
