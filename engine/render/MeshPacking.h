#pragma once
// What a mesh puts on the GPU: its vertices packed (the normal in 10 bits an axis, the colour in 8
// bits a channel), and fewer of them for a flat-shaded mesh. Every face of such a mesh has one normal
// and one colour at its corners, so it needs them only at its provoking vertex (the last of each
// triangle, which is all a `flat` shader input reads); neighbouring faces then share one vertex for
// each place (position and uv), and a software renderer shades about a third of the vertices.
#include <cstdint>
#include <vector>

#include "engine/render/Mesh.h"

namespace engine {

// 28 bytes a vertex.
struct MeshVertex {
  float position[3];
  std::uint32_t normal;  // GL_INT_2_10_10_10_REV: x, y, z from the low bits up
  float uv[2];
  std::uint8_t color[4];
};

std::uint32_t PackNormal(const Vec3& n);
// A value from 0 to 1 in 8 bits, as colours go to the GPU.
std::uint8_t Unorm8(float v);

struct PackedMesh {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;
  // Welded: the triangles, in the same order and winding, each turned so that its last corner
  // carries the face's normal and colour. Draw it with flat face inputs.
  bool flat = false;
};

// The GPU form of a valid mesh: welded when every triangle has one normal and one colour (as packed),
// else vertex for vertex.
PackedMesh PackMesh(const Mesh& m);

}  // namespace engine
