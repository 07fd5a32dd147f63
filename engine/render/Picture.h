#pragma once
// Picture decoding (PNG through libpng, JPEG through libjpeg-turbo, WebP through libwebp) into
// engine::Texture, and PNG encoding for screenshots. The picture kinds are told apart by their
// first bytes, not by a file name. Pictures larger than kMaxSide on a side or kMaxPixels in all
// are refused from their header, before any pixel memory: a few bytes of a hostile header must
// not make us allocate gigabytes. Corrupt data is refused, never drawn half-grey.
//
// Resource loaders for ".png", ".jpg", ".jpeg" and ".webp" are registered at start-up, so
// Resources::Load<Texture>("Textures/Cars_Mobile") gives a (cached) texture.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/render/Texture.h"

namespace engine {

class Picture {
 public:
  static constexpr int kMaxSide = 8192;
  static constexpr std::int64_t kMaxPixels = 4096 * 4096;
  // A picture file larger than this is refused before it is read: the raw pixels of the largest
  // picture accepted (kMaxPixels, RGBA) with room for a file's own overhead.
  static constexpr std::uint64_t kMaxFileBytes = static_cast<std::uint64_t>(kMaxPixels) * 4 + (8u << 20);
  enum class Format { Unknown, Png, Jpeg, WebP };
  static Format Sniff(std::string_view bytes);

  // Null, and one log line naming `name`, when the bytes are not a picture we can read.
  static std::shared_ptr<Texture> Decode(std::string_view bytes, const std::string& name);
  // A picture resource by path (".png", ".jpg", ".jpeg", ".webp"), decoded once per file and kept
  // while something holds it (see ReleaseUnused).
  static std::shared_ptr<Texture> Load(const std::string& path);

  // PNG bytes of `w` x `h` RGBA pixels, rows from the top; empty on bad sizes.
  static std::string EncodePng(int w, int h, const std::uint8_t* rgba);
  // Writes the texture's pixels as a PNG file; false (and a log line) on failure.
  static bool WritePng(const std::string& file, const Texture& texture);

  // Forgets the decoded-file cache (tests that rewrite files).
  static void ClearCache();
  // Drops the pictures that nothing but the cache holds, their GPU copies with them (a screen
  // that has gone: the intro's full-screen picture, say); they are read from their files again
  // when asked for. The number dropped.
  static size_t ReleaseUnused();
};

}  // namespace engine
