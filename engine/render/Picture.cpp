#include "engine/render/Picture.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <png.h>
#include <webp/decode.h>

#include "engine/Log.h"
#include "engine/Startup.h"
#include "engine/platform/Window.h"

#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace engine {
namespace {
std::map<std::string, std::shared_ptr<Texture>>& Cache() {
  static std::map<std::string, std::shared_ptr<Texture>> c;
  return c;
}

bool SizeOk(int w, int h) {
  return w > 0 && h > 0 && w <= Picture::kMaxSide && h <= Picture::kMaxSide &&
         static_cast<std::int64_t>(w) * h <= Picture::kMaxPixels;
}

// PNG through libpng's simplified reader: it stops on any structural fault (with its own error
// handling, no longjmp through our frames) and streams IDAT data instead of trusting declared
// chunk lengths. The header is read first so that an oversized picture allocates nothing.
std::shared_ptr<Texture> DecodePng(std::string_view bytes, const std::string& name) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    Log::Write("Picture: cannot decode " + name + " (" + image.message + ")");
    return nullptr;
  }
  const int w = static_cast<int>(std::min<png_uint_32>(image.width, INT32_MAX));
  const int h = static_cast<int>(std::min<png_uint_32>(image.height, INT32_MAX));
  if (!SizeOk(w, h)) {
    png_image_free(&image);
    Log::Write("Picture: cannot decode " + name + " (too large)");
    return nullptr;
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
    Log::Write("Picture: cannot decode " + name + " (" + image.message + ")");
    png_image_free(&image);
    return nullptr;
  }
  return Texture::FromPixels(w, h, std::move(rgba), name);
}

// JPEG through libjpeg(-turbo). Its fatal errors longjmp back to the setjmp in DecodeJpegInto,
// which owns nothing that needs a destructor; the caller holds the pixel buffer.
struct JpegErrors {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void JpegFail(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<JpegErrors*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, e->message);
  std::longjmp(e->jump, 1);
}

void JpegWarning(j_common_ptr cinfo, int level) {
  // Corrupt data is only a warning to libjpeg (it fills in grey); we refuse such files.
  if (level < 0) JpegFail(cinfo);
}

// Each scan of a progressive file is a full pass over the picture. A repeated scan is already
// refused as a bogus progression (a warning, see above); the cap bounds the valid ones too, far
// above what encoders write (about ten).
constexpr long kMaxJpegScans = 500;

void JpegProgress(j_common_ptr cinfo) {
  if (cinfo->is_decompressor) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kMaxJpegScans) {
      auto* e = reinterpret_cast<JpegErrors*>(cinfo->err);
      std::snprintf(e->message, sizeof e->message, "more than %ld scans", kMaxJpegScans);
      std::longjmp(e->jump, 1);
    }
  }
}

// True on success; otherwise the reason is in errors.message. The buffer lives in the caller, so a
// longjmp out of libjpeg leaves nothing undestroyed here.
bool DecodeJpegInto(std::string_view bytes, JpegErrors& errors, int& w, int& h, std::vector<std::uint8_t>& rgba) {
  jpeg_decompress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  cinfo.err = jpeg_std_error(&errors.mgr);
  errors.mgr.error_exit = JpegFail;
  errors.mgr.emit_message = JpegWarning;
  errors.message[0] = '\0';
  jpeg_progress_mgr progress;
  std::memset(&progress, 0, sizeof progress);
  progress.progress_monitor = JpegProgress;
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.progress = &progress;
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  w = static_cast<int>(std::min<JDIMENSION>(cinfo.image_width, INT32_MAX));
  h = static_cast<int>(std::min<JDIMENSION>(cinfo.image_height, INT32_MAX));
  if (!SizeOk(w, h)) {
    std::snprintf(errors.message, sizeof errors.message, "too large");
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  cinfo.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&cinfo);
  rgba.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = rgba.data() + static_cast<size_t>(cinfo.output_scanline) * static_cast<size_t>(w) * 4;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

std::shared_ptr<Texture> DecodeJpeg(std::string_view bytes, const std::string& name) {
  std::vector<std::uint8_t> rgba;
  JpegErrors errors;
  int w = 0, h = 0;
  if (!DecodeJpegInto(bytes, errors, w, h, rgba)) {
    Log::Write("Picture: cannot decode " + name + " (" + (errors.message[0] ? errors.message : "corrupt JPEG") + ")");
    return nullptr;
  }
  return Texture::FromPixels(w, h, std::move(rgba), name);
}

std::shared_ptr<Texture> DecodeWebP(std::string_view bytes, const std::string& name) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  int w = 0, h = 0;
  if (!WebPGetInfo(data, bytes.size(), &w, &h) || !SizeOk(w, h)) {
    Log::Write("Picture: cannot decode " + name + " (bad WebP header)");
    return nullptr;
  }
  uint8_t* px = WebPDecodeRGBA(data, bytes.size(), &w, &h);
  if (!px) {
    Log::Write("Picture: cannot decode " + name + " (corrupt WebP data)");
    return nullptr;
  }
  std::vector<std::uint8_t> rgba(px, px + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  WebPFree(px);
  return Texture::FromPixels(w, h, std::move(rgba), name);
}

// The bytes of a picture file, refused (with a log line naming `path`) above kMaxFileBytes.
std::optional<std::string> ReadPictureFile(const std::string& path, const std::filesystem::path& file) {
  std::error_code ec;
  const std::uint64_t size = std::filesystem::file_size(file, ec);
  if (ec) {
    Log::Write("Picture: cannot read " + path + " (" + file.string() + ": " + ec.message() + ")");
    return std::nullopt;
  }
  if (size > Picture::kMaxFileBytes) {
    Log::Write("Picture: " + path + " refused: the file has " + std::to_string(size) + " bytes, more than " +
               std::to_string(Picture::kMaxFileBytes));
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  std::string bytes(static_cast<size_t>(size), '\0');
  if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(size))) {
    Log::Write("Picture: cannot read " + path + " (" + file.string() + ")");
    return std::nullopt;
  }
  return bytes;
}

