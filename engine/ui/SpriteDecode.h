#pragma once
// Sprites from picture bytes made at run time (downloaded or cached files): PNG, JPEG or WebP,
// told apart by their first bytes.
#include <memory>
#include <string>
#include <string_view>

#include "engine/ui/Graphic.h"

namespace engine {

// A sprite over the whole decoded picture with bilinear filtering and the given pivot; null, and
// one log line naming `name`, when the bytes are not a picture we can read.
std::shared_ptr<Sprite> DecodeSprite(std::string_view bytes, const std::string& name, Vec2 pivot = Vec2(0.5f));

}  // namespace engine
