#include "engine/ui/SpriteDecode.h"

#include "engine/render/Picture.h"

namespace engine {

std::shared_ptr<Sprite> DecodeSprite(std::string_view bytes, const std::string& name, Vec2 pivot) {
  std::shared_ptr<Texture> texture = Picture::Decode(bytes, name);
  if (!texture) return nullptr;
  texture->linearFilter = true;
  texture->repeat = false;
  auto sprite = Sprite::Create(std::move(texture), Vec4(0), Vec4(0), pivot);
  // Not a resource path: an Image holding it gets a made-up one, so a later picture decoded from
  // the same file never aliases this one.
  sprite->path.clear();
  return sprite;
}

}  // namespace engine
