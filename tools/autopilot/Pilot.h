#pragma once
// Drives one map headless through the console's driving controls (`drive`, `pedal`, `lever`,
// `wheel`), closed loop: plans a path to each mission in turn, follows it, waits for moving
// obstacles, and parks with the lever at park.
#include <cstdint>
#include <string>
#include <vector>

namespace autopilot {

// How the car is driven. Ghost tracks of the multi maps are recorded in each of them
// (GhostRecorder.h).
struct Style {
  std::string name;
  double cruise = 2.0;   // m/s on open stretches
  double margin = 0.25;  // kept clear of solid footprints while planning, metres
};
// "careful", "steady" or "quick"; false for another name.
bool StyleNamed(const std::string& name, Style& out);

struct MapId {
  int gameMode = 0;  // GM_STAGE, GM_CHALLENGE, GM_MULTI
  std::int32_t number = 0;
  std::string label;  // "12", "M03", "challenge"
};
// "1".."600", "M01".."M50", "challenge"; false for anything else.
bool ParseMapId(const std::string& text, MapId& out);

struct RunOptions {
  Style style;
  double timeLimit = 300;  // game seconds per map (per bay in the challenge)
  std::uint32_t seed = 1;  // the challenge's parked cars
  // The challenge: only this bay of the remaining ones (index), or every one when -1.
  int challengeBay = -1;
  std::string screenshotPrefix;  // a chase-camera picture every few seconds when set
  std::string ghostDir;          // a won multi match writes its ghost track here when set
};

struct MapResult {
  std::string map;
  bool solved = false;
  std::string reason;  // why not, or empty
  double time = 0;     // game seconds to the last park
  int crashes = 0;
  double pathLength = 0;
  int directionChanges = 0;
  double clearance = 0;
  int missions = 0;
  int missionsDone = 0;
  int replans = 0;
  double waited = 0;  // game seconds held for moving obstacles
  std::vector<std::string> bays;  // the challenge's remaining bays, in order, when no bay was asked for
};

// Builds the map, drives it, and reports. Never hangs: the play stops at the time limit.
MapResult DriveMap(const MapId& map, const RunOptions& options);

}  // namespace autopilot
