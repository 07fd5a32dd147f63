/*
 * Builds triangle meshes, either from ".mesh" JSON or as generated boxes and planes. For a file,
 * Load checks the cache, then ReadMeshFile parses the bytes and FromJson fills the arrays, derives
 * missing normals, validates and computes bounds. A mesh that came through Load can drop its
 * vertex and index arrays with ReleaseArrays and get them back by reading the file again in
 * EnsureArrays; submeshes and bounds stay in place meanwhile. Code that reads the arrays of such a
 * mesh must call EnsureArrays first and heed a false result.
 */
#include "engine/render/Mesh.h"

#include <cmath>
#include <fstream>
#include <map>

#include "engine/Log.h"
#include "engine/Startup.h"

namespace engine {
namespace {
std::map<std::string, std::shared_ptr<Mesh>>& Cache() {
  static std::map<std::string, std::shared_ptr<Mesh>> c;
  return c;
}

// A flat array of numbers, `n` per element; false on a non-array, a non-number or a bad count.
template <int N, class V>
bool ReadFlat(const Json& j, const char* key, std::vector<V>& out, bool required, std::string* error) {
  auto it = j.find(key);
  if (it == j.end()) {
    if (required && error) *error = std::string("no \"") + key + "\"";
    // An absent optional key succeeds and leaves `out` empty, which later steps take to mean "not
    // given".
    return !required;
  }
  // With N = 3, nine numbers make three elements, while ten are refused. An empty list passes
  // here; for positions, Validate rejects it later.
  if (!it->is_array() || it->size() % N != 0) {
    if (error) *error = std::string("\"") + key + "\" is not a list of " + std::to_string(N) + "-number groups";
    return false;
  }
  out.resize(it->size() / N);
  size_t k = 0;
  for (auto& v : out)
    for (int c = 0; c < N; ++c) {
      const Json& e = (*it)[k++];
      if (!e.is_number() || !std::isfinite(e.get<float>())) {
        if (error) *error = std::string("\"") + key + "\" holds a value that is not a finite number";
        return false;
      }
      v[c] = e.get<float>();
    }
  return true;
}
}  // namespace

Mesh::~Mesh() {
  // The handles are freed through the releaseGpu hook, so a mesh that was never uploaded, or has
  // no hook, skips this.
  if ((glVao || glVbo || glIbo) && releaseGpu) releaseGpu(*this);
}

void Mesh::RecalculateBounds() {
  // Without vertices there is no positions[0] to start from, so the box collapses to the origin.
  if (positions.empty()) {
    boundsMin = boundsMax = Vec3(0);
    return;
  }
  boundsMin = boundsMax = positions[0];
  for (const auto& p : positions) {
    boundsMin = glm::min(boundsMin, p);
    boundsMax = glm::max(boundsMax, p);
  }
}

// Sums the face normals at each vertex, then normalises. Vertices shared between faces come out
// smooth; vertices used by one face get flat shading.
void Mesh::RecalculateNormals() {
  normals.assign(positions.size(), Vec3(0));
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    const auto a = indices[i], b = indices[i + 1], c = indices[i + 2];
    // FromJson calls this before Validate, so indices may still be out of range here; such a
    // triangle is skipped rather than read past the array.
    if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
    // Left unnormalised on purpose: the length is twice the triangle's area, so larger faces weigh
    // more in the sum.
    const Vec3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
    normals[a] += n;
    normals[b] += n;
    normals[c] += n;
  }
  for (auto& n : normals) {
    const float l = glm::length(n);
    // A vertex with no faces, or whose faces cancel out, has a sum near zero; it gets straight up
    // instead of a division by zero.
    n = l > 1e-12f ? n / l : Vec3(0, 1, 0);
  }
  ++version;
}

// Normals are mandatory here, but uvs and colors may be empty. The first failed check sets the
// error, and `error` may be null.
bool Mesh::Validate(std::string* error) const {
  auto fail = [&](const std::string& e) {
    if (error) *error = e;
    return false;
  };
  if (positions.empty()) return fail("no vertices");
  if (normals.size() != positions.size()) return fail("normals do not match the positions");
  if (!uvs.empty() && uvs.size() != positions.size()) return fail("uvs do not match the positions");
  if (!colors.empty() && colors.size() != positions.size()) return fail("colors do not match the positions");
  if (submeshes.empty()) return fail("no submeshes");
  for (const auto& s : submeshes) {
    // Widening before the addition keeps a large firstIndex plus indexCount from wrapping in 32
    // bits and slipping under the limit.
    if (s.indexCount % 3 != 0 || static_cast<size_t>(s.firstIndex) + s.indexCount > indices.size())
      return fail("a submesh is not a list of index triples");
  }
  for (auto i : indices)
    if (i >= positions.size()) return fail("an index points past the last vertex");
  return true;
}

