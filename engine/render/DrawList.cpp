/*
 * Appends UI quads to shared vertex and index arrays, lengthening the last draw command while
 * texture and clip stay the same.
 */
#include "engine/render/DrawList.h"

namespace engine {

void UIDrawList::AddQuad(const Vec2 corners[4], const Vec2 uvs[4], const Vec4& color,
                         const std::shared_ptr<Texture>& texture, const Vec4& clip) {
  const auto base = static_cast<std::uint32_t>(vertices.size());
  for (int i = 0; i < 4; ++i) vertices.push_back(UIVertex{corners[i], uvs[i], color});
  const std::uint32_t first = static_cast<std::uint32_t>(indices.size());
  for (std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + k);
  // Trying just the last command keeps the drawing order; joining an earlier one would break it.
  if (!commands.empty() && commands.back().texture == texture && commands.back().clip == clip) {
    commands.back().indexCount += 6;
  } else {
    commands.push_back(UIDrawCommand{texture, first, 6, clip});
  }
}

}  // namespace engine
