// The coarser forms of the scenery (border cells, coin, walls, fence): each stands in for the near
// model at its distance, so it must keep the near one's outline and layout and be worth its switch.
#include "tests/game/test_models_fixture.h"

namespace {

size_t Triangles(const Json& mesh) {
  size_t k = 0;
  for (const auto& sub : mesh["submeshes"]) k += sub.size() / 3;
  return k;
}

// The 3 m cells of the ground plan where the mesh rises above 1.2 m: the trees, lamps and hedge
// corners of a border cell. A coarser form built from other random draws puts them elsewhere.
std::set<std::pair<int, int>> TallCells(const Json& mesh) {
  std::set<std::pair<int, int>> cells;
  const Json& p = mesh["positions"];
  for (size_t i = 0; i + 2 < p.size(); i += 3)
    if (p[i + 1].get<double>() > 1.2)
      cells.insert({static_cast<int>(std::floor((p[i].get<double>() + 15) / 3)),
                    static_cast<int>(std::floor((p[i + 2].get<double>() + 15) / 3))});
  return cells;
}

double Overlap(const std::set<std::pair<int, int>>& a, const std::set<std::pair<int, int>>& b) {
  size_t common = 0;
  for (const auto& c : a) common += b.count(c);
  const size_t either = a.size() + b.size() - common;
  return either ? static_cast<double>(common) / static_cast<double>(either) : 1.0;
}

struct Scenery {
  const char* templatePath;
  const char* node;  // the child holding the renderer, or "" for the root
  bool hasDistant;
  bool checkLayout;
  double distantShare;  // most triangles the distant form may keep, as a share of the near form's
};

// Checks one renderer's forms; every fault names the template.
std::vector<std::string> CheckForms(const Scenery& s) {
  std::vector<std::string> faults;
  auto fault = [&](const std::string& f) { faults.push_back(std::string(s.templatePath) + ": " + f); };
  const Json t = Template(s.templatePath);
  const Json* holder = *s.node ? Child(t, s.node) : &t;
  const Json* renderer = holder ? Component(*holder, "MeshRenderer") : nullptr;
  if (!renderer) {
    fault("no renderer");
    return faults;
  }
  const Json& f = (*renderer)["fields"];
  const auto nearMesh = Assets().Load(f.value("mesh", ""), ".mesh");
  if (!nearMesh) {
    fault("the near mesh does not load");
    return faults;
  }
  const MeshReport n = CheckMesh(*nearMesh);
  std::vector<std::pair<std::string, std::string>> forms = {{"far", "lodMesh"}};
  if (s.hasDistant) forms.emplace_back("distant", "distantMesh");
  else if (f.contains("distantMesh")) fault("a distant form where none is expected");
  if (!(f.value("lodDistance", 0.0) > 0)) fault("no far switch distance");
  if (s.hasDistant && !(f.value("distantDistance", 0.0) > f.value("lodDistance", 0.0)))
    fault("the distant form does not switch beyond the far one");

  size_t nearer = Triangles(*nearMesh);
  for (const auto& [what, key] : forms) {
    const auto m = Assets().Load(f.value(key, ""), ".mesh");
    if (!m) {
      fault("the " + what + " form does not load");
      continue;
    }
    const MeshReport r = CheckMesh(*m);
    for (const auto& e : r.faults) fault(what + ": " + e);
    if ((*m)["submeshes"].size() != (*nearMesh)["submeshes"].size())
      fault("the " + what + " form's submeshes differ from the near one's");
    for (auto [a, b, dim] : {std::tuple{n.maxY, r.maxY, "height"}, {n.minY, r.minY, "floor"},
                             {n.maxAbsX, r.maxAbsX, "width"}, {n.maxAbsZ, r.maxAbsZ, "depth"}})
      if (std::abs(a - b) > 0.02) fault("the " + what + " form's " + dim + " differs from the near one's");
    const size_t tris = Triangles(*m);
    if (tris >= nearer) fault("the " + what + " form has no fewer triangles than the nearer form");
    nearer = tris;
    if (what == "distant" && static_cast<double>(tris) > s.distantShare * static_cast<double>(Triangles(*nearMesh)))
      fault("the distant form keeps too many of the near one's triangles");
    if (s.checkLayout && Overlap(TallCells(*nearMesh), TallCells(*m)) < 0.7)
      fault("the " + what + " form's trees and lamps stand elsewhere than the near one's");
  }
  return faults;
}

TEST(SceneryModels, CoarserFormsKeepTheNearOutlineAndLayoutWithFewerTriangles) {
  const Scenery all[] = {
      {"Prefabs/Ingame/Deco/deco_1", "", true, true, 0.75},
      {"Prefabs/Ingame/Deco/deco_2", "", true, true, 0.75},
      {"Prefabs/Ingame/Deco/deco_3", "", true, true, 0.75},
      {"Prefabs/Ingame/Deco/deco_side1", "", true, true, 0.75},
      {"Prefabs/Ingame/Deco/deco_side2", "", true, true, 0.75},
      {"Prefabs/Ingame/Object/Item_Coin", "Model", true, false, 0.25},
      {"Prefabs/Ingame/Plane/Wall", "", false, false, 1.0},
      {"Prefabs/Ingame/Plane/Wall_Half", "", false, false, 1.0},
      {"Prefabs/Ingame/Plane/Fence", "", false, false, 1.0},
  };
  std::vector<std::string> faults;
  for (const auto& s : all)
    for (auto& f : CheckForms(s)) faults.push_back(std::move(f));
  EXPECT_TRUE(faults.empty()) << Join(faults);
}

// The layout check itself must see a cell whose trees moved: the far form of one cell against the
// near form of another has its tall things elsewhere.
TEST(SceneryModels, LayoutCheckSeesTreesThatMoved) {
  const Json a = Template("Prefabs/Ingame/Deco/deco_1"), b = Template("Prefabs/Ingame/Deco/deco_side1");
  const Json* ra = Component(a, "MeshRenderer");
  const Json* rb = Component(b, "MeshRenderer");
  ASSERT_TRUE(ra && rb);
  const auto nearA = Assets().Load((*ra)["fields"].value("mesh", ""), ".mesh");
  const auto farB = Assets().Load((*rb)["fields"].value("lodMesh", ""), ".mesh");
  ASSERT_TRUE(nearA && farB);
  EXPECT_LT(Overlap(TallCells(*nearA), TallCells(*farB)), 0.7);
}

}  // namespace
