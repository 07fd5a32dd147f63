// The desktop program's --size option: the window's (or the offscreen picture's) size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/desktop/App.h"

namespace {

using curbside::desktop::AppOptions;
using curbside::desktop::ParseAppOptions;

bool Parse(std::vector<std::string> args, AppOptions& out, std::string& error) {
  args.insert(args.begin(), "curbside");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  return ParseAppOptions(static_cast<int>(argv.size()), argv.data(), out, error);
}

TEST(StartOptions, SizeIsWidthByHeightWithinTheWindowLimits) {
  struct Case {
    const char* text;
    int width, height;  // 0: refused
    const char* error;
  } cases[] = {
      {"1280x720", 1280, 720, ""},
      {"720x720", 720, 720, ""},
      {"2560X1080", 2560, 1080, ""},
      {"320x180", 320, 180, ""},
      {"8192x8192", 8192, 8192, ""},
      {"319x720", 0, 0, "--size 319x720: the width must be 320 to 8192 and the height 180 to 8192 pixels"},
      {"1280x179", 0, 0, "--size 1280x179: the width must be 320 to 8192 and the height 180 to 8192 pixels"},
      {"8193x720", 0, 0, "--size 8193x720: the width must be 320 to 8192 and the height 180 to 8192 pixels"},
      {"99999999999x720", 0, 0, "--size 99999999999x720: expected WIDTHxHEIGHT in pixels, e.g. 1280x720"},
      {"1280", 0, 0, "--size 1280: expected WIDTHxHEIGHT in pixels, e.g. 1280x720"},
      {"1280x", 0, 0, "--size 1280x: expected WIDTHxHEIGHT in pixels, e.g. 1280x720"},
      {"-1280x720", 0, 0, "--size -1280x720: expected WIDTHxHEIGHT in pixels, e.g. 1280x720"},
      {"1280x720x2", 0, 0, "--size 1280x720x2: expected WIDTHxHEIGHT in pixels, e.g. 1280x720"},
      {"12.5x720", 0, 0, "--size 12.5x720: expected WIDTHxHEIGHT in pixels, e.g. 1280x720"},
      {" 1280x720", 0, 0, "--size  1280x720: expected WIDTHxHEIGHT in pixels, e.g. 1280x720"},
  };
  for (const Case& c : cases) {
    AppOptions opt;
    std::string error;
    const bool ok = Parse({"--headless", "--size", c.text}, opt, error);
    EXPECT_EQ(ok, c.width > 0) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_EQ(opt.width, c.width) << c.text;
    EXPECT_EQ(opt.height, c.height) << c.text;
  }
  AppOptions opt;
  std::string error;
  EXPECT_FALSE(Parse({"--size"}, opt, error));
  EXPECT_EQ(error, "--size needs a value");
  EXPECT_TRUE(Parse({"--headless"}, opt, error));
  EXPECT_EQ(opt.width, 0) << "no --size keeps the default size";
}

}  // namespace
