// Picture decoding: PNG, JPEG and WebP bytes made here at run time, the row order, the resource
// loaders and the cache, and broken input (one log line naming the picture, no texture).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include <stb/stb_image_write.h>
#include <webp/encode.h>

#include "engine/render/Picture.h"
#include "engine/Log.h"
#include "engine/Resources.h"

using namespace engine;

namespace {

// 32 x 16: the left half red, the right half blue; the top row green. Big flat blocks so that
// JPEG keeps the colours.
std::vector<std::uint8_t> Pattern(int w = 32, int h = 16) {
  std::vector<std::uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
      const bool left = x < w / 2;
      p[0] = left ? 220 : 20;
      p[1] = y == 0 ? 200 : 30;
      p[2] = left ? 20 : 220;
      p[3] = 255;
    }
  return px;
}

std::string Jpeg(const std::vector<std::uint8_t>& px, int w, int h) {
  std::string out;
  stbi_write_jpg_to_func([](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size); },
                         &out, w, h, 4, px.data(), 95);
  return out;
}

std::string WebP(const std::vector<std::uint8_t>& px, int w, int h) {
  uint8_t* data = nullptr;
  const size_t n = WebPEncodeLosslessRGBA(px.data(), w, h, w * 4, &data);
  std::string out(reinterpret_cast<char*>(data), n);
  WebPFree(data);
  return out;
}

bool LoggedSince(size_t before, const std::string& needle) {
  const auto& all = Log::All();
  for (size_t i = before; i < all.size(); ++i)
    if (all[i].find(needle) != std::string::npos) return true;
  return false;
}

}  // namespace

TEST(ImageTest, DecodesEachFormatWithRowsFromTheTop) {
  const auto px = Pattern();
  struct Case {
    const char* name;
    std::string bytes;
    Picture::Format format;
    int tolerance;  // JPEG is lossy
  } cases[] = {
      {"png", Picture::EncodePng(32, 16, px.data()), Picture::Format::Png, 0},
      {"jpeg", Jpeg(px, 32, 16), Picture::Format::Jpeg, 40},
      {"webp", WebP(px, 32, 16), Picture::Format::WebP, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.bytes.empty());
    EXPECT_EQ(Picture::Sniff(c.bytes), c.format);
    auto t = Picture::Decode(c.bytes, c.name);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->width, 32);
    EXPECT_EQ(t->height, 16);
    ASSERT_EQ(t->pixels.size(), 32u * 16u * 4u);
    auto near = [&](glm::u8vec4 got, int r, int g, int b) {
      EXPECT_NEAR(got.x, r, c.tolerance);
      EXPECT_NEAR(got.y, g, c.tolerance);
      EXPECT_NEAR(got.z, b, c.tolerance);
      EXPECT_EQ(got.w, 255);
    };
    near(t->PixelAt(4, 8), 220, 30, 20);   // left: red
    near(t->PixelAt(28, 8), 20, 30, 220);  // right: blue
    if (c.tolerance == 0) near(t->PixelAt(4, 0), 220, 200, 20);  // the first row is the top row
  }
}

TEST(ImageTest, BrokenPicturesGiveOneLogLineAndNoTexture) {
  const auto px = Pattern();
  const std::string png = Picture::EncodePng(32, 16, px.data());
  const std::string jpg = Jpeg(px, 32, 16);
  const std::string webp = WebP(px, 32, 16);
  std::string badTypePng = png;
  badTypePng[25] = 7;  // IHDR colour type 7 does not exist
  // A valid-looking PNG header that claims 100000 x 100000 pixels.
  std::string hugePng = png.substr(0, 33);
  hugePng[16] = 0x00, hugePng[17] = 0x01, hugePng[18] = static_cast<char>(0x86), hugePng[19] = static_cast<char>(0xA0);
  hugePng[20] = 0x00, hugePng[21] = 0x01, hugePng[22] = static_cast<char>(0x86), hugePng[23] = static_cast<char>(0xA0);
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty.png", ""},
      {"text.png", "this is not a picture at all"},
      {"header-only.png", png.substr(0, 8)},
      {"truncated.png", png.substr(0, png.size() / 2)},
      {"bad-colour-type.png", badTypePng},
      {"huge.png", hugePng},
      {"truncated.jpg", jpg.substr(0, 40)},
      {"truncated.webp", webp.substr(0, 20)},
      {"riff-not-webp.webp", std::string("RIFF\x10\0\0\0WEBPVP8 ", 16)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = Log::All().size();
    EXPECT_EQ(Picture::Decode(c.bytes, c.name), nullptr);
    EXPECT_EQ(Log::All().size(), before + 1);
    EXPECT_TRUE(LoggedSince(before, c.name));
  }
}

