// The raycast wheels of a body, once per step before Bullet integrates it.
//
// Suspension: a spring-damper along the wheel's down axis, plus the wheel's share of the body's
// weight so that the rest point is targetPosition whatever the spring rate. It acts as a force.
//
// Tyre: three rows per wheel solved together for all wheels of the body (sequential impulses on
// a local copy of the body's velocity, so four braking wheels do not each stop the whole car):
// the brake holds the wheel's spin, the forward row makes the contact roll with the rim, the side
// row stops sideways sliding. Below the friction curve's extremum the tyre is a stiff spring in
// slip (force = extremumValue / extremumSlip x slip x load), capped at the extremum; a tyre that
// ended the last step past the extremum slides, capped by the curve at that slip, until its slip
// falls back. Braking harder than the tyre can take locks the wheel; a car at rest stays still
// without jitter, since no row ever pushes a slip past zero.
#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/physics/PhysicsConvert.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine::physics {
namespace {

// Slip is measured against at least this speed (m/s): slip ratios and angles have no meaning at
// a standstill.
constexpr float kSlipFloor = 0.1f;
constexpr int kIterations = 10;

struct TyreRow {
  WheelCollider* wheel = nullptr;
  bool grounded = false;
  btVector3 mount, up, point, normal, fwd, side, r;
  btVector3 groundVelocity{0, 0, 0};
  btRigidBody* ground = nullptr;  // a dynamic body under the wheel takes the reactions
  float load = 0;
  float radius = 0, invInertia = 0;
  float spin = 0;
  float limitForward = 0, limitSide = 0, limitBrake = 0;
  float kForward = 0, kSide = 0;
  float softForward = 0, softSide = 0;  // slip velocity per unit impulse of the tyre's give
  float speed = 0;                      // slip reference speed
  float accForward = 0, accSide = 0, accBrake = 0;
  float slipForward = 0, slipSide = 0;
  float extension = 0;
  float sprung = 0;
  float brake = 0;
  Collider* hitCollider = nullptr;
};

struct BodyView {
  float invMass;
  btVector3 linearFactor, angularFactor;
  btMatrix3x3 invInertia;
  btVector3 v, w;

  void Apply(const btVector3& impulse, const btVector3& r) {
    const btVector3 li = impulse * linearFactor;
    v += li * invMass;
    w += (invInertia * r.cross(li)) * angularFactor;
  }
  btVector3 At(const btVector3& r) const { return v + w.cross(r); }
  // Velocity change along `d` at `r` per unit impulse along `d`.
  float K(const btVector3& d, const btVector3& r) const {
    const btVector3 ld = d * linearFactor;
    const btVector3 dv = ld * invMass;
    const btVector3 dw = (invInertia * r.cross(ld)) * angularFactor;
    return d.dot(dv + dw.cross(r));
  }
};

// Each wheel's share of `mass` so that the shares balance about the centre of mass: the
// least-squares solution of sum m = M, sum m x = 0, sum m z = 0 (x, z from the centre of mass).
void SprungMasses(const std::vector<Vec2>& xz, float mass, std::vector<float>& out) {
  const size_t n = xz.size();
  out.assign(n, n ? mass / static_cast<float>(n) : 0.0f);
  if (n < 2) return;
  double a[3][4] = {};
  for (const Vec2& p : xz) {
    const double row[3] = {1.0, p.x, p.y};
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k) a[i][k] += row[i] * row[k];
  }
  a[0][3] = mass;
  // Gaussian elimination with partial pivoting; a rank-deficient layout (wheels on a line)
  // drops the free direction.
  int used[3] = {-1, -1, -1};
  double scale = std::max(1.0, a[1][1] + a[2][2]);
  bool solved[3] = {};
  for (int col = 0, r = 0; col < 3 && r < 3; ++col) {
    int best = -1;
    double bestAbs = 1e-9 * scale;
    for (int i = r; i < 3; ++i)
      if (std::fabs(a[i][col]) > bestAbs) {
        best = i;
        bestAbs = std::fabs(a[i][col]);
      }
    if (best < 0) continue;
    std::swap(a[r], a[best]);
    for (int i = 0; i < 3; ++i) {
      if (i == r) continue;
      const double f = a[i][col] / a[r][col];
      for (int k = 0; k < 4; ++k) a[i][k] -= f * a[r][k];
    }
    used[r] = col;
    solved[col] = true;
    ++r;
  }
  double lambda[3] = {0, 0, 0};
  for (int r = 0; r < 3; ++r)
    if (used[r] >= 0) lambda[used[r]] = a[r][3] / a[r][used[r]];
  if (!solved[0]) return;
  double total = 0;
  for (size_t i = 0; i < n; ++i) {
    const double m = lambda[0] + lambda[1] * xz[i].x + lambda[2] * xz[i].y;
    out[i] = static_cast<float>(std::max(0.0, m));
    total += out[i];
  }
  if (total <= 0) {
    out.assign(n, mass / static_cast<float>(n));
    return;
  }
  for (float& m : out) m = static_cast<float>(m * mass / total);
}

