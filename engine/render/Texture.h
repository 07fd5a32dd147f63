#pragma once
// A picture in memory (RGBA8, or a single coverage channel; rows from the top) and, once the
// renderer has seen it, on the GPU. Headless runs keep only the pixels. A picture read from a
// file gives its pixels up once they are on the GPU (the file has them again when they are
// needed: a lost context, mipmaps, a grey copy); see EnsurePixels. Textures are shared:
// sprites, UI images, materials and render targets all hold a std::shared_ptr<Texture>.
//
// Texture coordinates, everywhere (meshes, materials, the UI draw list): (0, 0) is the
// bottom-left corner of the picture and v grows upwards, like the canvas. The first row of
// `pixels` is the top of the picture, so it sits at v = 1. `UVRect` converts a pixel rectangle.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Resources.h"

namespace engine {

struct Texture : Resource {
  Texture() = default;
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;
  ~Texture() override;

  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * channels, may be empty for render targets
  // 4: RGBA. 1: coverage only, drawn as white with the coverage as alpha (glyph pages: a quarter
  // of the memory of white RGBA, on the CPU and on the GPU alike).
  int channels = 4;
  // Bumped whenever `pixels` change, so the renderer re-uploads.
  std::uint64_t version = 1;
  bool linearFilter = true;
  bool repeat = false;
  // Owned by the renderer: GL name and the version uploaded (0 = none).
  unsigned glName = 0;
  std::uint64_t uploadedVersion = 0;
  bool isRenderTarget = false;
  // Render targets only: the depth buffer and framebuffer the renderer made for it.
  unsigned glDepthName = 0;
  unsigned glFramebuffer = 0;

  static std::shared_ptr<Texture> FromPixels(int w, int h, std::vector<std::uint8_t> rgba, std::string path = "");
  // A single-channel texture: `alpha` holds w * h coverage values.
  static std::shared_ptr<Texture> FromCoverage(int w, int h, std::vector<std::uint8_t> alpha, std::string path = "");
  // A texture that cameras draw into (see Camera::SetTargetTexture); no pixels on the CPU.
  static std::shared_ptr<Texture> CreateRenderTarget(int w, int h, std::string name = "");

  // (u0, v0, u1, v1) of a pixel rectangle whose top-left pixel is (x, y), rows counted from the top.
  Vec4 UVRect(int x, int y, int w, int h) const;
  // RGBA of one pixel (x from the left, y from the top); zero outside or without pixels. A
  // coverage texture answers white with its coverage as alpha.
  glm::u8vec4 PixelAt(int x, int y) const;
  // Whether `pixels` holds the whole picture (width * height * channels bytes).
  bool hasPixels() const;
  // The pixels of a picture that gave them up, read from its file again; false (with a log line)
  // when they are gone for good. PixelAt and `pixels` do not reload by themselves.
  bool EnsurePixels();
  // The file a picture was read from (empty for pixels made in memory); such a picture's pixels
  // may be dropped once uploaded.
  std::string sourceFile;
  bool pixelsReloadable() const { return !sourceFile.empty() && reloadPixels; }

  // The renderer installs this to free GPU objects of textures that die; null when no GL ran.
  static inline void (*releaseGpu)(Texture&) = nullptr;
  // Installed by the picture decoders: reads `sourceFile` into `pixels` again.
  static inline bool (*reloadPixels)(Texture&) = nullptr;
};

}  // namespace engine
