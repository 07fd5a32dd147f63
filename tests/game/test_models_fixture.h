/*
 * Finds JSON assets on disk by a case-insensitive key and examines them as plain data, with no
 * scene or renderer involved. A test lists keys by folder and extension, passes each key back to
 * load the parsed document, and then hands it to the mesh check or to the node lookups. The mesh
 * check collects its findings in a report, and gives up early only when the positions cannot be
 * used. Lookups signal absence through an empty optional, a null pointer or an empty array, so
 * callers test the result instead of catching errors.
 */
#pragma once
// Reading the generated models, materials and stage templates straight from the source assets,
// for the model tests: the asset index, mesh checks and template lookups.
#include <gtest/gtest.h>

#include "engine/Component.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/Json.h"
#include "engine/Layers.h"
#include "game/data/MetaInfo.h"

namespace fs = std::filesystem;
using Consts::MetaInfo;
using engine::Json;

namespace {

// The unsigned char parameter matters: tolower is undefined for negative values, which plain char
// can hold for bytes above 127.
inline std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Resource path (lower case, no extension) + extension -> file, as the game resolves them.
class AssetIndex {
 public:
  AssetIndex() {
    root_ = CURBSIDE_SOURCE_ASSETS;
    // A missing folder leaves the index empty instead of throwing from the iterator; the tests
    // notice through their count checks.
    if (!fs::is_directory(root_)) return;
    for (const auto& e : fs::recursive_directory_iterator(root_)) {
      if (!e.is_regular_file()) continue;
      fs::path rel = fs::relative(e.path(), root_);
      std::string ext = Lower(rel.extension().string());
      // Path and extension are lowered separately and joined, so "Models/Car.MESH" is stored as
      // "models/car.mesh". The generic form keeps forward slashes on every platform.
      std::string key = Lower((rel.parent_path() / rel.stem()).generic_string());
      // Files whose paths differ only in case share a key, and the one visited last replaces the
      // other.
      files_[key + ext] = e.path();
    }
  }
  // Extensions are tried in the order given and the first hit wins. Only the path is lowered, so
  // callers must pass extensions in lower case with their dot.
  std::optional<fs::path> Find(const std::string& path, const std::vector<std::string>& exts) const {
    for (const auto& ext : exts)
      if (auto it = files_.find(Lower(path) + ext); it != files_.end()) return it->second;
    return std::nullopt;
  }
  bool Has(const std::string& path, const std::vector<std::string>& exts) const { return Find(path, exts).has_value(); }
  // Resource paths of every file under `folder` with extension `ext`.
  std::vector<std::string> Under(const std::string& folder, const std::string& ext) const {
    std::vector<std::string> out;
    // The slash stops "Models" from also matching a folder such as "ModelsOld".
    const std::string prefix = Lower(folder) + "/";
    // The map is sorted by key, so the result, and with it the order of reported faults, is the
    // same on every run.
    for (const auto& [key, file] : files_)
      if (key.rfind(prefix, 0) == 0 && key.size() > ext.size() &&
          key.compare(key.size() - ext.size(), ext.size(), ext) == 0)
        out.push_back(key.substr(0, key.size() - ext.size()));
    return out;
  }
  std::optional<Json> Load(const std::string& path, const std::string& ext) const {
    auto f = Find(path, {ext});
    if (!f) return std::nullopt;
    std::ifstream in(*f, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return engine::ParseJson(ss.str());
  }

 private:
  fs::path root_;
  std::map<std::string, fs::path> files_;
};

// The disk is scanned on the first call and not again, so files written later in the run stay
// unknown.
inline const AssetIndex& Assets() {
  static const AssetIndex index;
  return index;
}

const std::vector<std::string> kPictureExts = {".png", ".jpg", ".webp"};

struct V3 {
  double x = 0, y = 0, z = 0;
};
inline V3 Sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
// The operand order fixes the sign: x cross y is z. The winding test and the signed volume both
// depend on it.
inline V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Arrays of two or four numbers are refused, not padded or cut.
inline std::optional<V3> ReadV3(const Json& j) {
  if (!j.is_array() || j.size() != 3) return std::nullopt;
  for (const auto& v : j)
    if (!v.is_number()) return std::nullopt;
  return V3{j[0].get<double>(), j[1].get<double>(), j[2].get<double>()};
}

// A malformed value gives the fallback just as an absent one does; use ReadV3 where the difference
// matters.
inline V3 Field3(const Json& node, const char* key, V3 fallback) {
  if (auto it = node.find(key); it != node.end())
    if (auto v = ReadV3(*it)) return *v;
  return fallback;
}

// One mesh file's faults, empty when it is sound.
struct MeshReport {
  std::vector<std::string> faults;
  // True when every directed edge is matched by equally many running the other way. An open mesh
  // is not a fault in itself.
  bool closed = false;
  // Signed, and meaningful only for a closed mesh; for an open one the sum depends on where the
  // origin lies.
  double volume = 0;
  // The limits start inverted so that the first vertex sets them. The last value is the largest
  // distance from the x axis.
  double minY = 1e9, maxY = -1e9, maxAbsX = 0, maxAbsZ = 0, maxRadiusYZ = 0;
};

inline MeshReport CheckMesh(const Json& m) {
  MeshReport r;
  auto fault = [&](const std::string& s) { r.faults.push_back(s); };
  if (!m.is_object() || !m.contains("positions") || !m["positions"].is_array() || !m.contains("submeshes") ||
      !m["submeshes"].is_array()) {
    fault("no positions or submeshes");
    return r;
  }
  const Json& pos = m["positions"];
  // The check continues after this fault: ten numbers give three vertices, and the tenth is
  // ignored.
  if (pos.size() % 3 != 0 || pos.empty()) fault("positions are not whole 3-vectors");
  const size_t n = pos.size() / 3;
  std::vector<V3> p(n);
  for (size_t i = 0; i < n; ++i) {
    for (int k = 0; k < 3; ++k)
      if (!pos[i * 3 + k].is_number() || !std::isfinite(pos[i * 3 + k].get<double>())) {
        fault("position " + std::to_string(i) + " is not a finite number");
        // Everything below works on these points, so one unusable coordinate ends the check.
        return r;
      }
    p[i] = {pos[i * 3].get<double>(), pos[i * 3 + 1].get<double>(), pos[i * 3 + 2].get<double>()};
    r.minY = std::min(r.minY, p[i].y);
    r.maxY = std::max(r.maxY, p[i].y);
    r.maxAbsX = std::max(r.maxAbsX, std::abs(p[i].x));
    r.maxAbsZ = std::max(r.maxAbsZ, std::abs(p[i].z));
    r.maxRadiusYZ = std::max(r.maxRadiusYZ, std::hypot(p[i].y, p[i].z));
  }
  // Stays empty when the normals are missing or malformed, which switches off the winding test
  // further down.
  std::vector<V3> nrm;
  if (!m.contains("normals") || !m["normals"].is_array() || m["normals"].size() != pos.size()) {
    fault("normals do not match the positions");
  } else {
    const Json& nj = m["normals"];
    for (size_t i = 0; i < n && nrm.size() == i; ++i) {
      if (!nj[i * 3].is_number() || !nj[i * 3 + 1].is_number() || !nj[i * 3 + 2].is_number()) {
        fault("normal " + std::to_string(i) + " is not a number");
        // A partial list would be indexed past its end by the winding test, so it is dropped
        // whole.
        nrm.clear();
        break;
      }
      nrm.push_back({nj[i * 3].get<double>(), nj[i * 3 + 1].get<double>(), nj[i * 3 + 2].get<double>()});
    }
  }
  if (m.contains("uvs") && (!m["uvs"].is_array() || m["uvs"].size() != n * 2)) fault("uvs do not match the positions");
  if (m.contains("colors") && (!m["colors"].is_array() || m["colors"].size() != n * 4))
    fault("colors do not match the positions");
  if (m.contains("colors") && m["colors"].is_array())
    for (const auto& c : m["colors"])
      if (!c.is_number() || c.get<double>() < 0 || c.get<double>() > 1) {
        fault("a colour component outside 0..1");
        break;
      }
  // Edges keyed by quantised position: duplicated flat-shading vertices count as one point.
  auto key = [&](size_t i) {
    // A grid of 0.0001 units: 0.50001 and 0.50004 both round to 5000 and count as the same point.
    return std::make_tuple(std::llround(p[i].x * 1e4), std::llround(p[i].y * 1e4), std::llround(p[i].z * 1e4));
  };
  using Key = decltype(key(0));
  std::map<std::pair<Key, Key>, int> edges;
  size_t tris = 0;
  for (const auto& sub : m["submeshes"]) {
    if (!sub.is_array() || sub.size() % 3 != 0) {
      fault("a submesh is not a list of index triples");
      continue;
    }
    for (size_t t = 0; t + 2 < sub.size(); t += 3) {
      size_t id[3];
      bool ok = true;
      for (int k = 0; k < 3; ++k) {
        // The type is tested first because reading a string as a number would throw. A value
        // written as 3.0 is refused as well, since it is not stored as an integer.
        if (!sub[t + k].is_number_integer() || sub[t + k].get<long long>() < 0 ||
            static_cast<size_t>(sub[t + k].get<long long>()) >= n) {
          ok = false;
          break;
        }
        id[k] = static_cast<size_t>(sub[t + k].get<long long>());
      }
      if (!ok) {
        // Numbering restarts in each submesh. The bad triangle is left out of the volume and the
        // edges, so its neighbours usually make the mesh open too.
        fault("index out of range in triangle " + std::to_string(t / 3));
        continue;
      }
      ++tris;
      const V3 c = Cross(Sub(p[id[1]], p[id[0]]), Sub(p[id[2]], p[id[0]]));
      // The length of the cross product is twice the area: legs of 1 and 1 give 1 for an area of
      // 0.5. The limit below therefore stands for an area of 1e-7.
      const double area2 = std::sqrt(Dot(c, c));
      if (area2 < 2e-7) fault("degenerate triangle " + std::to_string(t / 3));
      if (!nrm.empty())
        for (size_t k : id)
          if (Dot(c, nrm[k]) <= 0) {
            fault("triangle " + std::to_string(t / 3) + " winds against its normal");
            break;
          }
      // The signed volume of the tetrahedron from the origin to this face. Over a closed surface
      // the parts outside the solid cancel, and outward winding leaves a positive sum.
      r.volume += Dot(p[id[0]], Cross(p[id[1]], p[id[2]])) / 6.0;
      // Edges keep their direction, 0 to 1, 1 to 2 and 2 to 0, because neighbouring faces wound
      // alike cross a shared edge in opposite directions. All submeshes feed one map, so a solid
      // may be split between materials.
      for (int k = 0; k < 3; ++k) edges[{key(id[k]), key(id[(k + 1) % 3])}]++;
    }
  }
  if (tris == 0) fault("no triangles");
  r.closed = !edges.empty();
  for (const auto& [e, count] : edges) {
    auto back = edges.find({e.second, e.first});
    // Counts are compared rather than required to be 1, so two solids touching along an edge, with
    // two uses each way, still pass.
    if (back == edges.end() || back->second != count) {
      r.closed = false;
      break;
    }
  }
  if (r.closed && r.volume <= 0) fault("closed mesh is inside out (signed volume " + std::to_string(r.volume) + ")");
  return r;
}

// With the default limit, 15 faults print 12 lines and then "... 3 more".
inline std::string Join(const std::vector<std::string>& v, size_t max = 12) {
  std::string s;
  for (size_t i = 0; i < v.size() && i < max; ++i) s += "\n  " + v[i];
  if (v.size() > max) s += "\n  ... " + std::to_string(v.size() - max) + " more";
  return s;
}

// Template nodes, with nested templates expanded the way the engine instantiates them.
inline void Walk(const Json& node, const std::function<void(const Json&, int)>& fn, int depth = 0) {
  // The parent is reported before its children, which follow in file order at depth + 1.
  fn(node, depth);
  if (auto it = node.find("children"); it != node.end() && it->is_array())
    for (const auto& c : *it) Walk(c, fn, depth + 1);
}

// Returns the first match as a pointer into the node, so the document must outlive it; a temporary
// from Template would leave it dangling.
inline const Json* Component(const Json& node, const std::string& cls) {
  if (auto it = node.find("components"); it != node.end() && it->is_array())
    for (const auto& c : *it)
      if (c.value("class", "") == cls) return &c;
  return nullptr;
}

// Looks at direct children only, and the first of several with the same name wins.
inline const Json* Child(const Json& node, const std::string& name) {
  if (auto it = node.find("children"); it != node.end() && it->is_array())
    for (const auto& c : *it)
      if (c.value("name", "") == name) return &c;
  return nullptr;
}

inline const Json& Children(const Json& node) {
  // Static, so the returned reference stays valid for a node without children and callers can loop
  // without a test.
  static const Json empty = Json::array();
  auto it = node.find("children");
  return it != node.end() && it->is_array() ? *it : empty;
}

inline Json Template(const std::string& path) {
  auto j = Assets().Load(path, ".json");
  // A missing file and one that does not parse both come back as the same null value.
  return j ? *j : Json();
}

struct Box {
  V3 center, size;
  bool trigger = false;
};
inline std::optional<Box> Collider(const Json& node) {
  const Json* c = Component(node, "BoxCollider");
  if (!c || !c->contains("fields")) return std::nullopt;
  const Json& f = (*c)["fields"];
  // Absent or malformed fields take defaults, a unit size among them, whereas a collider without a
  // fields block gives no box at all.
  return Box{Field3(f, "center", {}), Field3(f, "size", {1, 1, 1}), f.value("isTrigger", false)};
}

inline std::vector<std::string> AllTemplates() { return Assets().Under("Prefabs/Ingame", ".json"); }

}  // namespace
