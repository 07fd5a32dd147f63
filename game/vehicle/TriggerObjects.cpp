/*
 * Runs the contact and start-up behaviour of small stage objects. The first touch by the player's
 * body frees a movable prop from its animations, lets it fall and moves it to a layer that the
 * start-up hook at the end takes out of collision with the player; a timed routine then destroys
 * it. Billboards pick their picture once, in Awake, from one shared random generator.
 */
#include "game/vehicle/TriggerObjects.h"

#include <cmath>

#include "engine/Layers.h"
#include "engine/Log.h"
#include "engine/Routine.h"
#include "engine/Startup.h"
#include "engine/anim/Animator.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "game/vehicle/MovingObstacles.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(HitObject);
CURBSIDE_REGISTER_COMPONENT(ArrowObject);
CURBSIDE_REGISTER_COMPONENT(BillboardObject);
CURBSIDE_REGISTER_COMPONENT(OutAreaObject);
CURBSIDE_REGISTER_COMPONENT(PlatData);

namespace {
engine::Routine DestroyLater(engine::Node* n, float seconds) {
  co_await engine::WaitSeconds{seconds};
  engine::Node::Destroy(n);
}
}  // namespace

void HitObject::OnCollisionEnter(const engine::Collision& collision) {
  // The flag is set only once a rigidbody is found, so a movable prop is pushed once and gets one
  // destroy routine, however many contacts follow.
  if (_knocked || !IsPlayerBody(collision.collider)) return;
  if (engine::Node* parent = node()->parent())
    if (auto* a = parent->GetComponent<engine::Animator>()) a->SetEnabled(false);
  if (auto* a = node()->GetComponent<engine::Animation>()) a->SetEnabled(false);
  auto* rb = node()->GetComponent<engine::Rigidbody>();
  if (!rb) return;  // a fixed prop only stops its animations
  _knocked = true;
  rb->useGravity = true;
  // Without contact points there is no direction to push in, so the prop just falls.
  if (!collision.contacts.empty()) rb->AddForce(collision.contacts[0].normal * kPush);
  node()->SetLayer(engine::Layers::HitEndObject);
  engine::Routines::Start(node(), DestroyLater(node(), kLifetime));
}

void ArrowObject::OnTriggerEnter(engine::Collider*) { engine::Node::Destroy(node()); }

std::mt19937& BillboardObject::Random() {
  static std::mt19937 rng(std::random_device{}());
  return rng;
}

void BillboardObject::Awake() {
  auto pick = [](float max) {
    if (!std::isfinite(max) || max < 1) return 0;
    std::uniform_real_distribution<float> u(0.0f, max);
    // Rounding can make the distribution return max itself, so the cell is capped: with max 3, a
    // draw of 3.0 floors to 3 and becomes 2.
    return std::min(static_cast<int>(std::floor(u(Random()))), static_cast<int>(std::ceil(max)) - 1);
  };
  const int a = pick(maxIndexX), b = pick(maxIndexY);
  auto* r = node()->GetComponent<engine::MeshRenderer>();
  const auto& shared = r ? r->GetMaterial(0) : nullptr;
  if (!shared) {
    Debug::Log("BillboardObject " + node()->name() + ": no material to show a picture on");
    return;
  }
  // Its own copy: every billboard shows its own picture.
  auto own = shared->Clone();
  // Cells are half a sheet wide and a third high: a = 1, b = 2 gives the offset (0.5, 0.667).
  own->offset = engine::Vec2(static_cast<float>(a) * 0.5f, static_cast<float>(b) * 0.33333334f);
  ++own->version;
  r->SetMaterial(own, 0);
}

}  // namespace game

// Knocked-over props fly clear of the car instead of counting as a second hit.
CURBSIDE_STARTUP(VehicleLayers, 25) {
  engine::Layers::SetCollision(engine::Layers::HitEndObject, engine::Layers::Player, false);
}
