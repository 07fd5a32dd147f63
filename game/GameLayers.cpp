// The game's physics layer names, known to the engine before any template is read.
#include "engine/Layers.h"

namespace {
// The opponent's replayed car: seen, never touched (no contacts, no raycast hits, no triggers).
constexpr int kGhostLayer = 12;

[[maybe_unused]] const bool kNamed = [] {
  using engine::Layers;
  for (int other = 0; other < Layers::kCount; ++other) Layers::SetCollision(kGhostLayer, other, false);
  return Layers::SetName(Layers::Player, "Player") && Layers::SetName(Layers::PatrolStop, "PatrolStop") &&
         Layers::SetName(Layers::HitObject, "HitObject") && Layers::SetName(Layers::HitEndObject, "HitEndObject") &&
         Layers::SetName(kGhostLayer, "Ghost");
}();
}  // namespace
