// curbside_autopilot: drives maps headless and prints one CSV row per map (per bay in the
// challenge). See tools/autopilot/README.md.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <ompl/util/RandomNumbers.h>
#include <unistd.h>

#include "engine/Console.h"
#include "engine/Engine.h"
#include "engine/Storage.h"
#include "game/Game.h"
#include "game/data/MainManager.h"
#include "game/support/TextManager.h"
#include "tools/autopilot/GhostRecorder.h"
#include "tools/autopilot/Pilot.h"

namespace {

const char* kUsage =
    "usage: curbside_autopilot [--style careful|steady|quick] [--time-limit S] [--seed N]\n"
    "                          [--challenge-seeds A,B,..] [--sample K] [--all] [--header]\n"
    "                          [--bay NAME] [--screenshots PREFIX] [--record-ghosts DIR] MAP...\n"
    "  MAP: 1..600, M01..M50, challenge\n"
    "  --bay: in the challenge, only the bay of that name (\"ParkingArea 30\" or 30)\n"
    "  Multi matches are raced against a ghost that stands still.\n"
    "  --record-ghosts DIR: drives multi maps (all when none is given) and writes each match's track\n"
    "  to DIR/<map>_<k>.json, k 0 careful, 1 steady, 2 quick\n";

// Gives 651 names: 600 numbered maps, 50 multi maps with two-digit numbers, and the challenge.
std::vector<std::string> AllMaps() {
  std::vector<std::string> out;
  for (int i = 1; i <= 600; ++i) out.push_back(std::to_string(i));
  for (int i = 1; i <= 50; ++i) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "M%02d", i);
    out.push_back(buf);
  }
  out.push_back("challenge");
  return out;
}

// Quotes a field only when it holds a comma or a quote, and doubles the quotes inside: a"b becomes
// "a""b".
std::string Csv(const std::string& s) {
  if (s.find_first_of(",\"") == std::string::npos) return s;
  std::string o = "\"";
  for (char c : s) o += c == '"' ? std::string("\"\"") : std::string(1, c);
  return o + "\"";
}

// A par time a careful player can beat: the autopilot's time with room to spare, on 5 s steps.
int ParTime(double t) { return static_cast<int>(5 * std::ceil((t * 1.3 + 5) / 5)); }

// The table goes to standard output; everything else the game prints goes to standard error.
FILE* g_rows = stdout;

// The fields must keep the order of the header line in main. Flushing after every row keeps
// finished results if a later map brings the process down.
void PrintRow(const autopilot::MapResult& r, const std::string& style) {
  // A solved time of 40 s gives 40 * 1.3 + 5 = 57 and so a par of 60; an unsolved map prints par
  // 0.
  std::fprintf(g_rows, "%s,%s,%d,%s,%.2f,%d,%d,%.2f,%d,%.3f,%d,%d,%d,%.2f\n", Csv(r.map).c_str(), style.c_str(), r.solved ? 1 : 0,
              Csv(r.reason).c_str(), r.time, r.solved ? ParTime(r.time) : 0, r.crashes, r.pathLength,
              r.directionChanges, r.clearance, r.missions, r.missionsDone, r.replans, r.waited);
  std::fflush(g_rows);
}

}  // namespace

