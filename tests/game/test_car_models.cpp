// The car models and the stage templates' nodes: every car of both lists has a model whose body
// offers what the car controller looks up, probes on the body, far forms, border cells that face
// the ground, and stage objects with the nodes their behaviours use.
#include "tests/game/test_models_fixture.h"

namespace {

struct CarCheck {
  std::vector<std::string> faults;
  double halfWidth = 0, front = 0, rear = 0;
};

size_t Triangles(const Json& mesh) {
  size_t k = 0;
  for (const auto& sub : mesh["submeshes"]) k += sub.size() / 3;
  return k;
}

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
  size_t distantTriangles = 0, farBodyTriangles = 0, farWheelTriangles = 0;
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
      if ((*farMesh)["submeshes"].size() != (*nearMesh)["submeshes"].size())
        fault("the far body's submeshes differ from the near body's");
      if (Triangles(*farMesh) * 5 > Triangles(*nearMesh) * 3) fault("the far body has over 60 % of the triangles");
      for (auto [a, b, what] : {std::tuple{n.maxY, fr.maxY, "height"}, {n.minY, fr.minY, "floor"},
                                {n.maxAbsX, fr.maxAbsX, "width"}, {n.maxAbsZ, fr.maxAbsZ, "length"}})
        if (std::abs(a - b) > 0.03) fault(std::string("the far body's ") + what + " differs from the near body's");
    }
    // The distant body carries its own wheels (so it reaches the ground); its outline lies between
    // the body's box and the near body's (mirrors and roof rails may be left off).
    auto distant = Assets().Load(bf.value("distantMesh", ""), ".mesh");
    if (!distant) {
      fault("the body has no distant form");
    } else if (nearMesh && farMesh) {
      const MeshReport n = CheckMesh(*nearMesh), d = CheckMesh(*distant);
      if ((*distant)["submeshes"].size() != (*nearMesh)["submeshes"].size())
        fault("the distant body's submeshes differ from the near body's");
      if (!(bf.value("distantDistance", 0.0) > bf.value("lodDistance", 0.0)))
        fault("the distant body does not take over beyond the far one");
      const V3 c = box ? box->center : V3{}, sz = box ? box->size : V3{};
      const double boxLength = std::max(std::abs(c.z + sz.z / 2), std::abs(c.z - sz.z / 2));
      for (auto [inner, outer, got, what] : {std::tuple{c.y + sz.y / 2, n.maxY, d.maxY, "height"},
                                             {sz.x / 2, n.maxAbsX, d.maxAbsX, "width"},
                                             {boxLength, n.maxAbsZ, d.maxAbsZ, "length"}})
        if (got < inner - 0.03 || got > outer + 0.03)
          fault(std::string("the distant body's ") + what + " " + std::to_string(got) + " is outside " +
                std::to_string(inner) + " to " + std::to_string(outer));
      if (d.minY > 0.05) fault("the distant body's wheels do not reach the ground");
      distantTriangles = Triangles(*distant);
      farBodyTriangles = Triangles(*farMesh);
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
    // The wheel mesh is drawn round its own axle with the radius the info gives; so is its far
    // form, which the parked cars of a large lot mostly show, with far fewer triangles.
    const Json& wf = (*mr)["fields"];
    auto m = Assets().Load(wf.value("mesh", ""), ".mesh");
    auto far = Assets().Load(wf.value("lodMesh", ""), ".mesh");
    if (!far) fault(std::string(wn) + " has no far form");
    for (const auto& [mesh, what] : {std::pair{m, "mesh"}, {far, "far mesh"}}) {
      if (!mesh) continue;
      MeshReport rep = CheckMesh(*mesh);
      if (std::abs(rep.maxRadiusYZ - radius) > 0.04)
        fault(std::string(wn) + " " + what + " radius " + std::to_string(rep.maxRadiusYZ) + " is not wheelRadius");
    }
    if (m && far && Triangles(*far) * 5 > Triangles(*m) * 2) fault(std::string(wn) + ": the far wheel has over 40 % of the triangles");
    if (far) farWheelTriangles += Triangles(*far);
    // The distant body draws wheels of its own: the wheel renderers must give way to it, or a
    // far lot's wheels are drawn twice.
    if (!wf.value("partOfParentDistantForm", false)) fault(std::string(wn) + " is not marked part of the distant body");
    if (wf.value("cullDistance", 0.0) != 0.0) fault(std::string(wn) + " has a cull distance of its own");
  }
  // The distant body with its wheels costs well under the far body and its four far wheels.
  if (distantTriangles * 5 > (farBodyTriangles + farWheelTriangles) * 3)
    fault("the distant body has " + std::to_string(distantTriangles) +
          " triangles, over 60 % of the far body's and wheels'");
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
