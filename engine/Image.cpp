/*
 * Turns PNG, JPEG and WebP files into RGBA textures and writes textures back as PNG. Load resolves
 * a path and goes through the cache to Decode, which picks the decoder from the leading bytes.
 * Each decoder checks the size in the header before it lets the library allocate pixels, then
 * copies the result into a Texture. Failures are logged and come back as null or false, and
 * EncodePng answers a failure with an empty string.
 */
#include "engine/Image.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include <webp/decode.h>

#include "engine/Log.h"
#include "engine/Startup.h"

#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 8192
#define STB_IMAGE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace engine {
namespace {
// stb_image applies its own side limit; tying the two together keeps it from drifting away from
// the one SizeOk applies.
static_assert(Image::kMaxSide == STBI_MAX_DIMENSIONS);

// Maps the resolved file to its texture and shares ownership, so an entry stays in memory until
// ClearCache even when nobody else uses it.
std::map<std::string, std::shared_ptr<Texture>>& Cache() {
  static std::map<std::string, std::shared_ptr<Texture>> c;
  return c;
}

// Used on header sizes, before any pixel buffer exists. The area is computed in 64 bits and has a
// limit of its own besides the two sides.
bool SizeOk(int w, int h) {
  return w > 0 && h > 0 && w <= Image::kMaxSide && h <= Image::kMaxSide &&
         static_cast<std::int64_t>(w) * h <= Image::kMaxPixels;
}

// stb_image 2.27 (the packaged one) is not safe on every broken JPEG; fuzzing found two holes:
// a DHT segment declaring more than 256 codes makes it write past its Huffman tables, and a scan
// that uses a Huffman table no DHT defined makes it read uninitialised tables (and index with
// garbage). So JPEG files are walked here first, consuming segments the way stb does, and
// refused when either would happen.
bool JpegTablesSafe(std::string_view b) {
  // Reads past the end give 0, so a truncated file can be walked without a bounds check at every
  // field.
  auto at = [&](size_t i) -> unsigned { return i < b.size() ? static_cast<unsigned char>(b[i]) : 0u; };
  bool defined[2][4] = {};  // [class: 0 DC, 1 AC][slot]
  bool progressive = false;
  size_t i = 2;  // after SOI
  while (i + 1 < b.size()) {
    if (at(i) != 0xFF) {  // entropy-coded data
      ++i;
      continue;
    }
    const unsigned m = at(i + 1);
    if (m == 0xFF) {  // fill byte
      ++i;
      continue;
    }
    if (m == 0x00 || m == 0x01 || (m >= 0xD0 && m <= 0xD8)) {  // stuffed zero, TEM, RSTn, SOI
      i += 2;
      continue;
    }
    if (m == 0xD9) return true;  // EOI
    const long len = static_cast<long>(at(i + 2) << 8 | at(i + 3));
    if (m == 0xC4) {  // DHT: stb reads table by table, not by the segment length
      size_t p = i + 4;
      // The length counts its own two bytes, and each table takes 17 bytes plus one per code. A
      // length of 31 leaves 29, which one table of 12 codes uses up exactly.
      long left = len - 2;
      while (left > 0) {
        const unsigned q = at(p++);
        long n = 0;
        for (int k = 0; k < 16; ++k) n += at(p++);
        if (n > 256) return false;
        // Only classes 0 and 1 with slots 0 to 3 are recorded, which keeps the index inside the
        // array.
        if ((q >> 4) <= 1 && (q & 15) <= 3) defined[q >> 4][q & 15] = true;
        p += static_cast<size_t>(n);
        left -= 17 + n;
      }
      if (left != 0) return true;  // stb refuses the segment itself
      i = p;
      continue;
    }
    if (m == 0xC2) progressive = true;
    if (m == 0xDA) {  // SOS: every table the scan decodes with must exist
      const unsigned ns = at(i + 4);
      // Each component takes two bytes after the count, and the scan parameters follow them. With
      // one component, its table byte is at i + 6, ss at i + 7, se at i + 8 and ah in the upper
      // half of i + 9.
      const unsigned ss = at(i + 5 + 2 * ns), se = at(i + 6 + 2 * ns), ah = at(i + 7 + 2 * ns) >> 4;
      for (unsigned c = 0; c < ns && c < 4; ++c) {
        const unsigned q = at(i + 6 + 2 * c), dc = q >> 4, ac = q & 15;
        if (dc > 3 || ac > 3) return true;  // stb refuses these
        // A baseline scan needs both tables. A progressive one needs a DC table only on its first
        // DC pass, because refinement passes (ah above 0) read plain bits, and an AC table only if
        // its range goes beyond coefficient 0: ss 1 with se 5 checks AC alone.
        const bool needsDc = !progressive || (ss == 0 && ah == 0);
        const bool needsAc = !progressive || se > 0;
        if ((needsDc && !defined[0][dc]) || (needsAc && !defined[1][ac])) return false;
      }
    }
    // Skips the two marker bytes plus the segment, whose length includes its own field: 16 moves
    // on by 18. The floor of 2 steps over the length field even if it claims 0 or 1. After a scan
    // header this lands in entropy-coded data, which the top of the loop crosses byte by byte.
    i += 2 + static_cast<size_t>(std::max(len, 2L));
  }
  return true;
}

// stb sizes its buffer from an IDAT chunk's declared length before reading it: 500 bytes
// claiming a gigabyte would make it allocate one. Every chunk must fit in the file.
bool PngChunksFit(std::string_view b) {
  // Starts after the 8-byte signature.
  size_t i = 8;
  while (i + 8 <= b.size()) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.data() + i);
    const std::uint64_t len = std::uint64_t{p[0]} << 24 | p[1] << 16 | p[2] << 8 | p[3];
    // Twelve bytes surround the data: length, type and checksum. An IHDR of 13 therefore takes 25
    // and the next chunk starts at 33. The 64-bit length keeps the addition from wrapping.
    if (len + 12 > b.size() - i) return false;
    if (b.substr(i + 4, 4) == "IEND") return true;
    i += 12 + static_cast<size_t>(len);
  }
  return true;
}

