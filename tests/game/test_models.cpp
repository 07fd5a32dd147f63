// The generated models, materials and stage templates, read straight from the source assets: the
// faults a renderer or the stage code would otherwise meet at run time (bad indices, inside-out
// solids, dangling resource paths, missing car models, nodes the car and the bay code look up).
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

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Resource path (lower case, no extension) + extension -> file, as the game resolves them.
class AssetIndex {
 public:
  AssetIndex() {
    root_ = CURBSIDE_SOURCE_ASSETS;
    if (!fs::is_directory(root_)) return;
    for (const auto& e : fs::recursive_directory_iterator(root_)) {
      if (!e.is_regular_file()) continue;
      fs::path rel = fs::relative(e.path(), root_);
      std::string ext = Lower(rel.extension().string());
      std::string key = Lower((rel.parent_path() / rel.stem()).generic_string());
      files_[key + ext] = e.path();
    }
  }
  std::optional<fs::path> Find(const std::string& path, const std::vector<std::string>& exts) const {
    for (const auto& ext : exts)
      if (auto it = files_.find(Lower(path) + ext); it != files_.end()) return it->second;
    return std::nullopt;
  }
  bool Has(const std::string& path, const std::vector<std::string>& exts) const { return Find(path, exts).has_value(); }
  // Resource paths of every file under `folder` with extension `ext`.
  std::vector<std::string> Under(const std::string& folder, const std::string& ext) const {
    std::vector<std::string> out;
    const std::string prefix = Lower(folder) + "/";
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

const AssetIndex& Assets() {
  static const AssetIndex index;
  return index;
}

const std::vector<std::string> kPictureExts = {".png", ".jpg", ".webp"};

struct V3 {
  double x = 0, y = 0, z = 0;
};
V3 Sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

std::optional<V3> ReadV3(const Json& j) {
  if (!j.is_array() || j.size() != 3) return std::nullopt;
  for (const auto& v : j)
    if (!v.is_number()) return std::nullopt;
  return V3{j[0].get<double>(), j[1].get<double>(), j[2].get<double>()};
}

V3 Field3(const Json& node, const char* key, V3 fallback) {
  if (auto it = node.find(key); it != node.end())
    if (auto v = ReadV3(*it)) return *v;
  return fallback;
}

// One mesh file's faults, empty when it is sound.
struct MeshReport {
  std::vector<std::string> faults;
  bool closed = false;
  double volume = 0;
  double minY = 1e9, maxY = -1e9, maxAbsX = 0, maxAbsZ = 0, maxRadiusYZ = 0;
};

MeshReport CheckMesh(const Json& m) {
  MeshReport r;
  auto fault = [&](const std::string& s) { r.faults.push_back(s); };
  if (!m.is_object() || !m.contains("positions") || !m["positions"].is_array() || !m.contains("submeshes") ||
      !m["submeshes"].is_array()) {
    fault("no positions or submeshes");
    return r;
  }
  const Json& pos = m["positions"];
  if (pos.size() % 3 != 0 || pos.empty()) fault("positions are not whole 3-vectors");
  const size_t n = pos.size() / 3;
  std::vector<V3> p(n);
  for (size_t i = 0; i < n; ++i) {
    for (int k = 0; k < 3; ++k)
      if (!pos[i * 3 + k].is_number() || !std::isfinite(pos[i * 3 + k].get<double>())) {
        fault("position " + std::to_string(i) + " is not a finite number");
        return r;
      }
    p[i] = {pos[i * 3].get<double>(), pos[i * 3 + 1].get<double>(), pos[i * 3 + 2].get<double>()};
    r.minY = std::min(r.minY, p[i].y);
    r.maxY = std::max(r.maxY, p[i].y);
    r.maxAbsX = std::max(r.maxAbsX, std::abs(p[i].x));
    r.maxAbsZ = std::max(r.maxAbsZ, std::abs(p[i].z));
    r.maxRadiusYZ = std::max(r.maxRadiusYZ, std::hypot(p[i].y, p[i].z));
  }
  std::vector<V3> nrm;
  if (!m.contains("normals") || !m["normals"].is_array() || m["normals"].size() != pos.size()) {
    fault("normals do not match the positions");
  } else {
    const Json& nj = m["normals"];
    for (size_t i = 0; i < n && nrm.size() == i; ++i) {
      if (!nj[i * 3].is_number() || !nj[i * 3 + 1].is_number() || !nj[i * 3 + 2].is_number()) {
        fault("normal " + std::to_string(i) + " is not a number");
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
        if (!sub[t + k].is_number_integer() || sub[t + k].get<long long>() < 0 ||
            static_cast<size_t>(sub[t + k].get<long long>()) >= n) {
          ok = false;
          break;
        }
        id[k] = static_cast<size_t>(sub[t + k].get<long long>());
      }
      if (!ok) {
        fault("index out of range in triangle " + std::to_string(t / 3));
        continue;
      }
      ++tris;
      const V3 c = Cross(Sub(p[id[1]], p[id[0]]), Sub(p[id[2]], p[id[0]]));
      const double area2 = std::sqrt(Dot(c, c));
      if (area2 < 2e-7) fault("degenerate triangle " + std::to_string(t / 3));
      if (!nrm.empty())
        for (size_t k : id)
          if (Dot(c, nrm[k]) <= 0) {
            fault("triangle " + std::to_string(t / 3) + " winds against its normal");
            break;
          }
      r.volume += Dot(p[id[0]], Cross(p[id[1]], p[id[2]])) / 6.0;
      for (int k = 0; k < 3; ++k) edges[{key(id[k]), key(id[(k + 1) % 3])}]++;
    }
  }
  if (tris == 0) fault("no triangles");
  r.closed = !edges.empty();
  for (const auto& [e, count] : edges) {
    auto back = edges.find({e.second, e.first});
    if (back == edges.end() || back->second != count) {
      r.closed = false;
      break;
    }
  }
  if (r.closed && r.volume <= 0) fault("closed mesh is inside out (signed volume " + std::to_string(r.volume) + ")");
  return r;
}

std::string Join(const std::vector<std::string>& v, size_t max = 12) {
  std::string s;
  for (size_t i = 0; i < v.size() && i < max; ++i) s += "\n  " + v[i];
  if (v.size() > max) s += "\n  ... " + std::to_string(v.size() - max) + " more";
  return s;
}

// Template nodes, with nested templates expanded the way the engine instantiates them.
void Walk(const Json& node, const std::function<void(const Json&, int)>& fn, int depth = 0) {
  fn(node, depth);
  if (auto it = node.find("children"); it != node.end() && it->is_array())
    for (const auto& c : *it) Walk(c, fn, depth + 1);
}

const Json* Component(const Json& node, const std::string& cls) {
  if (auto it = node.find("components"); it != node.end() && it->is_array())
    for (const auto& c : *it)
      if (c.value("class", "") == cls) return &c;
  return nullptr;
}

const Json* Child(const Json& node, const std::string& name) {
  if (auto it = node.find("children"); it != node.end() && it->is_array())
    for (const auto& c : *it)
      if (c.value("name", "") == name) return &c;
  return nullptr;
}

const Json& Children(const Json& node) {
  static const Json empty = Json::array();
  auto it = node.find("children");
  return it != node.end() && it->is_array() ? *it : empty;
}

Json Template(const std::string& path) {
  auto j = Assets().Load(path, ".json");
  return j ? *j : Json();
}

struct Box {
  V3 center, size;
  bool trigger = false;
};
std::optional<Box> Collider(const Json& node) {
  const Json* c = Component(node, "BoxCollider");
  if (!c || !c->contains("fields")) return std::nullopt;
  const Json& f = (*c)["fields"];
  return Box{Field3(f, "center", {}), Field3(f, "size", {1, 1, 1}), f.value("isTrigger", false)};
}

std::vector<std::string> AllTemplates() { return Assets().Under("Prefabs/Ingame", ".json"); }

TEST(Models, MeshesAreSoundSolids) {
  const auto meshes = Assets().Under("Models", ".mesh");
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
  int k = 0;
  for (const auto& t : tris) {
    V3 c = Cross(Sub(t[1], t[0]), Sub(t[2], t[0]));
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
  m["submeshes"] = Json::array({idx});
  return m;
}

TEST(Models, CheckerCatchesInsideOutAndBrokenMeshes) {
  const V3 o{0, 0, 0}, x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
  const std::vector<std::array<V3, 3>> outward = {{o, y, x}, {o, x, z}, {o, z, y}, {x, y, z}};
  MeshReport good = CheckMesh(MeshOf(outward));
  EXPECT_TRUE(good.faults.empty()) << Join(good.faults);
  EXPECT_TRUE(good.closed);
  EXPECT_NEAR(good.volume, 1.0 / 6.0, 1e-6);

  std::vector<std::array<V3, 3>> inside;
  for (const auto& t : outward) inside.push_back({t[0], t[2], t[1]});
  MeshReport inv = CheckMesh(MeshOf(inside));
  EXPECT_TRUE(inv.closed);
  EXPECT_FALSE(inv.faults.empty()) << "an inside-out solid must be reported";

  std::vector<std::array<V3, 3>> oneFlipped = outward;
  std::swap(oneFlipped[3][1], oneFlipped[3][2]);
  EXPECT_FALSE(CheckMesh(MeshOf(oneFlipped)).closed) << "a flipped face leaves unmatched edges";

  Json badIndex = MeshOf(outward);
  badIndex["submeshes"][0][4] = 12;
  EXPECT_FALSE(CheckMesh(badIndex).faults.empty());

  Json againstNormal = MeshOf(outward);
  for (int k = 0; k < 3; ++k) againstNormal["normals"][k] = -againstNormal["normals"][k].get<double>();
  EXPECT_FALSE(CheckMesh(againstNormal).faults.empty());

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
    if (auto it = j->find("color"); it != j->end()) {
      if (!it->is_array() || it->size() != 4) faults.push_back(path + ": colour is not 4 numbers");
      else
        for (const auto& c : *it)
          if (!c.is_number() || c.get<double>() < 0 || c.get<double>() > 1)
            faults.push_back(path + ": colour outside 0..1");
    }
    if (auto it = j->find("texture"); it != j->end())
      if (!it->is_string() || !Assets().Has(it->get<std::string>(), kPictureExts))
        faults.push_back(path + ": texture " + it->dump() + " does not exist");
    for (const char* k : {"offset", "scale"})
      if (auto it = j->find(k); it != j->end() && (!it->is_array() || it->size() != 2))
        faults.push_back(path + ": " + k + " is not 2 numbers");
  }
  EXPECT_TRUE(faults.empty()) << Join(faults);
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
          const Json f = c.contains("fields") ? c["fields"] : Json::object();
          if (cls == "MeshRenderer") {
            const std::string mesh = f.value("mesh", "");
            if (!Assets().Has(mesh, {".mesh"})) faults.push_back(where + ": mesh " + mesh + " does not exist");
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
            auto size = ReadV3(f.value("size", Json()));
            if (!size || size->x <= 0 || size->y <= 0 || size->z <= 0)
              faults.push_back(where + ": collider size must be positive");
          } else if (cls == "CarModelInfo") {
            for (const char* k : {"wheelRadius", "wheelBase", "track"})
              if (!f.contains(k) || !f[k].is_number() || f[k].get<double>() <= 0)
                faults.push_back(where + ": CarModelInfo " + k + " must be positive");
          } else if (!engine::ComponentRegistry::Has(cls)) {
            faults.push_back(where + ": unknown component " + cls);
          }
        }
      }
    });
  }
  EXPECT_TRUE(faults.empty()) << Join(faults);
}

