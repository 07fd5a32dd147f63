// The game's physics layer names, known to the engine before any template is read.
#include "engine/Layers.h"

namespace {
[[maybe_unused]] const bool kNamed = [] {
  using engine::Layers;
  return Layers::SetName(Layers::Player, "Player") && Layers::SetName(Layers::PatrolStop, "PatrolStop") &&
         Layers::SetName(Layers::HitObject, "HitObject") && Layers::SetName(Layers::HitEndObject, "HitEndObject");
}();
}  // namespace
