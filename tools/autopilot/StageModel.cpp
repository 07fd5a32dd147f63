/*
 * Turns the built scene into flat geometry for the autopilot, dropping height so that world z
 * becomes the plane's y. Read measures the car first, then the ground plates, the movers, the
 * static obstacles and last the open missions; the later passes use the car node and ground found
 * by the earlier ones. Box colliders become turned rectangles through BoxRect, and other shapes
 * their axis-aligned bounds. After Read, the pose and mover queries go back to the live scene
 * nodes, while obstacles and ground stay as they were read. ReadMissions can be called again alone
 * as missions close.
 */
#include "tools/autopilot/StageModel.h"

#include <algorithm>
#include <cmath>

#include "engine/Layers.h"
#include "engine/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "game/data/MetaInfo.h"
#include "game/play/ParkingArea.h"
#include "game/vehicle/MovingObstacles.h"
#include "game/vehicle/PlayerController.h"

namespace autopilot {

namespace {

P2 Flat(const engine::Vec3& v) { return {v.x, v.z}; }

// A node facing world +z has forward (0, 0, 1), so its yaw is pi/2; one facing +x has yaw 0.
double YawOf(const engine::Node* n) {
  const engine::Vec3 f = n->forward();
  return std::atan2(f.z, f.x);
}

// The ground footprint of a box collider, as placed.
bool BoxRect(const engine::BoxCollider* box, Rect& out) {
  const engine::Node* n = box->node();
  const engine::Vec3 s = n->lossyScale();
  const engine::Vec3 c = n->TransformPoint(box->center);
  engine::Vec3 r = n->right();
  // 0.9 allows a tilt of about 26 degrees. Beyond that the box's x and z sizes no longer describe
  // what it covers on the ground.
  if (std::abs(n->up().y) < 0.9f) return false;  // knocked over or lying on its side
  // A slight tilt shortens the right vector's ground part, so it is scaled back to length 1 before
  // it serves as the rectangle's u.
  const double l = std::hypot(r.x, r.z);
  if (l < 1e-6) return false;
  out.c = Flat(c);
  out.u = {r.x / l, r.z / l};
  // A mirrored node has a negative scale, hence the absolute value. Size 2 at scale -3 gives a
  // half width of 3.
  out.hu = std::abs(box->size.x * s.x) / 2;
  out.hv = std::abs(box->size.z * s.z) / 2;
  // `out` is already filled here, so its contents mean nothing when the result is false.
  return std::isfinite(out.c.x) && std::isfinite(out.c.y) && out.hu > 0 && out.hv > 0;
}

// The bounds follow the world axes, so a turned shape gets a footprint somewhat larger than
// itself: on the cautious side.
Rect BoundsRect(const engine::Collider* c) {
  const engine::Bounds b = c->bounds();
  return Rect{Flat(b.center), {1, 0}, b.extents.x, b.extents.z};
}

// The node counts as being under itself, and a null node is under nothing.
bool Under(const engine::Node* n, const engine::Node* ancestor) {
  for (; n; n = n->parent())
    if (n == ancestor) return true;
  return false;
}

template <class T>
bool HasAncestorWith(const engine::Node* n) {
  for (; n; n = n->parent())
    if (n->GetComponent<T>()) return true;
  return false;
}

}  // namespace

// Begins from an empty model, so nothing of an earlier stage survives. On false the model is only
// partly filled.
bool StageModel::Read(std::string& why) {
  *this = StageModel();
  engine::Node* root = engine::Scene::Find("GameRoot");
  engine::Node* players = engine::Scene::Find("Player");
  engine::Node* carNodeRaw = players ? players->GetChild(0) : nullptr;
  auto* controller = carNodeRaw ? carNodeRaw->GetComponent<game::PlayerController>() : nullptr;
  if (!root || !controller) {
    why = "no car on the stage";
    return false;
  }
  carNode = carNodeRaw;

  // The car: body boxes and axles in the car's own frame.
  {
    // These stand in for an axle without wheels; with no wheels at all the wheelbase comes to 2.6.
    double zf = 1.3, zr = -1.3;
    std::vector<engine::WheelCollider*> wheels;
    carNodeRaw->GetComponentsInChildren(wheels, true);
    double fsum = 0, rsum = 0;
    int fn = 0, rn = 0;
    for (auto* w : wheels) {
      const engine::Vec3 p = carNodeRaw->InverseTransformPoint(w->node()->position());
      // A wheel whose node name lacks "Front" counts to the rear axle. Each axle's z is then the
      // mean over its wheels.
      if (w->node()->name().find("Front") != std::string::npos) fsum += p.z, ++fn;
      else rsum += p.z, ++rn;
    }
    if (fn) zf = fsum / fn;
    if (rn) zr = rsum / rn;
    car.wheelBase = std::max(1.0, zf - zr);
    car.maxSteerDeg = controller->maxSteeringAngle;
    // The limits start inverted, so a car without a solid box fails the test after the loop and
    // keeps the default extents.
    double x0 = 1e9, x1 = -1e9, z0 = 1e9, z1 = -1e9;
    std::vector<engine::BoxCollider*> boxes;
    carNodeRaw->GetComponentsInChildren(boxes, true);
    for (auto* b : boxes) {
      if (b->isTrigger) continue;
      for (int sx = -1; sx <= 1; sx += 2)
        for (int sz = -1; sz <= 1; sz += 2) {
          // Corners go from the box's node to the world and back into the car's frame, which takes
          // in the turn and scale of child nodes.
          const engine::Vec3 corner = b->center + engine::Vec3(sx * b->size.x / 2, 0, sz * b->size.z / 2);
          const engine::Vec3 p = carNodeRaw->InverseTransformPoint(b->node()->TransformPoint(corner));
          x0 = std::min<double>(x0, p.x), x1 = std::max<double>(x1, p.x);
          z0 = std::min<double>(z0, p.z), z1 = std::max<double>(z1, p.z);
        }
    }
    if (x1 > x0 && z1 > z0) {
      // The wider side counts for both, since CarRect is symmetric about the centre line: x from
      // -0.8 to 0.9 gives 0.9.
      car.halfWidth = std::max(-x0, x1);
      // Extents are shifted to the rear axle. With the body from z -2.0 to 2.1 and the axle at
      // -1.3, front is 3.4 and rear 0.7.
      car.front = z1 - zr;
      car.rear = zr - z0;
    }
    const auto& probes = Consts::MetaInfo::playerCarAreaList[static_cast<size_t>(controller->carIndex())];
    double pz0 = 1e9, pz1 = -1e9, px = 0;
    for (const auto& p : probes) {
      pz0 = std::min<double>(pz0, p.z), pz1 = std::max<double>(pz1, p.z);
      px = std::max<double>(px, std::abs(p.x));
    }
    // Probes from z -2 to 2 with the axle at -1.3 have their middle 1.3 ahead of the axle and a
    // half length of 2.
    car.probeOffset = (pz0 + pz1) / 2 - zr;
    car.probeHalfLength = (pz1 - pz0) / 2;
    car.probeHalfWidth = px;
    rearAxleZ = zr;
  }
  // Needs carNode and rearAxleZ, so it can only follow the car block.
  start = CarPose();

  // Ground plates.
  minX = minY = 1e18;
  maxX = maxY = -1e18;
  if (engine::Node* plane = root->Find("Plane"))
    for (auto& ch : plane->children()) {
      if (ch->name() != "Ground") continue;
      const engine::Vec3 p = ch->position();
      // Only the plate's position is read; the half size is fixed at 15. A plate at x 30 covers 15
      // to 45.
      ground.push_back(Rect{Flat(p), {1, 0}, 15, 15});
      minX = std::min<double>(minX, p.x - 15), maxX = std::max<double>(maxX, p.x + 15);
      minY = std::min<double>(minY, p.z - 15), maxY = std::max<double>(maxY, p.z + 15);
    }
  if (ground.empty()) {
    why = "no ground";
    return false;
  }

  // Movers first, so their colliders stay out of the static set.
  for (auto* m : engine::Scene::FindObjectsOfType<game::StretchObstacle>(true)) {
    Mover mv;
    mv.node = m->node();
    mv.name = m->node()->name();
    mv.speed = m->_moveVelo;
    mv.distance = std::max(0.0f, m->_distance);
    mv.wait = std::max(0.0f, m->_waitTime);
    const engine::Vec3 f = m->node()->forward();
    const double fl = std::hypot(f.x, f.z);
    // A mover pointing straight up or down has no ground heading and keeps the default (1, 0).
    if (fl > 1e-6) mv.heading = {f.x / fl, f.z / fl};
    std::vector<engine::BoxCollider*> boxes;
    m->node()->GetComponentsInChildren(boxes, true);
    for (auto* b : boxes) {
      if (b->isTrigger) continue;
      Rect r;
      if (!BoxRect(b, r)) continue;
      // Lengths along the mover's heading and across it.
      const engine::Vec3 f = m->node()->forward();
      const P2 fw{f.x, f.z};
      // Projects the box onto the heading. A box with hu 1 and hv 2 turned by 90 degrees to the
      // heading's normal layout swaps them; at 45 degrees both lengths become about 2.12.
      const double along = r.hu * std::abs(Dot(r.u, fw)) + r.hv * std::abs(Dot(r.v(), fw));
      const double across = r.hu * std::abs(Dot(r.v(), fw)) + r.hv * std::abs(Dot(r.u, fw));
      mv.halfLength = std::max(mv.halfLength, along);
      mv.halfWidth = std::max(mv.halfWidth, across);
    }
    if (mv.halfLength <= 0) continue;
    movers.push_back(mv);
    // Taken through MoverBody, as in Along, so both measure the same first box and the distance
    // starts from where the body stands now.
    const std::vector<Rect> now = MoverBody(movers.back());
    if (!now.empty()) movers.back().body0 = now[0].c;
  }

  std::vector<engine::Collider*> colliders;
  root->GetComponentsInChildren(colliders, true);
  engine::Node* missionRoot = root->Find("MissionObject");
  for (auto* c : colliders) {
    engine::Node* n = c->node();
    // Of a mission only a crossing's posts are solid (the car once backed into one unseen).
    const bool missionPart = missionRoot && Under(n, missionRoot) && n->name().rfind("Post_", 0) != 0;
    if (c->isTrigger || Under(n, carNodeRaw) || missionPart) continue;
    if (dynamic_cast<engine::WheelCollider*>(c)) continue;
    if (!n->activeInHierarchy()) continue;
    if (n->name() == "Ground" || n->name().find("Object_Bump") != std::string::npos) continue;  // driven over
    if (HasAncestorWith<game::StretchObstacle>(n)) continue;
    // A gate's arm lifts for the car; its posts stay.
    if (n->layer() == engine::Layers::HitObject && HasAncestorWith<game::GateObject>(n)) continue;
    if (n->layer() == engine::Layers::HitEndObject) continue;
    Rect r;
    if (auto* box = dynamic_cast<engine::BoxCollider*>(c)) {
      if (!BoxRect(box, r)) continue;
    } else {
      // Spheres, meshes and the like have no box sides to read, so their bounds stand in.
      r = BoundsRect(c);
    }
    // Flat things (kerbs lower than the car's floor) do not block.
    if (c->bounds().max().y < 0.05f) continue;
    obstacles.push_back(Obstacle{r, n->name()});
  }
  ReadMissions();
  return true;
}

void StageModel::ReadMissions() {
  missions.clear();
  engine::Node* root = engine::Scene::FindIncludingInactive("MissionObject");
  if (!root) return;
  for (auto& ch : root->children()) {
    // A node marked for destruction is still among the children; skipping it keeps a mission on
    // its way out from being listed as open.
    if (ch->destroyPending()) continue;
    Mission m;
    m.node = ch.get();
    m.name = ch->name();
    m.yaw = YawOf(ch.get());
    // A child holding both a ParkingArea and a CrossObject is taken as a bay, because this test
    // comes first.
    if (auto* bay = ch->GetComponentInChildren<game::ParkingArea>(true)) {
      m.kind = Mission::kBay;
      m.directed = bay->_isDirection;
      m.turntable = bay->_isRotate;
      std::vector<engine::BoxCollider*> boxes;
      bay->node()->GetComponentsInChildren(boxes, true);
      bool found = false;
      // Only a trigger on the bay's own node gives the area; boxes on its child nodes are passed
      // over.
      for (auto* b : boxes)
        if (b->isTrigger && b->node() == bay->node() && BoxRect(b, m.area)) found = true;
      if (!found) m.area = Rect{Flat(ch->position()), {std::cos(m.yaw), std::sin(m.yaw)}, 1.5, 2.75};
    } else if (auto* cross = ch->GetComponentInChildren<game::CrossObject>(true)) {
      m.kind = Mission::kCrossing;
      auto* b = cross->node()->GetComponent<engine::BoxCollider>();
      // Without a usable box the crossing is taken as 6 by 1 along the world x axis, around its
      // node.
      if (!b || !BoxRect(b, m.area)) m.area = Rect{Flat(cross->node()->position()), {1, 0}, 3, 0.5};
    } else {
      continue;
    }
    missions.push_back(m);
  }
}

Pose StageModel::CarPose() const {
  const engine::Node* n = carNode.get();
  if (!n) return Pose{};
  // With the node at (10, 0, 5) facing +z and rearAxleZ -1.3, the pose is x 10, y 3.7, yaw pi/2.
  const engine::Vec3 axle = n->TransformPoint(engine::Vec3(0, 0, static_cast<float>(rearAxleZ)));
  return Pose{axle.x, axle.z, YawOf(n)};
}

Rect StageModel::CarRect(const Pose& p, double margin) const {
  const double mid = (car.front - car.rear) / 2;
  const P2 dir{std::cos(p.yaw), std::sin(p.yaw)};
  // u along the heading: the half length is along u.
  return Rect{P2{p.x, p.y} + dir * mid, dir, (car.front + car.rear) / 2 + margin, car.halfWidth + margin};
}

// Tests points along the four sides, not the interior. Neighbouring points may lie on different
// plates, so the rectangle may straddle a seam.
bool StageModel::OnGround(const Rect& r) const {
  auto inside = [&](P2 q) {
    // The small tolerance keeps a point on a seam from falling between two plates through
    // rounding.
    for (const Rect& g : ground)
      if (std::abs(q.x - g.c.x) <= g.hu + 1e-6 && std::abs(q.y - g.c.y) <= g.hv + 1e-6) return true;
    return false;
  };
  const auto c = r.Corners();
  for (int i = 0; i < 4; ++i) {
    const P2 a = c[i], b = c[(i + 1) % 4];
    // A side of 4.1 is cut into 4 steps of 1.025. The far corner is left out, as the next side
    // begins with it.
    const int steps = std::max(1, static_cast<int>(Len(b - a) / 1.0));
    for (int k = 0; k < steps; ++k)
      if (!inside(a + (b - a) * (static_cast<double>(k) / steps))) return false;
  }
  return true;
}

// The order of the boxes matters: the first one is the reference point for body0 and Along.
std::vector<Rect> MoverBody(const Mover& m) {
  std::vector<Rect> out;
  const engine::Node* n = m.node.get();
  if (!n || !n->activeInHierarchy()) return out;
  std::vector<engine::BoxCollider*> boxes;
  n->GetComponentsInChildren(boxes);
  for (auto* b : boxes) {
    Rect r;
    if (!b->isTrigger && BoxRect(b, r)) out.push_back(r);
  }
  return out;
}

// Movement across the heading does not count: from body0 (10, 0) to (13, 4) with heading (1, 0)
// gives 3. A mover without a visible body gives -1.
double Mover::Along() const {
  const std::vector<Rect> now = MoverBody(*this);
  if (now.empty()) return -1;
  return Dot(now[0].c - body0, heading);
}

// The ends may come in either order, as for a body on its way back. From 2 to 6 with halfLength
// 1.5 and margin 0.5, the centre is 4 along the beat and the half length 4.
Rect Mover::Cover(double a, double b, double margin) const {
  if (a > b) std::swap(a, b);
  return Rect{body0 + heading * ((a + b) / 2), heading, (b - a) / 2 + halfLength + margin, halfWidth + margin};
}

// Returns the real boxes, one by one, where Cover uses a single rectangle of the largest half
// extents. Hidden movers add nothing.
std::vector<Rect> StageModel::MoverRects(double margin) const {
  std::vector<Rect> out;
  for (const Mover& m : movers) {
    const engine::Node* n = m.node.get();
    if (!n || !n->activeInHierarchy()) continue;
    std::vector<engine::BoxCollider*> boxes;
    n->GetComponentsInChildren(boxes);
    for (auto* b : boxes) {
      Rect r;
      if (!b->isTrigger && BoxRect(b, r)) out.push_back(r.Inflated(margin));
    }
  }
  return out;
}

}  // namespace autopilot