// The wheels of a car template and what CarModelInfo says about them.
struct CarCheck {
  std::vector<std::string> faults;
  double halfWidth = 0, front = 0, rear = 0;
};

CarCheck CheckCar(const std::string& name) {
  CarCheck r;
  auto fault = [&](const std::string& s) { r.faults.push_back(name + ": " + s); };
  const Json t = Template("Prefabs/Ingame/Object/" + name);
  if (!t.is_object()) {
    fault("no template");
    return r;
  }
  const Json* info = Component(t, "CarModelInfo");
  auto box = Collider(t);
  if (const Json* body = Component(t, "MeshRenderer"); !body) {
    fault("no body renderer on the model node");
  } else {
    // The far body stands in for the near one: the same outline, the same submeshes (it is drawn
    // with the near one's materials), far fewer triangles.
    const Json& bf = (*body)["fields"];
    auto nearMesh = Assets().Load(bf.value("mesh", ""), ".mesh");
    auto farMesh = Assets().Load(bf.value("lodMesh", ""), ".mesh");
    if (!farMesh) {
      fault("the body has no far form");
    } else if (nearMesh) {
      const MeshReport n = CheckMesh(*nearMesh), fr = CheckMesh(*farMesh);
      auto triangles = [](const Json& m) {
        size_t k = 0;
        for (const auto& sub : m["submeshes"]) k += sub.size() / 3;
        return k;
      };
      if ((*farMesh)["submeshes"].size() != (*nearMesh)["submeshes"].size())
        fault("the far body's submeshes differ from the near body's");
      if (triangles(*farMesh) * 5 > triangles(*nearMesh) * 3) fault("the far body has over 60 % of the triangles");
      for (auto [a, b, what] : {std::tuple{n.maxY, fr.maxY, "height"}, {n.minY, fr.minY, "floor"},
                                {n.maxAbsX, fr.maxAbsX, "width"}, {n.maxAbsZ, fr.maxAbsZ, "length"}})
        if (std::abs(a - b) > 0.03) fault(std::string("the far body's ") + what + " differs from the near body's");
    }
  }
  if (!box || box->trigger) fault("no solid body collider on the root");
  if (!info) {
    fault("no CarModelInfo");
    return r;
  }
  const Json& f = (*info)["fields"];
  const double radius = f.value("wheelRadius", 0.0), base = f.value("wheelBase", 0.0), track = f.value("track", 0.0);
  std::map<std::string, V3> w;
  for (const char* wn : {"Wheel_Front_L", "Wheel_Front_R", "Wheel_Rear_L", "Wheel_Rear_R"}) {
    const Json* c = Child(t, wn);
    if (!c) {
      fault(std::string("no wheel ") + wn);
      continue;
    }
    w[wn] = Field3(*c, "position", {});
    const Json* mr = Component(*c, "MeshRenderer");
    if (!mr) {
      fault(std::string(wn) + " has no renderer");
      continue;
    }
    // The wheel mesh is drawn round its own axle with the radius the info gives.
    if (auto m = Assets().Load((*mr)["fields"].value("mesh", ""), ".mesh")) {
      MeshReport rep = CheckMesh(*m);
      if (std::abs(rep.maxRadiusYZ - radius) > 0.04)
        fault(std::string(wn) + " mesh radius " + std::to_string(rep.maxRadiusYZ) + " is not wheelRadius");
    }
  }
  if (w.size() == 4) {
    const double tol = 0.011;
    if (std::abs((w["Wheel_Front_L"].z - w["Wheel_Rear_L"].z) - base) > tol)
      fault("wheelBase does not match the wheels");
    if (std::abs((w["Wheel_Front_R"].x - w["Wheel_Front_L"].x) - track) > tol) fault("track does not match the wheels");
    for (const auto& [n, p] : w)
      if (std::abs(p.y - radius) > tol) fault(n + " does not stand on the ground (y != wheelRadius)");
    if (w["Wheel_Front_L"].x >= 0 || w["Wheel_Front_R"].x <= 0) fault("left and right wheels are swapped");
    if (w["Wheel_Front_L"].z <= w["Wheel_Rear_L"].z) fault("the car does not face +z");
  }
  for (const char* k : {"Shadow", "Shield", "Shield2"})
    if (!Child(t, k)) fault(std::string("no ") + k + " under the model");
  for (const char* k : {"Shield", "Shield2"})
    if (const Json* c = Child(t, k); c && c->value("active", true)) fault(std::string(k) + " must start hidden");
  if (box) {
    r.halfWidth = box->size.x / 2;
    r.front = box->center.z + box->size.z / 2;
    r.rear = box->center.z - box->size.z / 2;
    if (box->center.y - box->size.y / 2 < 0.05) fault("body collider reaches the ground");
  }
  return r;
}

