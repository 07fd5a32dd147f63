#include "game/play/GhostObject.h"

#include <algorithm>

#include "engine/Layers.h"
#include "engine/Log.h"
#include "engine/Template.h"
#include "engine/physics/Collider.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "game/data/MetaInfo.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(GhostObject);

namespace {
constexpr const char* kShadow = "Shadow";
// A track without a car shows one of the first cars of the list.
constexpr std::int32_t kRandomCars = 4;

bool IsWheel(const engine::Node* n) { return n->name().rfind("Wheel", 0) == 0; }

void DressInGhost(engine::Node* n, const std::shared_ptr<engine::Material>& material, int layer) {
  n->SetLayer(layer);
  auto* r = n->GetComponent<engine::MeshRenderer>();
  if (!r) return;
  // Every submesh: a body drawn half in the ghost material would look like a car behind glass.
  const size_t slots = std::max<size_t>(1, r->materials.size());
  for (size_t s = 0; s < slots; ++s) r->SetMaterial(material, s);
  // A see-through car casting a solid shadow would give it away as a real one.
  r->castShadows = false;
}
}  // namespace

std::mt19937& GhostObject::Random() {
  static std::mt19937 rng(std::random_device{}());
  return rng;
}

bool GhostObject::SetCar(std::int32_t carIndex) {
  StopMotions();
  const auto& cars = Consts::MetaInfo::playerCarList;
  _carIndex = carIndex;
  if (_carIndex == -1) {
    std::uniform_int_distribution<std::int32_t> pick(0, std::min<std::int32_t>(kRandomCars, cars.size()) - 1);
    _carIndex = pick(Random());
  } else if (_carIndex < 0 || _carIndex >= static_cast<std::int32_t>(cars.size())) {
    Debug::Log("GhostObject SetCar() : car " + std::to_string(carIndex) + " is not in the car list; the first car is shown");
    _carIndex = 0;
  }
  if (engine::Node* old = _carObject.get()) engine::Node::DestroyImmediate(old);
  const std::string path = "Prefabs/InGame/Object/" + cars[static_cast<size_t>(_carIndex)];
  engine::Node* car = engine::Instantiate(path, node());
  if (!car) {
    Debug::Log("GhostObject SetCar() : no car template " + path + "; the ghost has no car");
    return false;
  }
  _carObject = car;

  auto material = engine::Material::Load(kGhostMaterial);
  if (!material) Debug::Log(std::string("GhostObject SetCar() : no ") + kGhostMaterial + "; the ghost keeps the car's own look");
  const int layer = engine::Layers::NameToLayer(kGhostLayer);
  // The lamps and shield rings belong to a driven car; a replay only shows the body rolling.
  std::vector<engine::Node*> extras;
  for (const auto& child : car->children())
    if (child->name() != kShadow && !IsWheel(child.get())) extras.push_back(child.get());
  for (engine::Node* n : extras) engine::Node::DestroyImmediate(n);

  std::vector<engine::Collider*> colliders;
  car->GetComponentsInChildren(colliders, true);
  for (engine::Collider* c : colliders) c->node()->RemoveComponent(c);

  if (material) {
    DressInGhost(car, material, layer);
    for (const auto& child : car->children())
      if (child->name() != kShadow) DressInGhost(child.get(), material, layer);
  }
  return true;
}

void GhostObject::StopMotions() {
  // A motion of the last tick still running jumps to its end, so each frame starts where the
  // previous one was meant to end.
  _seqPos.Kill(true);
  _seqRot.Kill(true);
  _seqTire.Kill(true);
}

std::int32_t GhostObject::SetAnimation(std::int32_t frame, float animationTime) {
  const auto& track = _recordCar;
  if (track.gameClearFrame != -1 && frame >= track.gameClearFrame) return kFinished;
  if (track.gameOverFrame != -1 && frame >= track.gameOverFrame) return kFailed;
  const auto frames = static_cast<std::int32_t>(std::min(track.listPosition.size(), track.listEulerAngles.size()));
  if (frames == 0) return kHeld;
  std::int32_t answer = kMoved;
  if (frame >= frames) {
    frame = frames - 1;
    answer = kHeld;
  }
  frame = std::max(frame, 0);
  StopMotions();

  engine::Node* self = node();
  const engine::Vec3 target = track.listPosition[static_cast<size_t>(frame)];
  const float ahead = glm::dot(target - self->position(), self->forward());
  _moveDistance += ahead;
  const float duration = std::max(animationTime, 0.0f);

  _seqPos = engine::Tween::Move(self, target, duration).SetEase(engine::Ease::Linear);
  _seqTire = engine::Sequence::Create();
  _seqTire.SetLink(self);
  bool first = true;
  if (engine::Node* car = _carObject.get())
    for (const auto& child : car->children()) {
      if (child->name() == kShadow) continue;
      engine::Tween roll = engine::Tween::LocalRotate(child.get(), engine::Vec3(ahead * kWheelTurnPerMetre, 0, 0), duration,
                                                      engine::RotateMode::LocalAxisAdd)
                               .SetEase(engine::Ease::Linear);
      if (first) _seqTire.Append(roll);
      else _seqTire.Join(roll);
      first = false;
    }
  _seqRot = engine::Tween::Rotate(self, track.listEulerAngles[static_cast<size_t>(frame)], duration, engine::RotateMode::Fast)
                .SetEase(engine::Ease::Linear);
  return answer;
}

}  // namespace game