// Hostile structures found by fuzzing the earlier decoder: Huffman tables declaring more codes
// than a table holds, a scan naming a table no DHT segment defined, and a PNG chunk claiming a
// gigabyte in a few hundred bytes. Under the sanitizer build a fault here is a memory error.
TEST(ImageTest, HostileStructuresAreRefusedOrDecodedWhole) {
  const auto px = Pattern();
  const std::string jpg = Jpeg(px, 32, 16);
  const size_t dht = jpg.find("\xFF\xC4");
  ASSERT_NE(dht, std::string::npos);
  // The first table of the DHT segment: class/slot byte, 16 counts, then its values.
  size_t n0 = 0;
  for (int k = 0; k < 16; ++k) n0 += static_cast<unsigned char>(jpg[dht + 5 + k]);
  std::string tooManyCodes = jpg;
  for (int k = 0; k < 16; ++k) tooManyCodes[dht + 5 + k] = static_cast<char>(0xFF);
  std::string missingTable = jpg;
  const size_t second = dht + 4 + 17 + n0;
  ASSERT_EQ(static_cast<unsigned char>(jpg[second]), 0x10u);  // AC table 0
  missingTable[second] = 0x12;  // now defines AC table 2, which no scan uses
  std::string hugeChunk = Picture::EncodePng(32, 16, px.data());
  const size_t idat = hugeChunk.find("IDAT") - 4;
  hugeChunk[idat] = 0x40;  // claims a gigabyte in a few hundred bytes
  struct Case {
    const char* name;
    const std::string& bytes;
    bool mayDecode;  // libjpeg fills a missing table with the standard one, as motion JPEG needs
  } cases[] = {{"too-many-codes.jpg", tooManyCodes, false},
               {"missing-table.jpg", missingTable, true},
               {"huge-chunk.png", hugeChunk, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = Log::All().size();
    const auto tex = Picture::Decode(c.bytes, c.name);
    if (tex && c.mayDecode) {
      EXPECT_EQ(tex->width, 32);
      EXPECT_EQ(tex->pixels.size(), 32u * 16u * 4u);
    } else {
      EXPECT_EQ(tex, nullptr);
      EXPECT_TRUE(LoggedSince(before, c.name));
    }
  }
  EXPECT_TRUE(Picture::Decode(jpg, "intact.jpg")) << "the untouched file still decodes";
}

// A truncated JPEG is only a warning to libjpeg, which would draw the rest grey; a progressive
// file repeating a scan over and over would keep the decoder busy. Both are refused.
TEST(ImageTest, TruncatedAndRepeatingJpegsAreRefused) {
  const auto px = Pattern();
  const std::string jpg = Jpeg(px, 32, 16);
  const size_t sos = jpg.find("\xFF\xDA");
  ASSERT_NE(sos, std::string::npos);
  const std::string truncated = jpg.substr(0, sos + 40);
  std::ifstream in(std::string(CURBSIDE_TEST_DATA) + "/../../fuzz/corpus/fuzz_image/progressive.jpg", std::ios::binary);
  const std::string progressive((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(Picture::Decode(progressive, "progressive.jpg")) << "the fixture itself is a good file";
  // Its first scan (the DC coefficients) played 150 times before the rest.
  const size_t first = progressive.find("\xFF\xDA");
  const size_t second = progressive.find("\xFF\xDA", first + 2);
  ASSERT_NE(second, std::string::npos);
  std::string repeating = progressive.substr(0, first);
  for (int i = 0; i < 150; ++i) repeating += progressive.substr(first, second - first);
  repeating += progressive.substr(second);
  for (const auto& [name, bytes] : {std::pair<const char*, const std::string&>{"truncated.jpg", truncated},
                                    std::pair<const char*, const std::string&>{"repeating.jpg", repeating}}) {
    SCOPED_TRACE(name);
    const size_t before = Log::All().size();
    EXPECT_EQ(Picture::Decode(bytes, name), nullptr);
    EXPECT_TRUE(LoggedSince(before, name));
  }
}

TEST(ImageTest, PictureResourcesLoadOncePerFile) {
  const auto dir = std::filesystem::temp_directory_path() / "curbside-image-overlay";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "Textures");
  const auto px = Pattern();
  {
    std::ofstream(dir / "Textures" / "Stripes.webp", std::ios::binary) << WebP(px, 32, 16);
    std::ofstream(dir / "Textures" / "Broken.png", std::ios::binary) << "not a png";
  }
  Resources::SetOverlay(dir);
  Picture::ClearCache();
  auto a = Resources::Load<Texture>("textures/stripes");
  auto b = Picture::Load("Textures/Stripes");
  ASSERT_TRUE(a);
  EXPECT_EQ(a, b);  // shared, decoded once
  EXPECT_EQ(a->width, 32);
  const size_t before = Log::All().size();
  EXPECT_EQ(Picture::Load("Textures/Broken"), nullptr);
  EXPECT_TRUE(LoggedSince(before, "Textures/Broken"));
  EXPECT_EQ(Picture::Load("Textures/Missing"), nullptr);
  EXPECT_TRUE(LoggedSince(before, "Textures/Missing"));

  // Kept while held; once only the cache holds it, a sweep drops it and the file is read again.
  EXPECT_EQ(Picture::ReleaseUnused(), 0u);
  EXPECT_EQ(Picture::Load("Textures/Stripes"), a);
  a.reset();
  b.reset();
  EXPECT_EQ(Picture::ReleaseUnused(), 1u);
  std::weak_ptr<Texture> gone = Picture::Load("Textures/Stripes");
  auto again = gone.lock();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->width, 32);
  again.reset();
  Picture::ReleaseUnused();
  EXPECT_TRUE(gone.expired()) << "nothing else holds a dropped picture";
  Resources::SetOverlay("");
  std::filesystem::remove_all(dir);
}

TEST(ImageTest, PngWrittenToFileReadsBack) {
  const auto file = std::filesystem::temp_directory_path() / "curbside-image-test.png";
  auto t = Texture::FromPixels(32, 16, Pattern());
  ASSERT_TRUE(Picture::WritePng(file.string(), *t));
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto back = Picture::Decode(bytes, "back");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->pixels, t->pixels);
  std::filesystem::remove(file);
  // A texture without pixels (a render target) is refused with a log line.
  const size_t before = Log::All().size();
  EXPECT_FALSE(Picture::WritePng(file.string(), *Texture::CreateRenderTarget(8, 8)));
  EXPECT_GT(Log::All().size(), before);
}

TEST(TextureTest, UVRectCountsRowsFromTheTopAndVUpwards) {
  auto t = Texture::FromPixels(100, 50, std::vector<std::uint8_t>(100 * 50 * 4));
  // The top-left 10 x 5 pixels sit at the top of uv space.
  const Vec4 r = t->UVRect(0, 0, 10, 5);
  EXPECT_FLOAT_EQ(r.x, 0.0f);
  EXPECT_FLOAT_EQ(r.y, 0.9f);
  EXPECT_FLOAT_EQ(r.z, 0.1f);
  EXPECT_FLOAT_EQ(r.w, 1.0f);
}
