#include "engine/render/MeshPacking.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace engine {

std::uint32_t PackNormal(const Vec3& n) {
  auto axis = [](float v) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 511.0f)) & 0x3FF);
  };
  return axis(n.x) | (axis(n.y) << 10) | (axis(n.z) << 20);
}

std::uint8_t Unorm8(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

namespace {

MeshVertex Pack(const Mesh& m, size_t place, size_t face) {
  const Vec3& p = m.positions[place];
  const Vec2 uv = m.uvs.empty() ? Vec2(0) : m.uvs[place];
  const Vec4 c = m.colors.empty() ? Vec4(1) : m.colors[face];
  return MeshVertex{{p.x, p.y, p.z}, PackNormal(m.normals[face]), {uv.x, uv.y}, {Unorm8(c.x), Unorm8(c.y), Unorm8(c.z), Unorm8(c.w)}};
}

// A vertex's place: position and uv, bit for bit.
struct Place {
  std::uint32_t bits[5];
  bool operator==(const Place& o) const { return std::memcmp(bits, o.bits, sizeof bits) == 0; }
};
struct PlaceHash {
  size_t operator()(const Place& p) const {
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint32_t b : p.bits) h = (h ^ b) * 1099511628211ull;
    return static_cast<size_t>(h);
  }
};

// Welds a flat mesh into `out`; false when some triangle's corners differ in normal or colour.
bool WeldFlat(const Mesh& m, PackedMesh& out) {
  const size_t n = m.positions.size();
  // What a face's provoking vertex must carry, as packed.
  std::vector<std::uint64_t> look(n);
  for (size_t i = 0; i < n; ++i) {
    const MeshVertex v = Pack(m, i, i);
    std::uint32_t rgba;
    std::memcpy(&rgba, v.color, sizeof rgba);
    look[i] = static_cast<std::uint64_t>(v.normal) << 32 | rgba;
  }
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3)
    if (look[m.indices[t]] != look[m.indices[t + 1]] || look[m.indices[t]] != look[m.indices[t + 2]]) return false;

  // Each place has one or more output vertices; a vertex is claimed by the first face that
  // provokes from it and serves each later face of the same look.
  struct Copy {
    std::uint32_t vertex;
    bool claimed;
  };
  std::vector<std::uint32_t> lookOf;  // per output vertex: the input vertex whose look it carries
  std::unordered_map<Place, std::vector<Copy>, PlaceHash> places;
  places.reserve(n);
  std::vector<std::vector<Copy>*> placeOf(n, nullptr);
  auto add = [&](std::vector<Copy>& copies, std::uint32_t input, bool claimed) {
    const auto vertex = static_cast<std::uint32_t>(out.vertices.size());
    copies.push_back(Copy{vertex, claimed});
    out.vertices.push_back(Pack(m, input, input));
    lookOf.push_back(input);
    return vertex;
  };
  auto copiesAt = [&](std::uint32_t input) -> std::vector<Copy>& {
    if (!placeOf[input]) {
      Place p{};
      std::memcpy(p.bits, &m.positions[input], sizeof(float) * 3);
      if (!m.uvs.empty()) std::memcpy(p.bits + 3, &m.uvs[input], sizeof(float) * 2);
      auto& copies = places[p];
      if (copies.empty()) add(copies, input, false);
      placeOf[input] = &copies;
    }
    return *placeOf[input];
  };

  out.indices.resize(m.indices.size());
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const std::uint32_t corner[3] = {m.indices[t], m.indices[t + 1], m.indices[t + 2]};
    std::vector<Copy>* copies[3] = {&copiesAt(corner[0]), &copiesAt(corner[1]), &copiesAt(corner[2])};
    const std::uint64_t wanted = look[corner[0]];
    int provoking = -1;
    std::uint32_t vertex = 0;
    // A vertex at one of the corners that carries this look already, else one that carries none
    // yet, else a new one at the first corner.
    for (int k = 0; k < 3 && provoking < 0; ++k)
      for (const Copy& c : *copies[k])
        if (c.claimed && look[lookOf[c.vertex]] == wanted) {
          provoking = k, vertex = c.vertex;
          break;
        }
    for (int k = 0; k < 3 && provoking < 0; ++k)
      for (Copy& c : *copies[k])
        if (!c.claimed) {
          c.claimed = true;
          out.vertices[c.vertex] = Pack(m, corner[k], corner[k]);
          lookOf[c.vertex] = corner[k];
          provoking = k, vertex = c.vertex;
          break;
        }
    if (provoking < 0) provoking = 0, vertex = add(*copies[0], corner[0], true);
    // Turned so that the provoking corner comes last; the other two follow it in their order.
    out.indices[t] = (*copies[(provoking + 1) % 3])[0].vertex;
    out.indices[t + 1] = (*copies[(provoking + 2) % 3])[0].vertex;
    out.indices[t + 2] = vertex;
  }
  out.flat = true;
  return true;
}

}  // namespace

PackedMesh PackMesh(const Mesh& m) {
  PackedMesh out;
  if (WeldFlat(m, out)) return out;
  out = PackedMesh{};
  out.vertices.reserve(m.positions.size());
  for (size_t i = 0; i < m.positions.size(); ++i) out.vertices.push_back(Pack(m, i, i));
  out.indices = m.indices;
  return out;
}

}  // namespace engine
