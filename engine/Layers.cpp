/*
 * Keeps one table, built on first use, of layer names and a collision matrix with a 32-bit row per
 * layer. Names are looked up by linear search, and pairs are tested and changed as single bits.
 * Layer numbers are range-checked before they index an array or shift a bit.
 */
#include "engine/Layers.h"

#include <array>

namespace engine {
namespace {
struct LayerTable {
  std::array<std::string, Layers::kCount> names;
  std::array<unsigned, Layers::kCount> matrix;
  LayerTable() {
    names[0] = "Default";
    names[1] = "TransparentFX";
    names[2] = "Ignore Raycast";
    names[4] = "Water";
    names[5] = "UI";
    // All bits set: every pair collides until SetCollision says otherwise.
    matrix.fill(~0u);
  }
};
LayerTable& Table() {
  static LayerTable t;
  return t;
}
}  // namespace

int Layers::NameToLayer(std::string_view name) {
  const auto& t = Table();
  for (int i = 0; i < kCount; ++i)
    if (!t.names[i].empty() && t.names[i] == name) return i;
  return -1;
}

const std::string& Layers::LayerToName(int layer) {
  static const std::string empty;
  if (layer < 0 || layer >= kCount) return empty;
  return Table().names[layer];
}

bool Layers::SetName(int layer, std::string name) {
  if (layer < 0 || layer >= kCount) return false;
  auto& t = Table();
  for (int i = 0; i < kCount; ++i)
    if (i != layer && !name.empty() && t.names[i] == name) return false;
  t.names[layer] = std::move(name);
  return true;
}

bool Layers::Collides(int a, int b) {
  if (a < 0 || a >= kCount || b < 0 || b >= kCount) return false;
  return (Table().matrix[a] >> b) & 1u;
}

void Layers::SetCollision(int a, int b, bool collide) {
  if (a < 0 || a >= kCount || b < 0 || b >= kCount) return;
  auto& m = Table().matrix;
  if (collide) {
    // Both rows change together because Collides reads only row a. Clearing 8 and 10 drops bit 10
    // of row 8 and bit 8 of row 10.
    m[a] |= 1u << b;
    m[b] |= 1u << a;
  } else {
    m[a] &= ~(1u << b);
    m[b] &= ~(1u << a);
  }
}

}  // namespace engine
