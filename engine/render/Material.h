#pragma once
// Surface looks: the ".mat" resource format of docs/ASSETS.md. Materials are shared between
// renderers (swapping a renderer's material is how the game lights brake lamps or shows the
// ghost car); Clone() gives a private copy to edit.
#include <memory>
#include <string>

#include "engine/Fields.h"
#include "engine/Math.h"
#include "engine/Resources.h"
#include "engine/render/Texture.h"

namespace engine {

struct Material : Resource {
  Vec4 color{1};             // sRGB, multiplied by the texture and the vertex colours
  std::string texturePath;   // picture resource; empty: none
  Vec2 offset{0};            // uv = mesh uv * scale + offset
  Vec2 scale{1};
  Vec3 emissive{0};          // sRGB, added after lighting
  bool transparent = false;  // alpha-blended, drawn after the opaque pass, back to front
  bool unlit = false;        // colour as is, no light or shadow
  // A large surface most of the scene stands on (ground, lawn): drawn after the rest of the opaque
  // pass, so that the pixels cars and props cover fail the depth test before they are shaded.
  bool drawnLast = false;
  // The texture is a palette of one-colour cells and every face points at the middle of one: it is
  // read without filtering, which gives the same colour for a quarter of a software renderer's reads.
  bool palette = false;

  std::shared_ptr<Texture> texture;  // resolved from texturePath when loaded
  // Bumped on changes made in code, so batches keyed by material stay right.
  std::uint64_t version = 1;

  void Fields(FieldIO& io) {
    io("color", color);
    io("texture", texturePath);
    io("offset", offset);
    io("scale", scale);
    io("emissive", emissive);
    io("transparent", transparent);
    io("unlit", unlit);
    io("drawnLast", drawnLast);
    io("palette", palette);
  }

  std::shared_ptr<Material> Clone() const;
  // From the JSON of a ".mat" file; null with `error` set when it is malformed.
  static std::shared_ptr<Material> FromJson(const Json& j, const std::string& name, std::string* error);
  // A material resource by path, parsed once per file; null (and one log line) when missing or broken.
  static std::shared_ptr<Material> Load(const std::string& path);
  // Plain light grey: what a renderer draws with when its material is missing.
  static std::shared_ptr<Material> Fallback();
  static void ClearCache();
};

}  // namespace engine