TEST(Models, EveryCarOfBothListsHasAModel) {
  std::set<std::string> names(MetaInfo::playerCarList.begin(), MetaInfo::playerCarList.end());
  names.insert(MetaInfo::objCarList.begin(), MetaInfo::objCarList.end());
  ASSERT_FALSE(names.empty());
  std::vector<std::string> faults;
  for (const auto& n : names) {
    CarCheck c = CheckCar(n);
    faults.insert(faults.end(), c.faults.begin(), c.faults.end());
  }
  EXPECT_TRUE(faults.empty()) << Join(faults, 30);
}

TEST(Models, PlayerCarProbesLieOnTheirCarsBody) {
  // The bays count the four corner probes; a model much smaller or larger than its probe row
  // would park where it does not look parked.
  std::vector<std::string> faults;
  for (size_t i = 0; i < MetaInfo::playerCarList.size(); ++i) {
    const std::string& n = MetaInfo::playerCarList[i];
    CarCheck c = CheckCar(n);
    if (!c.faults.empty()) continue;  // reported by the test above
    for (const auto& p : MetaInfo::playerCarAreaList[i]) {
      const double slack = 0.15;
      if (std::abs(p.x) > c.halfWidth + slack || p.z > c.front + slack || p.z < c.rear - slack ||
          std::abs(p.x) < c.halfWidth - 0.35 || (p.z > 0 && p.z < c.front - 0.6) || (p.z < 0 && p.z > c.rear + 0.6))
        faults.push_back(n + ": probe (" + std::to_string(p.x) + ", " + std::to_string(p.z) +
                         ") is off the body's corner");
    }
  }
  EXPECT_TRUE(faults.empty()) << Join(faults, 30);
}

