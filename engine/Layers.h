#pragma once
// The 32 physics layers and which pairs of them collide. The engine names its own (Default,
// TransparentFX, Ignore Raycast, Water, UI); the game names the rest at start-up.
#include <string>
#include <string_view>

namespace engine {

class Layers {
 public:
  static constexpr int kCount = 32;
  static constexpr int Default = 0;
  static constexpr int UI = 5;
  // The game's layers, numbered here because its code names them as engine::Layers::Player etc.;
  // their names come from game/GameLayers.cpp.
  static constexpr int Player = 8;
  static constexpr int PatrolStop = 9;
  static constexpr int HitObject = 10;
  static constexpr int HitEndObject = 11;

  // -1 for a name that is not in the table.
  static int NameToLayer(std::string_view name);
  // "" for an unnamed layer.
  static const std::string& LayerToName(int layer);
  // Names `layer` (an empty name clears it). False when the layer is out of range or another
  // layer already has the name.
  static bool SetName(int layer, std::string name);
  static bool Collides(int a, int b);
  static void SetCollision(int a, int b, bool collide);
  static unsigned Mask(int layer) { return layer >= 0 && layer < kCount ? 1u << layer : 0u; }
};

}  // namespace engine
