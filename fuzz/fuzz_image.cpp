// Pictures come from asset files and from the host (profile pictures, catalogue banners): the
// decoder must survive any bytes, and what it accepts must be a whole picture within our limits.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/render/Picture.h"
#include "engine/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto format = engine::Picture::Sniff(bytes);
  const auto tex = engine::Picture::Decode(bytes, "fuzz");
  if (tex) {
    if (format == engine::Picture::Format::Unknown) std::abort();
    const int w = tex->width, h = tex->height;
    if (w <= 0 || h <= 0 || w > engine::Picture::kMaxSide || h > engine::Picture::kMaxSide) std::abort();
    if (static_cast<std::int64_t>(w) * h > engine::Picture::kMaxPixels) std::abort();
    if (tex->pixels.size() != static_cast<size_t>(w) * static_cast<size_t>(h) * 4) std::abort();
    // Every decoded picture encodes back to a PNG that decodes to the same size.
    const auto again = engine::Picture::Decode(engine::Picture::EncodePng(w, h, tex->pixels.data()), "fuzz-again");
    if (!again || again->width != w || again->height != h) std::abort();
  }
  engine::Log::Clear();
  return 0;
}