std::shared_ptr<Texture> DecodeStb(std::string_view bytes, const std::string& name) {
  if (Image::Sniff(bytes) == Image::Format::Png && !PngChunksFit(bytes)) {
    Log::Write("Image: cannot decode " + name + " (truncated or corrupt PNG chunk)");
    return nullptr;
  }
  if (Image::Sniff(bytes) == Image::Format::Jpeg && !JpegTablesSafe(bytes)) {
    Log::Write("Image: cannot decode " + name + " (corrupt JPEG Huffman tables)");
    return nullptr;
  }
  // stb takes the length as an int, so larger input has to stop before the cast below.
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) {
    Log::Write("Image: " + name + " is too big to decode");
    return nullptr;
  }
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int len = static_cast<int>(bytes.size());
  int w = 0, h = 0, comp = 0;
  if (!stbi_info_from_memory(data, len, &w, &h, &comp) || !SizeOk(w, h)) {
    const char* why = stbi_failure_reason();
    // A width still at 0 means the header gave no size, so stb's own reason is logged; a size that
    // was read but fails SizeOk is reported as too large.
    Log::Write("Image: cannot decode " + name + " (" + (SizeOk(w, h) || w == 0 ? (why ? why : "bad header") : "too large") + ")");
    return nullptr;
  }
  // The final 4 asks for RGBA whatever the file holds, so the buffer is w * h * 4 bytes: 24 for a
  // 2 by 3 picture. comp still reports the file's own channel count.
  stbi_uc* px = stbi_load_from_memory(data, len, &w, &h, &comp, 4);
  if (!px) {
    const char* why = stbi_failure_reason();
    Log::Write("Image: cannot decode " + name + " (" + (why ? why : "corrupt data") + ")");
    return nullptr;
  }
  std::vector<std::uint8_t> rgba(px, px + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(px);
  return Texture::FromPixels(w, h, std::move(rgba), name);
}

std::shared_ptr<Texture> DecodeWebP(std::string_view bytes, const std::string& name) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  int w = 0, h = 0;
  if (!WebPGetInfo(data, bytes.size(), &w, &h) || !SizeOk(w, h)) {
    Log::Write("Image: cannot decode " + name + " (bad WebP header)");
    return nullptr;
  }
  uint8_t* px = WebPDecodeRGBA(data, bytes.size(), &w, &h);
  if (!px) {
    Log::Write("Image: cannot decode " + name + " (corrupt WebP data)");
    return nullptr;
  }
  std::vector<std::uint8_t> rgba(px, px + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  // The pixels belong to the WebP library and go back through its own release function once
  // copied.
  WebPFree(px);
  return Texture::FromPixels(w, h, std::move(rgba), name);
}

