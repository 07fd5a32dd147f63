// Fuzz target for the more-games catalogue document. The first byte chooses the player's country
// ('k' kr, 'n' none, anything else none given) and the platform (odd bytes iOS); the rest is the
// document. Beyond not crashing: the reader keeps at most its limit of games, never this app,
// never an entry without identifier, and every picture it means to cache has a safe file name.
// Nothing is fetched: the document's address is refused at once, and the picture downloads the
// reader starts are dropped before any frame could run them.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/Log.h"
#include "engine/Routine.h"
#include "engine/Storage.h"
#include "engine/net/Http.h"
#include "fuzz/FuzzScratch.h"
#include "game/bridge/MoreManager.h"

namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

constexpr const char* kOwnId = "com.example.curbside";

bool SafeCacheFile(const std::string& f) {
  return f.size() > 1 && f[0] == '/' && f.find('/', 1) == std::string::npos && f.find("..") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::UseScratchStorage("more");
  if (size == 0) return 0;
  const unsigned char selector = data[0];
  const std::string country = selector == 'k' ? "kr" : selector == 'n' ? "none" : "";
  const game::MOBI_OS os = selector % 2 ? game::_ios : game::_aos;
  game::MoreManager* more = game::MoreManager::Instance();
  // A refused address: the request fails at once and the reader gets the text below.
  more->connect_cdn(os, game::_png, game::_row, kOwnId, country, "http://cdn.example/more.json", false);
  more->setMoreJson(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  engine::Routines::StopAll(more->node());
  Require(engine::HttpRequest::inFlight() == 0);
  Require(more->games().size() <= game::MoreManager::kMaxGames);
  Require(!more->ready());
  for (const game::IconInfo& g : more->games()) {
    Require(!g.strPackage.empty() && g.strPackage != kOwnId);
    Require(!g.strImgfile.empty());
    const std::string file = game::MoreManager::CacheFileFor(g.strImgfile);
    Require(file.empty() || SafeCacheFile(file));
  }
  for (const game::etcInfo& f : more->frames()) {
    const std::string file = game::MoreManager::CacheFileFor(f.strfile);
    Require(file.empty() || SafeCacheFile(file));
  }
  engine::Log::Clear();
  return 0;
}