TEST(Models, PlayerBodyOffersTheNodesTheCarControllerLooksUp) {
  const Json t = Template("Prefabs/Ingame/Player/PlayerCar");
  ASSERT_TRUE(t.is_object());
  ASSERT_FALSE(Children(t).empty());
  const Json& body = Children(t)[0];
  // The controller puts the chosen model after these three, as child 3 of the container.
  ASSERT_EQ(Children(body).size(), 3u);
  const Json* wheels = Child(body, "Wheel Colliders");
  const Json* probes = Child(body, "Car_Collider");
  const Json* cams = Child(body, "CameraRoot");
  ASSERT_TRUE(wheels && probes && cams);
  for (const char* n : {"Wheel_Front_L", "Wheel_Front_R", "Wheel_Rear_L", "Wheel_Rear_R"})
    EXPECT_TRUE(Child(*wheels, n)) << n;
  ASSERT_EQ(Children(*probes).size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    const Json& p = Children(*probes)[i];
    auto box = Collider(p);
    ASSERT_TRUE(box.has_value()) << i;
    EXPECT_TRUE(box->trigger) << "probe " << i << " must be a trigger";
    const V3 at = Field3(p, "position", {});
    const auto& want = MetaInfo::playerCarAreaList[0][i];
    EXPECT_NEAR(at.x, want.x, 1e-4);
    EXPECT_NEAR(at.y, want.y, 1e-4);
    EXPECT_NEAR(at.z, want.z, 1e-4);
  }
  const char* camNames[] = {"LeftCamera", "RightCamera", "BackCamera"};
  for (int k = 0; k < 3; ++k) {
    const Json* c = Child(*cams, camNames[k]);
    ASSERT_TRUE(c) << camNames[k];
    const V3 at = Field3(*c, "position", {}), e = Field3(*c, "euler", {});
    const auto& row = MetaInfo::playerCarCameraList[0];
    EXPECT_NEAR(at.z, row[2 * k].z, 1e-4) << camNames[k];
    EXPECT_NEAR(e.y, row[2 * k + 1].y, 1e-4) << camNames[k];
  }
  EXPECT_TRUE(Child(t, "MainCameraTarget"));
  // The ghost's first child must be the car model it builds, so the template has none.
  const Json ghost = Template("Prefabs/Ingame/Player/Ghost");
  ASSERT_TRUE(ghost.is_object());
  EXPECT_TRUE(Children(ghost).empty());
}