float Clamp(float v, float lo, float hi) { return std::min(hi, std::max(lo, v)); }

// The brake and the forward tyre row of one wheel, solved together: while the brake can hold the
// wheel, the tyre works on the body alone (solving the two one after the other would pass the
// body only a few percent of the needed impulse per pass, through the light wheel).
void SolveSpin(TyreRow& row, BodyView& view) {
  if (row.limitForward <= 0 && row.limitBrake <= 0) return;
  const float inertia = 1.0f / row.invInertia;
  const float r = row.radius;
  const float vf = (view.At(row.r) - row.groundVelocity).dot(row.fwd);
  const float kBody = row.kForward - r * r * row.invInertia;
  float tyre = 0, brake = 0;  // changes of the accumulated impulses
  bool solved = false;
  if (row.limitBrake > 0) {
    // The wheel held still: the contact slides with the body.
    const float t = row.limitForward > 0 ? -(vf + row.softForward * row.accForward) / (kBody + row.softForward) : 0.0f;
    const float tyreTotal = Clamp(row.accForward + t, -row.limitForward, row.limitForward);
    tyre = tyreTotal - row.accForward;
    const float b = tyre * r - row.spin * inertia;
    if (std::fabs(row.accBrake + b) <= row.limitBrake) {
      brake = b;
      solved = true;
    } else {
      brake = Clamp(row.accBrake + b, -row.limitBrake, row.limitBrake) - row.accBrake;
    }
  }
  if (!solved && row.limitForward > 0) {
    // The brake slips (or there is none): the wheel turns, the tyre works on wheel and body.
    const float u = vf - (row.spin + brake * row.invInertia) * r;
    const float t = -(u + row.softForward * row.accForward) / (row.kForward + row.softForward);
    tyre = Clamp(row.accForward + t, -row.limitForward, row.limitForward) - row.accForward;
  }
  row.accForward += tyre;
  row.accBrake += brake;
  view.Apply(row.fwd * tyre, row.r);
  row.spin += (brake - tyre * r) * row.invInertia;
}

}  // namespace