std::shared_ptr<Mesh> Mesh::FromJson(const Json& j, const std::string& name, std::string* error) {
  if (!j.is_object()) {
    if (error) *error = "not a JSON object";
    return nullptr;
  }
  auto m = std::make_shared<Mesh>();
  m->path = name;
  if (!ReadFlat<3>(j, "positions", m->positions, true, error)) return nullptr;
  if (!ReadFlat<3>(j, "normals", m->normals, false, error)) return nullptr;
  if (!ReadFlat<2>(j, "uvs", m->uvs, false, error)) return nullptr;
  if (!ReadFlat<4>(j, "colors", m->colors, false, error)) return nullptr;
  auto sub = j.find("submeshes");
  if (sub == j.end() || !sub->is_array()) {
    if (error) *error = "no \"submeshes\" list";
    return nullptr;
  }
  for (const auto& s : *sub) {
    if (!s.is_array()) {
      if (error) *error = "a submesh is not a list";
      return nullptr;
    }
    // Submeshes are ranges in one joint index array, and the start is taken before the indices are
    // appended: lists of 6 and 3 indices give {0, 6} and {6, 3}.
    SubMesh sm{static_cast<std::uint32_t>(m->indices.size()), static_cast<std::uint32_t>(s.size())};
    for (const auto& i : s) {
      // The upper limit keeps the cast to 32 bits lossless; whether the index names an existing
      // vertex is checked later by Validate.
      if (!i.is_number_integer() || i.get<std::int64_t>() < 0 || i.get<std::int64_t>() > 0xFFFFFFF) {
        if (error) *error = "a submesh index is not a whole number";
        return nullptr;
      }
      m->indices.push_back(static_cast<std::uint32_t>(i.get<std::int64_t>()));
    }
    m->submeshes.push_back(sm);
  }
  // Normals may be left out: flat shading needs only the faces.
  if (m->normals.empty() && !m->positions.empty()) m->RecalculateNormals();
  // Must follow the normal calculation, since Validate demands one normal per position.
  if (!m->Validate(error)) return nullptr;
  // Normals given in the file may have any length, so they are brought to unit length here.
  for (auto& n : m->normals) {
    const float l = glm::length(n);
    n = l > 1e-12f ? n / l : Vec3(0, 1, 0);
  }
  m->RecalculateBounds();
  return m;
}

namespace {
// The mesh in the file of `path`; null with the reason when it does not read.
std::shared_ptr<Mesh> ReadMeshFile(const std::string& path, std::string* why) {
  auto bytes = Resources::ReadBytes(path, {".mesh"});
  if (!bytes) {
    *why = "the file cannot be read";
    return nullptr;
  }
  auto json = ParseJson(*bytes, why);
  std::shared_ptr<Mesh> m = json ? Mesh::FromJson(*json, path, why) : nullptr;
  // Gives the log line a reason even when the parser left none.
  if (!m && why->empty()) *why = "not JSON";
  return m;
}
}  // namespace

std::shared_ptr<Mesh> Mesh::Load(const std::string& path) {
  auto file = Resources::Find(path, {".mesh"});
  if (!file) {
    Log::Write("Mesh: no mesh " + path);
    return nullptr;
  }
  const std::string key = file->string();
  auto& cache = Cache();
  // May return null, for a file that was found broken earlier.
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  std::string err;
  std::shared_ptr<Mesh> m = ReadMeshFile(path, &err);
  if (!m) {
    Log::Write("Mesh: " + path + " is broken: " + err);
    cache[key] = nullptr;  // one log line per file, not one per frame
    return nullptr;
  }
  // Set only here, so generated meshes never lose their arrays: they have no file to restore them
  // from.
  m->fromFile_ = true;
  cache[key] = m;
  return m;
}

void Mesh::ReleaseArrays() {
  if (!fromFile_ || arraysReleased_) return;
  // The counts must be taken before the swaps empty the arrays; EnsureArrays compares the file
  // with them.
  releasedVertices_ = positions.size();
  releasedIndices_ = indices.size();
  arraysReleased_ = true;
  // swap, not clear: clear keeps the capacity
  std::vector<Vec3>().swap(positions);
  std::vector<Vec3>().swap(normals);
  std::vector<Vec2>().swap(uvs);
  std::vector<Vec4>().swap(colors);
  std::vector<std::uint32_t>().swap(indices);
}

