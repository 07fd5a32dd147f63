// Meshes for MeshCollider, read from .mesh resources (docs/ASSETS.md) and shared by every
// collider that uses the same path while any of them lives.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/Json.h"
#include "engine/Resources.h"
#include "engine/physics/PhysicsConvert.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine::physics {
namespace {

std::string Lower(std::string s) {
  // std::tolower is undefined for negative values, which bytes above 127 can be as plain char,
  // hence the trip through unsigned char.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Each failure writes m.problem and returns at once, which can leave positions or indices half
// filled. Users of the mesh must therefore test problem before they touch anything else, as
// BuildShape does.
void Parse(MeshData& m, const std::string& path) {
  auto bytes = Resources::ReadBytes(path, {".mesh"});
  if (!bytes) {
    m.problem = "mesh " + path + " not found";
    return;
  }
  std::string err;
  auto json = ParseJson(*bytes, &err);
  if (!json || !json->is_object()) {
    m.problem = "mesh " + path + " is not a JSON object";
    return;
  }
  const Json& j = *json;
  auto pos = j.find("positions");
  if (pos == j.end() || !pos->is_array() || pos->size() % 3 != 0) {
    m.problem = "mesh " + path + " has no \"positions\" list of x, y, z triples";
    return;
  }
  m.positions.reserve(pos->size());
  for (const auto& v : *pos) {
    if (!v.is_number()) {
      m.problem = "mesh " + path + " has a position that is not a number";
      return;
    }
    const float f = v.get<float>();
    // Tested after the narrowing to float, since a JSON number such as 1e300 is finite as a double
    // but not as a float.
    if (!std::isfinite(f)) {
      m.problem = "mesh " + path + " has a position that is not finite";
      return;
    }
    m.positions.push_back(f);
  }
  const auto vertexCount = static_cast<std::int64_t>(m.positions.size() / 3);
  auto subs = j.find("submeshes");
  if (subs != j.end() && !subs->is_array()) {
    m.problem = "mesh " + path + " has \"submeshes\" that is not a list";
    return;
  }
  auto vertex = [&m](std::int64_t i) {
    const size_t k = static_cast<size_t>(i) * 3;
    return btVector3(m.positions[k], m.positions[k + 1], m.positions[k + 2]);
  };
  if (subs != j.end()) {
    for (const auto& sub : *subs) {
      if (!sub.is_array() || sub.size() % 3 != 0) {
        m.problem = "mesh " + path + " has a submesh that is not a list of index triples";
        return;
      }
      for (size_t t = 0; t < sub.size(); t += 3) {
        std::int64_t idx[3];
        for (int k = 0; k < 3; ++k) {
          const auto& v = sub[t + static_cast<size_t>(k)];
          // The range test runs in 64 bits, so a huge index is refused here and can't wrap round
          // in the cast to int below. With 9 position numbers there are 3 vertices, and 0 to 2 are
          // valid.
          if (!v.is_number_integer() || v.get<std::int64_t>() < 0 || v.get<std::int64_t>() >= vertexCount) {
            m.problem = "mesh " + path + " has an index out of range";
            return;
          }
          idx[k] = v.get<std::int64_t>();
        }
        // Triangles without area add nothing but trouble to a BVH.
        if ((vertex(idx[1]) - vertex(idx[0])).cross(vertex(idx[2]) - vertex(idx[0])).length2() <= 1e-14f) continue;
        // Reached only when the cross product is longer than 1e-7. That length is twice the area,
        // so triangles up to 5e-8 square units are dropped.
        for (auto i : idx) m.indices.push_back(static_cast<int>(i));
      }
    }
  }
  // Also catches a file without submeshes and one whose triangles were all dropped, so the bounds
  // below have at least one vertex.
  if (m.indices.empty()) {
    m.problem = "mesh " + path + " has no triangles";
    return;
  }
  // Hull and bounds use only vertices that a kept triangle names, each once: indices 0 1 2 2 1 3
  // give 0 1 2 3. A stray vertex would otherwise swell the convex shape.
  std::vector<int> used(m.indices);
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  m.min = Vec3(std::numeric_limits<float>::max());
  m.max = Vec3(std::numeric_limits<float>::lowest());
  for (int i : used) {
    const btVector3 p = vertex(i);
    m.hull.push_back(p);
    m.min = glm::min(m.min, ToVec3(p));
    m.max = glm::max(m.max, ToVec3(p));
  }
}

}  // namespace

// The cache holds weak pointers, so a mesh is parsed again once its last user is gone. A failed
// parse is shared in the same way, with its problem set.
std::shared_ptr<MeshData> World::LoadMesh(const std::string& path) {
  const std::string key = Lower(path);
  auto it = meshes_.find(key);
  if (it != meshes_.end())
    if (auto live = it->second.lock()) return live;
  auto m = std::make_shared<MeshData>();
  m->path = path;
  Parse(*m, path);
  meshes_[key] = m;
  return m;
}

// Picks the point farthest from the first, then the one farthest from the line through both, and
// looks for a point off the plane of the three. The corners of a square give false; one more point
// 0.5 above it gives true.
bool HullHasVolume(const std::vector<btVector3>& points, const Vec3& scale) {
  if (points.size() < 4) return false;
  const btVector3 s = ToBt(scale);
  const btVector3 p0 = points[0] * s;
  constexpr float kEps = 1e-4f;
  btVector3 p1 = p0;
  for (const auto& p : points)
    if ((p * s - p0).length2() > (p1 - p0).length2()) p1 = p * s;
  // Also keeps normalized() from dividing by zero when the points coincide. The test of best does
  // the same for the plane's normal.
  if ((p1 - p0).length() < kEps) return false;
  const btVector3 axis = (p1 - p0).normalized();
  btVector3 p2 = p0;
  float best = 0;
  for (const auto& p : points) {
    const float d = (p * s - p0).cross(axis).length();
    if (d > best) {
      best = d;
      p2 = p * s;
    }
  }
  if (best < kEps) return false;
  const btVector3 normal = (p1 - p0).cross(p2 - p0).normalized();
  for (const auto& p : points)
    if (std::fabs((p * s - p0).dot(normal)) >= kEps) return true;
  return false;
}

}  // namespace engine::physics