// Which sides and corners of a 30 x 30 border cell carry a kerb collider.
struct Border {
  std::set<std::string> sides, corners;
};
Border BordersOf(const Json& deco) {
  Border b;
  const double edge = 14.8, span = 14.0;
  for (const auto& c : Children(deco)) {
    if (c.value("name", "") != "Kerb") continue;
    auto box = Collider(c);
    if (!box) continue;
    const double x0 = box->center.x - box->size.x / 2, x1 = box->center.x + box->size.x / 2;
    const double z0 = box->center.z - box->size.z / 2, z1 = box->center.z + box->size.z / 2;
    if (z0 <= -edge && x0 <= -span && x1 >= span) b.sides.insert("-z");
    if (z1 >= edge && x0 <= -span && x1 >= span) b.sides.insert("+z");
    if (x0 <= -edge && z0 <= -span && z1 >= span) b.sides.insert("-x");
    if (x1 >= edge && z0 <= -span && z1 >= span) b.sides.insert("+x");
    if (x0 <= -edge && z0 <= -edge) b.corners.insert("-x-z");
    if (x1 >= edge && z0 <= -edge) b.corners.insert("+x-z");
    if (x0 <= -edge && z1 >= edge) b.corners.insert("-x+z");
    if (x1 >= edge && z1 >= edge) b.corners.insert("+x+z");
  }
  return b;
}