std::shared_ptr<Resource> LoadPictureFile(const std::string& path, const std::filesystem::path& file) {
  // The key is the resolved file, so two paths leading to the same file share one texture, named
  // after the path that loaded it first.
  const std::string key = file.string();
  auto& cache = Cache();
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    Log::Write("Image: cannot read " + path);
    return nullptr;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto tex = Image::Decode(bytes, path);
  // Only successes are kept; a picture that failed is read, and its failure logged, again on the
  // next request.
  if (tex) cache[key] = tex;
  return tex;
}
}  // namespace

Image::Format Image::Sniff(std::string_view b) {
  static const char kPng[] = "\x89PNG\r\n\x1a\n";
  if (b.size() >= 8 && std::memcmp(b.data(), kPng, 8) == 0) return Format::Png;
  // The casts matter where char is signed: the byte 0xFF would otherwise compare as -1.
  if (b.size() >= 3 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xD8 &&
      static_cast<unsigned char>(b[2]) == 0xFF)
    return Format::Jpeg;
  // Bytes 4 to 7 hold the RIFF size and are skipped.
  if (b.size() >= 12 && b.substr(0, 4) == "RIFF" && b.substr(8, 4) == "WEBP") return Format::WebP;
  return Format::Unknown;
}

std::shared_ptr<Texture> Image::Decode(std::string_view bytes, const std::string& name) {
  if (bytes.empty()) {
    Log::Write("Image: " + name + " is empty");
    return nullptr;
  }
  switch (Sniff(bytes)) {
    case Format::Png:
    case Format::Jpeg:
      return DecodeStb(bytes, name);
    case Format::WebP:
      return DecodeWebP(bytes, name);
    case Format::Unknown:
      break;
  }
  Log::Write("Image: " + name + " is not a PNG, JPEG or WebP picture");
  return nullptr;
}

std::shared_ptr<Texture> Image::Load(const std::string& path) {
  auto file = Resources::Find(path, {".png", ".jpg", ".jpeg", ".webp"});
  if (!file) {
    Log::Write("Image: no picture " + path);
    return nullptr;
  }
  // LoadPictureFile returns the general Resource type because it also serves as a registered
  // loader; the cast restores Texture and keeps null as null.
  return std::dynamic_pointer_cast<Texture>(LoadPictureFile(path, *file));
}

std::string Image::EncodePng(int w, int h, const std::uint8_t* rgba) {
  std::string out;
  if (!SizeOk(w, h) || !rgba) return out;
  stbi_write_png_compression_level = 6;
  // stb hands over the encoded bytes through a plain function pointer, so the lambda captures
  // nothing and reaches the string through ctx.
  auto sink = [](void* ctx, void* data, int size) {
    static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), static_cast<size_t>(size));
  };
  if (!stbi_write_png_to_func(sink, &out, w, h, 4, rgba, w * 4)) out.clear();
  return out;
}

bool Image::WritePng(const std::string& file, const Texture& texture) {
  // EncodePng gets a bare pointer and reads width * height * 4 bytes from it, so the buffer size
  // must be checked here.
  if (texture.pixels.size() != static_cast<size_t>(texture.width) * static_cast<size_t>(texture.height) * 4) {
    Log::Write("Image: no pixels to write to " + file);
    return false;
  }
  const std::string png = EncodePng(texture.width, texture.height, texture.pixels.data());
  if (png.empty()) {
    Log::Write("Image: cannot encode " + file);
    return false;
  }
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(png.data(), static_cast<std::streamsize>(png.size()));
  // Closing first flushes the buffered bytes, so the test below also catches a write that fails
  // only then.
  out.close();
  if (!out) {
    Log::Write("Image: cannot write " + file);
    return false;
  }
  return true;
}

// Textures already handed out live on through their shared pointers; a later Load reads the file
// again.
void Image::ClearCache() { Cache().clear(); }

CURBSIDE_STARTUP(ImageLoaders, 10) {
  // One loader serves all four extensions because Decode goes by content: a PNG named .jpg still
  // loads.
  for (const char* ext : {".png", ".jpg", ".jpeg", ".webp"}) Resources::RegisterLoader(ext, LoadPictureFile);
}

}  // namespace engine
