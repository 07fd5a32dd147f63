/*
 * Prepares and saves the ghost tracks of the multi maps, as one JSON file per map and driving
 * style. One function fills an overlay folder with blank tracks and switches the engine's
 * resources to it; the other checks how a match ended, then stores its recorded poses. Both build
 * file names through the same helper, and report failure by filling `why` and returning false.
 */
#include "tools/autopilot/GhostRecorder.h"

#include <cstdio>
#include <fstream>
#include <system_error>

#include "engine/Resources.h"
#include "game/data/FileManager.h"
#include "game/data/GameTypes.h"
#include "game/data/MetaInfo.h"
#include "game/play/GameView.h"

namespace autopilot {

namespace {
// The map number is not padded: map 7 with track 2 gives 7_2.json.
std::string TrackName(std::int32_t map, int k) { return std::to_string(map) + "_" + std::to_string(k) + ".json"; }
}  // namespace

int GhostTrackIndex(const std::string& styleName) {
  if (styleName == "careful") return 0;
  if (styleName == "steady") return 1;
  if (styleName == "quick") return 2;
  return -1;
}

bool RaceAgainstNoOne(const std::filesystem::path& overlay, std::string& why) {
  const std::filesystem::path folder = overlay / "Json" / "recordData";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // The comma operator sets `why` first, then yields false as the result.
  if (ec) return why = "cannot make " + folder.string() + ": " + ec.message(), false;
  for (std::int32_t map = 1; map <= Consts::MetaInfo::multiStageCount; ++map)
    for (int k = 0; k < game::FileManager::kShippedTracks; ++k) {
      std::ofstream empty(folder / TrackName(map, k), std::ios::trunc);
      if (!empty) return why = "cannot write into " + folder.string(), false;
    }
  // Switched on only once each blank file has been opened, so a failed return leaves the
  // resources' overlay as it was.
  engine::Resources::SetOverlay(overlay);
  return true;
}

bool RecordGhostTrack(const game::GameView& view, const MapId& map, const Style& style, const std::string& dir,
                      std::string& why) {
  const int k = GhostTrackIndex(style.name);
  if (k < 0) return why = "style " + style.name + " records no track", false;
  if (view._gP != GP_GAMEEND) return why = "the match has not ended", false;
  if (view.GetLives() < 1) return why = "the car crashed", false;
  // A copy, so the finish marks set below leave the view's own record untouched.
  Consts::RecordCar track = view._myRecord;
  if (track.listPosition.empty()) return why = "the play recorded no track", false;
  // The end as a recording play marks it: the tick count when the car completed its missions.
  const bool won = view._remainMissionCount < 1;
  track.gameClearFrame = won ? view._ghostFrame : -1;
  track.gameOverFrame = -1;
  const std::string text = game::FileManager::StoredTrackText(track);

  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const std::filesystem::path target = std::filesystem::path(dir) / TrackName(map.number, k);
  const std::filesystem::path temp = target.string() + ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text << '\n';
    // Pushes buffered text out now, so that a failed write shows in the stream check below.
    out.flush();
    if (!out) return why = "cannot write " + temp.string(), false;
  }
  // The inner block has closed the stream by now; renaming within one folder means a failed write
  // never damages an existing track.
  std::filesystem::rename(temp, target, ec);
  if (ec) return why = "cannot replace " + target.string() + ": " + ec.message(), false;
  const std::string end = won ? "finished at frame " + std::to_string(track.gameClearFrame) : "never finishes";
  std::fprintf(stderr, "ghost track %s: %zu frames, %s\n", target.string().c_str(), track.listPosition.size(), end.c_str());
  return true;
}

}  // namespace autopilot