void World::SimulateWheels(BodyState& b, float dt) {
  if (b.wheels.empty()) return;
  btRigidBody* body = b.body.get();
  const bool dynamic = b.kind == Kind::Dynamic;
  const btTransform& t = body->getWorldTransform();
  const btVector3 com = t.getOrigin();
  const btVector3 g = b.useGravity ? ToBt(gravity) : btVector3(0, 0, 0);
  if (dynamic && body->getActivationState() != DISABLE_DEACTIVATION) body->forceActivationState(DISABLE_DEACTIVATION);

  // Scratch kept across calls: the solve runs every step for every car.
  static thread_local std::vector<TyreRow> rows;
  static thread_local std::vector<Vec2> layout;
  static thread_local std::vector<float> sprung;
  rows.assign(b.wheels.size(), TyreRow{});
  layout.assign(b.wheels.size(), Vec2(0));
  for (size_t i = 0; i < b.wheels.size(); ++i) {
    TyreRow& row = rows[i];
    auto& w = *static_cast<WheelCollider*>(b.wheels[i]->collider);
    row.wheel = &w;
    Node* n = w.node();
    row.mount = ToBt(Vec3(n->localToWorld() * Vec4(w.center, 1)));
    row.up = ToBt(n->rotation() * Vec3(0, 1, 0));
    const btVector3 rel = (row.mount - com) * t.getBasis();  // body axes
    layout[i] = Vec2(rel.x(), rel.z());
  }
  SprungMasses(layout, b.mass, sprung);

  BodyView view{body->getInvMass(), body->getLinearFactor(), body->getAngularFactor(), body->getInvInertiaTensorWorld(),
                body->getLinearVelocity(), body->getAngularVelocity()};
  btVector3 force = body->getTotalForce();
  btVector3 torque = body->getTotalTorque();
  if (dynamic && b.useGravity) force += g * b.mass;

  for (size_t i = 0; i < rows.size(); ++i) {
    TyreRow& row = rows[i];
    WheelCollider& w = *row.wheel;
    float motor = w.motorTorque, brake = w.brakeTorque, steer = w.steerAngle;
    if (!Finite(motor) || !Finite(brake) || !Finite(steer)) {
      if (!w.badInputLogged_)
        Debug::Log("WheelCollider " + w.node()->Path() + ": motorTorque, brakeTorque or steerAngle is not a finite "
                   "number; using 0");
      w.badInputLogged_ = true;
      if (!Finite(motor)) motor = 0;
      if (!Finite(brake)) brake = 0;
      if (!Finite(steer)) steer = 0;
    } else {
      w.badInputLogged_ = false;
    }
    row.brake = std::max(0.0f, brake);
    row.radius = w.radius;
    row.sprung = sprung[i];
    row.invInertia = 1.0f / (0.5f * w.mass * w.radius * w.radius);
    // Spin from the motor and the wheel's own damping; the brake is a row of the solve.
    row.spin = (w.spin_ + motor * dt * row.invInertia) / (1.0f + w.wheelDampingRate * dt * row.invInertia);

    const float sd = w.suspensionDistance;
    RaycastHit hit;
    const btVector3 origin = row.mount + row.up * w.radius;
    row.grounded = Raycast(ToVec3(origin), ToVec3(-row.up), sd + 2 * w.radius, Physics::kAllLayers, false, hit, &b,
                           w.node()->layer());
    row.extension = sd;
    if (!row.grounded) continue;
    row.hitCollider = hit.collider;
    row.point = ToBt(hit.point);
    row.normal = ToBt(hit.normal);
    row.r = row.point - com;
    if (ColliderState* hs = hit.collider->state_; hs && hs->body && hs->body->inWorld) {
      btRigidBody* gb = hs->body->body.get();
      row.groundVelocity = gb->getVelocityInLocalPoint(row.point - gb->getCenterOfMassPosition());
      if (hs->body->kind == Kind::Dynamic) row.ground = gb;
    }
    const float extension = hit.distance - 2 * w.radius;
    row.extension = Clamp(extension, 0, sd);
    const float compression = sd - extension;
    const btVector3 mountVelocity = view.At(row.mount - com) - row.groundVelocity;
    const float rate = -mountVelocity.dot(row.up);
    const JointSpring& s = w.suspensionSpring;
    const float carried = row.sprung * std::max(btScalar(0), -g.dot(row.normal));
    row.load = std::max(0.0f, carried + s.spring * (compression - s.targetPosition * sd) + s.damper * rate);
    if (!dynamic) continue;
    force += row.normal * row.load;
    torque += row.r.cross(row.normal * row.load);
  }

  if (dynamic) {
    // The velocity this step will reach from the forces alone; the tyres work against it.
    view.v += force * view.linearFactor * view.invMass * dt;
    view.w += (view.invInertia * torque) * view.angularFactor * dt;
  }

  for (TyreRow& row : rows) {
    if (!row.grounded || !dynamic) continue;
    WheelCollider& w = *row.wheel;
    const Quat steerQ = glm::angleAxis(glm::radians(Finite(w.steerAngle) ? w.steerAngle : 0.0f), Vec3(0, 1, 0));
    const btVector3 heading = ToBt(w.node()->rotation() * steerQ * Vec3(0, 0, 1));
    row.fwd = heading - row.normal * heading.dot(row.normal);
    if (row.fwd.length2() < 1e-8f) {
      row.grounded = false;  // the wheel points into the ground: no rolling direction
      continue;
    }
    row.fwd.normalize();
    row.side = row.normal.cross(row.fwd).normalized();
    const btVector3 vp = view.At(row.r) - row.groundVelocity;
    row.speed = std::max(std::fabs(vp.dot(row.fwd)), kSlipFloor);
    // The regime comes from the slip the tyre ended the last step with.
    auto limit = [](const WheelFrictionCurve& c, float lastSlip) {
      const float peak = c.extremumValue * c.stiffness;
      return std::fabs(lastSlip) > c.extremumSlip ? std::min(peak, c.Evaluate(lastSlip)) : peak;
    };
    const float lastForward = w.grounded_ ? w.hit_.forwardSlip : 0.0f;
    const float lastSide = w.grounded_ ? w.hit_.sidewaysSlip : 0.0f;
    row.limitForward = limit(w.forwardFriction, lastForward) * row.load * dt;
    row.limitSide = limit(w.sidewaysFriction, lastSide) * row.load * dt;
    auto soft = [&row, dt](const WheelFrictionCurve& c) {
      const float stiffness = c.extremumValue * c.stiffness / c.extremumSlip * row.load * dt;
      return stiffness > 0 ? row.speed / stiffness : 0.0f;
    };
    row.softForward = soft(w.forwardFriction);
    row.softSide = soft(w.sidewaysFriction);
    row.limitBrake = row.brake * dt;
    row.kForward = view.K(row.fwd, row.r) + row.radius * row.radius * row.invInertia;
    row.kSide = view.K(row.side, row.r);
  }

  if (dynamic) {
    for (int it = 0; it < kIterations; ++it) {
      for (TyreRow& row : rows) {
        if (!row.grounded) continue;
        SolveSpin(row, view);
        if (row.limitSide > 0) {
          const float u = (view.At(row.r) - row.groundVelocity).dot(row.side);
          const float want = Clamp(row.accSide - (u + row.softSide * row.accSide) / (row.kSide + row.softSide),
                                   -row.limitSide, row.limitSide);
          view.Apply(row.side * (want - row.accSide), row.r);
          row.accSide = want;
        }
      }
    }
  }

  for (TyreRow& row : rows) {
    if (!row.grounded || !dynamic) continue;
    // The slip the tyre leaves the step with (reported, and the next step's regime).
    const btVector3 vp = view.At(row.r) - row.groundVelocity;
    row.slipForward = (vp.dot(row.fwd) - row.spin * row.radius) / row.speed;
    row.slipSide = std::atan2(vp.dot(row.side), row.speed);
  }

  for (TyreRow& row : rows) {
    WheelCollider& w = *row.wheel;
    if (!row.grounded || !dynamic) {
      // Free spin: the brake slows it towards zero.
      const float brakeSpin = row.brake * dt * row.invInertia;
      row.spin = std::fabs(row.spin) <= brakeSpin ? 0.0f : row.spin - std::copysign(brakeSpin, row.spin);
    }
    if (row.grounded && dynamic) {
      const btVector3 impulse = row.fwd * row.accForward + row.side * row.accSide;
      body->applyImpulse(impulse, row.r);
      body->applyForce(row.normal * row.load, row.r);
      if (row.ground) {
        const btVector3 gr = row.point - row.ground->getCenterOfMassPosition();
        row.ground->applyImpulse(-impulse, gr);
        row.ground->applyForce(-row.normal * row.load, gr);
        row.ground->activate(true);
      }
    }
    w.simulated_ = true;
    w.grounded_ = row.grounded;
    w.extension_ = row.extension;
    w.spin_ = row.spin;
    w.spinAngle_ = Repeat360(w.spinAngle_ + glm::degrees(row.spin * dt));
    w.sprungMass_ = row.sprung;
    w.hit_ = WheelHit{};
    w.hitCollider_ = Ref<Collider>();
    if (row.grounded) {
      w.hit_.point = ToVec3(row.point);
      w.hit_.normal = ToVec3(row.normal);
      w.hit_.forwardDir = ToVec3(row.fwd);
      w.hit_.sidewaysDir = ToVec3(row.side);
      w.hit_.force = row.load;
      w.hit_.forwardSlip = row.slipForward;
      w.hit_.sidewaysSlip = row.slipSide;
      w.hitCollider_ = Ref<Collider>(row.hitCollider);
    }
  }
}