std::shared_ptr<Resource> LoadPictureFile(const std::string& path, const std::filesystem::path& file) {
  const std::string key = file.string();
  auto& cache = Cache();
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  const auto bytes = ReadPictureFile(path, file);
  if (!bytes) return nullptr;
  auto tex = Picture::Decode(*bytes, path);
  if (!tex) return nullptr;
  tex->sourceFile = key;
  cache[key] = tex;
  return tex;
}

// A picture's pixels from its file again, only as they were: a file changed since (another size)
// is refused, and the picture keeps what the GPU has.
bool ReloadPixels(Texture& t) {
  const auto bytes = ReadPictureFile(t.path, t.sourceFile);
  auto again = bytes ? Picture::Decode(*bytes, t.path) : nullptr;
  if (!again || again->width != t.width || again->height != t.height || again->channels != t.channels) {
    Log::Write("Picture: the pixels of " + t.path + " cannot be read again from " + t.sourceFile);
    return false;
  }
  t.pixels = std::move(again->pixels);
  return true;
}
}  // namespace

Picture::Format Picture::Sniff(std::string_view b) {
  static const char kPng[] = "\x89PNG\r\n\x1a\n";
  if (b.size() >= 8 && std::memcmp(b.data(), kPng, 8) == 0) return Format::Png;
  if (b.size() >= 3 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xD8 &&
      static_cast<unsigned char>(b[2]) == 0xFF)
    return Format::Jpeg;
  if (b.size() >= 12 && b.substr(0, 4) == "RIFF" && b.substr(8, 4) == "WEBP") return Format::WebP;
  return Format::Unknown;
}

std::shared_ptr<Texture> Picture::Decode(std::string_view bytes, const std::string& name) {
  if (bytes.empty()) {
    Log::Write("Picture: " + name + " is empty");
    return nullptr;
  }
  switch (Sniff(bytes)) {
    case Format::Png:
      return DecodePng(bytes, name);
    case Format::Jpeg:
      return DecodeJpeg(bytes, name);
    case Format::WebP:
      return DecodeWebP(bytes, name);
    case Format::Unknown:
      break;
  }
  Log::Write("Picture: " + name + " is not a PNG, JPEG or WebP picture");
  return nullptr;
}

std::shared_ptr<Texture> Picture::Load(const std::string& path) {
  auto file = Resources::Find(path, {".png", ".jpg", ".jpeg", ".webp"});
  if (!file) {
    Log::Write("Picture: no picture " + path);
    return nullptr;
  }
  return std::dynamic_pointer_cast<Texture>(LoadPictureFile(path, *file));
}

std::string Picture::EncodePng(int w, int h, const std::uint8_t* rgba) {
  std::string out;
  if (!SizeOk(w, h) || !rgba) return out;
  stbi_write_png_compression_level = 6;
  auto sink = [](void* ctx, void* data, int size) {
    static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), static_cast<size_t>(size));
  };
  if (!stbi_write_png_to_func(sink, &out, w, h, 4, rgba, w * 4)) out.clear();
  return out;
}

bool Picture::WritePng(const std::string& file, const Texture& texture) {
  if (texture.pixels.size() != static_cast<size_t>(texture.width) * static_cast<size_t>(texture.height) * 4) {
    Log::Write("Picture: no pixels to write to " + file);
    return false;
  }
  const std::string png = EncodePng(texture.width, texture.height, texture.pixels.data());
  if (png.empty()) {
    Log::Write("Picture: cannot encode " + file);
    return false;
  }
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(png.data(), static_cast<std::streamsize>(png.size()));
  out.close();
  if (!out) {
    Log::Write("Picture: cannot write " + file);
    return false;
  }
  return true;
}

void Picture::ClearCache() { Cache().clear(); }

size_t Picture::ReleaseUnused() {
  return std::erase_if(Cache(), [](const auto& entry) { return entry.second.use_count() == 1; });
}

CURBSIDE_STARTUP(PictureLoaders, 10) {
  for (const char* ext : {".png", ".jpg", ".jpeg", ".webp"}) Resources::RegisterLoader(ext, LoadPictureFile);
  Texture::reloadPixels = ReloadPixels;
}

namespace {
// The window's icon comes through here, so the window needs no picture decoding of its own.
[[maybe_unused]] const bool kIconDecoder = [] {
  Window::SetIconDecoder([](const std::string& bytes, const std::string& name, int& w, int& h,
                            std::vector<std::uint8_t>& rgba) {
    auto t = Picture::Decode(bytes, name);
    if (!t) return false;
    w = t->width;
    h = t->height;
    rgba = std::move(t->pixels);
    return true;
  });
  return true;
}();
}  // namespace

}  // namespace engine