TEST(Models, BorderCellsFaceTheGroundTheirTableRowsExpect) {
  // At turn 0: deco_1 borders ground on -z (edge mask 1), deco_2 on -x and +z (mask 6), deco_3 on
  // every side; deco_side1 closes the (-x, -z) corner (corner mask 2), deco_side2 every corner.
  struct Row {
    const char* name;
    std::set<std::string> sides;
    std::set<std::string> corners;
  };
  const std::vector<Row> rows = {
      {"deco_1", {"-z"}, {"-x-z", "+x-z"}},
      {"deco_2", {"-x", "+z"}, {"-x-z", "-x+z", "+x+z"}},
      {"deco_3", {"-z", "+z", "-x", "+x"}, {"-x-z", "+x-z", "-x+z", "+x+z"}},
      {"deco_side1", {}, {"-x-z"}},
      {"deco_side2", {}, {"-x-z", "+x-z", "-x+z", "+x+z"}},
  };
  for (const auto& row : rows) {
    const Json t = Template(std::string("Prefabs/Ingame/Deco/") + row.name);
    ASSERT_TRUE(t.is_object()) << row.name;
    Border b = BordersOf(t);
    EXPECT_EQ(b.sides, row.sides) << row.name;
    EXPECT_EQ(b.corners, row.corners) << row.name;
    // The builder turns the node itself; the template must not turn it first.
    EXPECT_FALSE(t.contains("euler")) << row.name;
    const Json* mr = Component(t, "MeshRenderer");
    ASSERT_TRUE(mr) << row.name;
    auto m = Assets().Load((*mr)["fields"].value("mesh", ""), ".mesh");
    ASSERT_TRUE(m) << row.name;
    MeshReport rep = CheckMesh(*m);
    EXPECT_LE(rep.maxAbsX, 15.01) << row.name << " spills out of its cell";
    EXPECT_LE(rep.maxAbsZ, 15.01) << row.name << " spills out of its cell";
  }
  // The ground plate: 30 x 30, its top at y = 0, the collider the builder's cells assume.
  const Json g = Template("Prefabs/Ingame/Plane/Ground");
  auto box = Collider(g);
  ASSERT_TRUE(box.has_value());
  EXPECT_NEAR(box->size.x, 30, 1e-4);
  EXPECT_NEAR(box->size.z, 30, 1e-4);
  EXPECT_NEAR(box->center.y + box->size.y / 2, 0, 1e-4);
  auto gm = Assets().Load((*Component(g, "MeshRenderer"))["fields"].value("mesh", ""), ".mesh");
  ASSERT_TRUE(gm);
  MeshReport rep = CheckMesh(*gm);
  EXPECT_NEAR(rep.maxAbsX, 15, 1e-3);
  EXPECT_NEAR(rep.maxAbsZ, 15, 1e-3);
  EXPECT_LT(rep.maxY, 0.03) << "paint on the plate must stay flat";
}