// ---- forces gathered by Rigidbody

void World::ClearPending(Rigidbody& rb) {
  rb.force_ = rb.torque_ = rb.impulse_ = rb.angularImpulse_ = Vec3(0);
  rb.acceleration_ = rb.angularAcceleration_ = rb.velocityChange_ = rb.angularVelocityChange_ = Vec3(0);
}

void World::ApplyPending(BodyState& b) {
  Rigidbody& rb = *b.rb;
  btRigidBody& body = *b.body;
  if (b.kind != Kind::Dynamic) return ClearPending(rb);
  const Vec3 zero(0);
  bool any = false;
  const Vec3 force = rb.force_ + rb.acceleration_ * b.mass;
  if (force != zero) {
    body.applyCentralForce(ToBt(force));
    any = true;
  }
  Vec3 torque = rb.torque_;
  if (rb.angularAcceleration_ != zero) {
    // Inertia in world axes: R diag(I) R^T.
    const Quat q = ToQuat(body.getWorldTransform().getRotation());
    torque += q * (b.inertia * (glm::inverse(q) * rb.angularAcceleration_));
  }
  if (torque != zero) {
    body.applyTorque(ToBt(torque));
    any = true;
  }
  if (rb.impulse_ != zero) {
    body.applyCentralImpulse(ToBt(rb.impulse_));
    any = true;
  }
  if (rb.angularImpulse_ != zero) {
    body.applyTorqueImpulse(ToBt(rb.angularImpulse_));
    any = true;
  }
  if (rb.velocityChange_ != zero) {
    body.setLinearVelocity(body.getLinearVelocity() + ToBt(rb.velocityChange_) * body.getLinearFactor());
    any = true;
  }
  if (rb.angularVelocityChange_ != zero) {
    body.setAngularVelocity(body.getAngularVelocity() + ToBt(rb.angularVelocityChange_) * body.getAngularFactor());
    any = true;
  }
  if (any) body.activate(true);
  ClearPending(rb);
}

void World::ApplyInitialVelocities(BodyState& b) {
  Rigidbody& rb = *b.rb;
  btRigidBody& body = *b.body;
  if (b.kind == Kind::Dynamic) {
    if (rb.hasInitialVelocity_) body.setLinearVelocity(ToBt(rb.initialVelocity_) * body.getLinearFactor());
    if (rb.hasInitialAngularVelocity_)
      body.setAngularVelocity(ToBt(rb.initialAngularVelocity_) * body.getAngularFactor());
  }
  rb.hasInitialVelocity_ = rb.hasInitialAngularVelocity_ = false;
}

}  // namespace engine::physics
