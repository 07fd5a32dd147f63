#pragma once
// What the UI toolkit hands the renderer each frame: triangles in canvas units (the 1280 x 720
// reference canvas, origin bottom-left, scaled to the window by the renderer), drawn in order.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Math.h"
#include "engine/render/Texture.h"

namespace engine {

struct UIVertex {
  Vec2 position;  // canvas units
  Vec2 uv;
  Vec4 color;     // straight alpha
};

struct UIDrawCommand {
  std::shared_ptr<Texture> texture;  // null: plain colour
  std::uint32_t firstIndex = 0;
  std::uint32_t indexCount = 0;
  // Optional clip rectangle in canvas units (x, y, width, height); width < 0: no clip.
  Vec4 clip{0, 0, -1, -1};
};

class UIDrawList {
 public:
  void Clear() {
    vertices.clear();
    indices.clear();
    commands.clear();
  }
  // The canvas the coordinates refer to: 720 units high, as wide as the screen's aspect makes it
  // (1280 on a 16:9 screen). The renderer maps (0, 0)..canvasSize onto the window.
  Vec2 canvasSize{1280, 720};
  // Appends a quad (corners counter-clockwise from bottom-left), merging with the previous
  // command when texture and clip agree.
  void AddQuad(const Vec2 corners[4], const Vec2 uvs[4], const Vec4& color, const std::shared_ptr<Texture>& texture,
               const Vec4& clip = Vec4(0, 0, -1, -1));
  std::vector<UIVertex> vertices;
  std::vector<std::uint32_t> indices;
  std::vector<UIDrawCommand> commands;
};

}  // namespace engine