TEST(Models, StageObjectsOfferTheNodesTheirBehavioursUse) {
  // Parking bay: a trigger the size of the bay, child 0 the direction arrow, lines at most two
  // levels down so the bay can recolour them.
  const Json bay = Template("Prefabs/Ingame/MissionObject/ParkingArea");
  auto trig = Collider(bay);
  ASSERT_TRUE(trig && trig->trigger);
  EXPECT_NEAR(trig->size.x, 3.0, 0.5);
  EXPECT_NEAR(trig->size.z, 5.5, 0.5);
  ASSERT_GE(Children(bay).size(), 3u);
  EXPECT_EQ(Children(bay)[0].value("name", ""), "Arrow");
  for (const auto& c : Children(bay)) {
    bool drawn = Component(c, "MeshRenderer") != nullptr;
    for (const auto& g : Children(c)) drawn = drawn || Component(g, "MeshRenderer") != nullptr;
    EXPECT_TRUE(drawn) << c.value("name", "") << " has no line within two levels";
  }
  // Crossing: the trigger is a child of the mission object.
  const Json cross = Template("Prefabs/Ingame/MissionObject/CheckPoint");
  bool childTrigger = false;
  for (const auto& c : Children(cross))
    if (auto b = Collider(c); b && b->trigger) childTrigger = true;
  EXPECT_TRUE(childTrigger);
  // Patrol car: wheels are direct children of its first child; a sensor on the root.
  const Json patrol = Template("Prefabs/Ingame/Object/PatrolCar");
  ASSERT_FALSE(Children(patrol).empty());
  for (const char* n : {"Wheel_Front_L", "Wheel_Front_R", "Wheel_Rear_L", "Wheel_Rear_R"})
    EXPECT_TRUE(Child(Children(patrol)[0], n)) << n;
  auto sensor = Collider(patrol);
  EXPECT_TRUE(sensor && sensor->trigger && sensor->center.z > 2.0);
  // Pickups: a trigger, and a first child where the pickup effect appears.
  for (const char* n : {"Item_Coin", "Item_Life", "Item_Star"}) {
    const Json it = Template(std::string("Prefabs/Ingame/Object/") + n);
    auto b = Collider(it);
    EXPECT_TRUE(b && b->trigger) << n;
    EXPECT_FALSE(Children(it).empty()) << n;
  }
  // Gate: the turning node's first child is the arm on HitObject.
  const Json gate = Template("Prefabs/Ingame/Object/Gate");
  const Json* barrier = Child(gate, "Barrier");
  ASSERT_TRUE(barrier);
  ASSERT_FALSE(Children(*barrier).empty());
  EXPECT_EQ(Children(*barrier)[0].value("layer", ""), "HitObject");
  // The speed bump is recognised by name.
  EXPECT_TRUE(Assets().Has("Prefabs/Ingame/Object/Object_Bump", {".json"}));
}

}  // namespace