// Exit codes: 0 when nothing failed, 1 when a drive or the setup failed, 2 for wrong arguments.
int main(int argc, char** argv) {
  autopilot::RunOptions opt;
  autopilot::StyleNamed("steady", opt.style);
  std::vector<std::string> maps;
  std::vector<std::uint32_t> challengeSeeds = {1, 2, 3};
  std::string onlyBay;
  int sample = 0;
  bool header = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Moves the loop's own index on, so the value is not read again as an option or a map. A
    // missing value ends the program here.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n%s", a.c_str(), kUsage);
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--style") {
      const std::string s = value();
      if (!autopilot::StyleNamed(s, opt.style)) {
        std::fprintf(stderr, "unknown style %s\n%s", s.c_str(), kUsage);
        return 2;
      }
    } else if (a == "--time-limit") {
      opt.timeLimit = std::atof(value().c_str());
      // Written as a negation so that NaN is caught too. Text that is no number reads as 0 and
      // also falls back to 300.
      if (!(opt.timeLimit > 0)) opt.timeLimit = 300;
    } else if (a == "--seed") {
      opt.seed = static_cast<std::uint32_t>(std::strtoul(value().c_str(), nullptr, 10));
    } else if (a == "--challenge-seeds") {
      // A given list replaces the default seeds 1, 2, 3 instead of adding to them.
      challengeSeeds.clear();
      const std::string v = value();
      for (size_t p = 0; p < v.size();) {
        // The last piece has no comma, so the end of the string closes it. For "4,7" the pieces
        // are [0, 1) and [2, 3), and p = 4 ends the loop.
        const size_t q = std::min(v.find(',', p), v.size());
        challengeSeeds.push_back(static_cast<std::uint32_t>(std::strtoul(v.substr(p, q - p).c_str(), nullptr, 10)));
        p = q + 1;
      }
    } else if (a == "--bay") {
      onlyBay = value();
    } else if (a == "--sample") {
      sample = std::atoi(value().c_str());
    } else if (a == "--all") {
      // Replaces the maps named before it; names that follow are still added.
      maps = AllMaps();
    } else if (a == "--header") {
      header = true;
    } else if (a == "--screenshots") {
      opt.screenshotPrefix = value();
    } else if (a == "--record-ghosts") {
      opt.ghostDir = value();
    } else if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "unknown option %s\n%s", a.c_str(), kUsage);
      return 2;
    } else {
      maps.push_back(a);
    }
  }
  // Drawn only after all arguments are read, so --seed may stand before or after --sample.
  if (sample > 0) {
    // The sample is chosen by the run's seed, so a failing CI run can be repeated exactly.
    std::vector<std::string> all = AllMaps();
    std::mt19937 rng(opt.seed);
    std::shuffle(all.begin(), all.end(), rng);
    // A sample larger than the full list is cut to the whole list, in shuffled order.
    all.resize(std::min<size_t>(all.size(), static_cast<size_t>(sample)));
    maps.insert(maps.end(), all.begin(), all.end());
    // Goes to standard error, to keep the table on standard output free of it.
    std::fprintf(stderr, "sample of %d maps by seed %u:", sample, opt.seed);
    for (const auto& m : all) std::fprintf(stderr, " %s", m.c_str());
    std::fprintf(stderr, "\n");
  }
  if (!opt.ghostDir.empty()) {
    if (maps.empty())
      for (int i = 1; i <= 50; ++i) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "M%02d", i);
        maps.push_back(buf);
      }
    // All names are checked before the first drive, so a wrong one ends the run before any track
    // is recorded.
    for (const std::string& m : maps)
      if (autopilot::MapId id; !autopilot::ParseMapId(m, id) || id.gameMode != 2) {
        std::fprintf(stderr, "--record-ghosts records multi maps only, not %s\n%s", m.c_str(), kUsage);
        return 2;
      }
  }
  // --header without maps is a valid call that prints just the column names.
  if (maps.empty() && !header) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  // Text still buffered must leave before the descriptor is swapped, or it would come out on
  // standard error.
  std::fflush(stdout);
  // The copy keeps the real standard output for the rows, then descriptor 1 is pointed at standard
  // error. The game's own prints are diverted this way without changing the game.
  const int rowsFd = ::dup(STDOUT_FILENO);
  if (rowsFd >= 0 && ::dup2(STDERR_FILENO, STDOUT_FILENO) >= 0)
    if (FILE* f = ::fdopen(rowsFd, "w")) g_rows = f;
  // OMPL derives the seeds of its generators from this one, so it has to be set before a planner
  // creates any.
  ompl::RNG::setSeed(opt.seed);
  // A private save folder: the autopilot never touches a player's progress.
  char dir[] = "/tmp/curbside-autopilot-XXXXXX";
  // mkdtemp writes the final name over the X's, which is why `dir` is a writable array and not a
  // string literal.
  if (!::mkdtemp(dir)) {
    std::fprintf(stderr, "cannot make a save folder\n");
    return 1;
  }
  // Comes before game::Boot, so whatever start-up loads or stores already uses this folder.
  engine::Storage::SetRoot(dir);
  // A map is proven, and a ghost track recorded, against a ghost that stands still: the drawn
  // opponent is no part of the map, and a quick ghost would end a careful drive early.
  if (std::string why; !autopilot::RaceAgainstNoOne(std::filesystem::path(dir) / "overlay", why)) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 1;
  }
  engine::Engine::headless = true;
  engine::RegisterEngineCommands();
  game::Boot();
  // No host reports a language here: the screenshots' texts in English, as a host would set them.
  game::MainManager::Instance()->language = Consts::LANGUAGE::EN;
  game::TextManager::Instance()->ReadTextData(Consts::LANGUAGE::EN);
  lang::Lang::ReloadLanguage();

  if (header)
    std::fprintf(g_rows, "map,style,solved,reason,time,par,crashes,path_length,direction_changes,clearance,missions,"
                "missions_done,replans,waited\n");
  int failed = 0;
  for (const std::string& name : maps) {
    autopilot::MapId id;
    // A wrong name gets a row of its own and counts as failed, and the remaining maps are still
    // driven.
    if (!autopilot::ParseMapId(name, id)) {
      autopilot::MapResult r;
      r.map = name;
      r.reason = "not a map name";
      PrintRow(r, opt.style.name);
      ++failed;
      continue;
    }
    // Mode 1 is the challenge, which takes one drive per bay and seed; other maps take one drive
    // and one row.
    if (id.gameMode != 1) {
      const autopilot::MapResult r = autopilot::DriveMap(id, opt);
      PrintRow(r, opt.style.name);
      failed += r.solved ? 0 : 1;
      continue;
    }
    for (std::uint32_t seed : challengeSeeds) {
      autopilot::RunOptions o = opt;
      o.seed = seed;
      // With -1 the call serves only to list the lot's bays, and its result is not printed. The
      // bays are then driven by index with the same seed, so the index has to mean the same bay in
      // both calls.
      o.challengeBay = -1;
      const std::vector<std::string> names = autopilot::DriveMap(id, o).bays;
      const int bays = static_cast<int>(names.size());
      if (bays <= 0) {
        autopilot::MapResult r;
        r.map = name + "/" + std::to_string(seed);
        r.reason = "the lot has no free bay";
        PrintRow(r, opt.style.name);
        ++failed;
      }
      int driven = 0;
      for (int b = 0; b < bays; ++b) {
        const std::string& bay = names[static_cast<size_t>(b)];
        // The leading space makes "30" match "ParkingArea 30" but not "ParkingArea 130". The full
        // name matches as well.
        if (!onlyBay.empty() && bay != onlyBay && !bay.ends_with(" " + onlyBay)) continue;
        o.challengeBay = b;
        const autopilot::MapResult r = autopilot::DriveMap(id, o);
        PrintRow(r, opt.style.name);
        failed += r.solved ? 0 : 1;
        ++driven;
      }
      // An empty lot was already counted above, so it is kept out here and fails only once per
      // seed.
      if (bays > 0 && driven == 0) {
        // A parked car of this layout may stand in it, or there is no such bay.
        std::fprintf(stderr, "challenge/%u: no free bay named %s\n", seed, onlyBay.c_str());
        ++failed;
      }
    }
  }
  // The game shuts down before its save folder is deleted, so it does not lose the folder while
  // still running.
  game::Shutdown();
  std::error_code ec;
  // With the error code a failed removal throws nothing and leaves the exit code to the drives
  // alone.
  std::filesystem::remove_all(dir, ec);
  return failed == 0 ? 0 : 1;
}
