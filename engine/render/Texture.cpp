/*
 * Fills in textures on the CPU side and answers questions about their pixels, while freeing GPU
 * objects and reading files again go through the hooks releaseGpu and reloadPixels.
 */
#include "engine/render/Texture.h"

namespace engine {

Texture::~Texture() {
  if ((glName || glDepthName || glFramebuffer) && releaseGpu) releaseGpu(*this);
}

std::shared_ptr<Texture> Texture::FromPixels(int w, int h, std::vector<std::uint8_t> rgba, std::string path) {
  auto t = std::make_shared<Texture>();
  t->width = w;
  t->height = h;
  t->pixels = std::move(rgba);
  t->path = std::move(path);
  return t;
}

std::shared_ptr<Texture> Texture::FromCoverage(int w, int h, std::vector<std::uint8_t> alpha, std::string path) {
  auto t = FromPixels(w, h, std::move(alpha), std::move(path));
  // FromPixels leaves channels at 4; without this, hasPixels would expect four times the w * h
  // bytes and PixelAt would answer zero.
  t->channels = 1;
  return t;
}

std::shared_ptr<Texture> Texture::CreateRenderTarget(int w, int h, std::string name) {
  auto t = std::make_shared<Texture>();
  t->width = w;
  t->height = h;
  t->isRenderTarget = true;
  t->path = std::move(name);
  return t;
}

Vec4 Texture::UVRect(int x, int y, int w, int h) const {
  if (width <= 0 || height <= 0) return Vec4(0, 0, 1, 1);
  const float fw = static_cast<float>(width), fh = static_cast<float>(height);
  // Rows count down but v grows up, so the rectangle's bottom edge gives v0: in a 100 x 50
  // texture, (10, 5, 20, 10) becomes (0.1, 0.7, 0.3, 0.9).
  return Vec4(static_cast<float>(x) / fw, 1.0f - static_cast<float>(y + h) / fh, static_cast<float>(x + w) / fw,
              1.0f - static_cast<float>(y) / fh);
}

glm::u8vec4 Texture::PixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height || !hasPixels()) return glm::u8vec4(0);
  const size_t i =
      (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * static_cast<size_t>(channels);
  if (channels == 1) return glm::u8vec4(255, 255, 255, pixels[i]);
  return glm::u8vec4(pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]);
}

bool Texture::EnsurePixels() {
  if (hasPixels()) return true;
  // The size is checked again after the hook reports success, so true always means a whole
  // picture.
  return pixelsReloadable() && reloadPixels(*this) && hasPixels();
}

bool Texture::hasPixels() const {
  return width > 0 && height > 0 && (channels == 1 || channels == 4) &&
         pixels.size() == static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(channels);
}

}  // namespace engine