bool Mesh::EnsureArrays() {
  if (!arraysReleased_) return true;
  std::string why;
  // Reads the file directly, because Load would find this same emptied mesh in the cache.
  auto again = ReadMeshFile(path, &why);
  // The submeshes, bounds and counts were handed out already: a file that changed meanwhile is
  // not taken half.
  auto sameShape = [&] {
    // Comparing the submesh counts first lets the loop below index both lists with the same i.
    if (again->positions.size() != releasedVertices_ || again->indices.size() != releasedIndices_ ||
        again->submeshes.size() != submeshes.size())
      return false;
    for (size_t i = 0; i < submeshes.size(); ++i)
      if (again->submeshes[i].firstIndex != submeshes[i].firstIndex ||
          again->submeshes[i].indexCount != submeshes[i].indexCount)
        return false;
    return true;
  };
  if (again && !sameShape()) {
    again = nullptr;
    why = "the file changed since it was read";
  }
  if (!again) {
    Log::Write("Mesh: " + path + " cannot be read again (" + why + "); it is not drawn");
    // arraysReleased_ stays true, so the next call tries the file again.
    return false;
  }
  positions = std::move(again->positions);
  normals = std::move(again->normals);
  uvs = std::move(again->uvs);
  colors = std::move(again->colors);
  indices = std::move(again->indices);
  arraysReleased_ = false;
  return true;
}

// Meshes still held elsewhere live on; a later Load of the same path builds a separate object.
void Mesh::ClearCache() { Cache().clear(); }

// Uses 24 vertices, four per face, rather than 8 shared ones, so each face keeps its own flat
// normal and full 0 to 1 uvs.
std::shared_ptr<Mesh> Mesh::Box(const Vec3& size, const Vec4& color) {
  auto m = std::make_shared<Mesh>();
  m->path = "(box)";
  const Vec3 h = size * 0.5f;
  // Each face: outward normal n and two tangents u, v with u x v = n.
  const Vec3 faces[6][3] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                            {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                            {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
  for (const auto& f : faces) {
    const Vec3 n = f[0], u = f[1], v = f[2];
    const auto base = static_cast<std::uint32_t>(m->positions.size());
    const Vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : corners) {
      // n + u * c.x + v * c.y is a corner of the cube from -1 to 1, scaled by the half size. For
      // size (2, 4, 6), the first corner of the +x face is (1, -1, -1) * (1, 2, 3) = (1, -2, -3).
      m->positions.push_back((n + u * c.x + v * c.y) * h);
      m->normals.push_back(n);
      m->uvs.push_back(c * 0.5f + 0.5f);
      m->colors.push_back(color);
    }
    // Two triangles per quad, shifted by the vertices already present: the second face has base 4
    // and gets 4, 5, 6, 4, 6, 7.
    for (std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) m->indices.push_back(base + k);
  }
  m->submeshes.push_back(SubMesh{0, static_cast<std::uint32_t>(m->indices.size())});
  m->RecalculateBounds();
  return m;
}

// A flat quad at y = 0, centred on the origin; size.x runs along x and size.y along z.
std::shared_ptr<Mesh> Mesh::Plane(const Vec2& size, const Vec4& color) {
  auto m = std::make_shared<Mesh>();
  m->path = "(plane)";
  const Vec2 h = size * 0.5f;
  // Counter-clockwise seen from below is clockwise from above: (b - a) x (c - a) points up.
  m->positions = {{-h.x, 0, -h.y}, {-h.x, 0, h.y}, {h.x, 0, h.y}, {h.x, 0, -h.y}};
  m->normals.assign(4, Vec3(0, 1, 0));
  m->uvs = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  m->colors.assign(4, color);
  m->indices = {0, 1, 2, 0, 2, 3};
  m->submeshes.push_back(SubMesh{0, 6});
  m->RecalculateBounds();
  return m;
}

CURBSIDE_STARTUP(MeshLoader, 10) {
  // Generic ".mesh" requests go through Load and so share its cache.
  Resources::RegisterLoader(".mesh", [](const std::string& path, const std::filesystem::path&) {
    return std::static_pointer_cast<Resource>(Mesh::Load(path));
  });
}

}  // namespace engine
