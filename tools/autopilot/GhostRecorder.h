#pragma once
// Records the shipped ghost tracks of the multi maps: a won match's own track (the play keeps one
// pose per clock tick) written in the stored track form, one driving style per track number.
#include <filesystem>
#include <string>

#include "tools/autopilot/Pilot.h"

namespace game {
class GameView;
}

namespace autopilot {

// The track number a style records: careful 0, steady 1, quick 2; -1 for another name.
int GhostTrackIndex(const std::string& styleName);

// Makes `overlay` a resource overlay in which every shipped track is empty, so that the multi
// matches race against a ghost that stands still: a map's proof and a new track never depend on
// the tracks recorded before, nor on which of them the play draws.
bool RaceAgainstNoOne(const std::filesystem::path& overlay, std::string& why);

// Writes the match's track to `dir`/<map number>_<track number>.json (replacing it whole): a won
// match's track finishes where the car completed its missions; a match that ran out of time
// without a crash gives a track that never finishes (some maps are longer than a careful driver
// gets through in the clock's 60.9 s). Any other end (a crash, the play still running) writes
// nothing. False, with the reason, when nothing was written.
bool RecordGhostTrack(const game::GameView& view, const MapId& map, const Style& style, const std::string& dir,
                      std::string& why);

}  // namespace autopilot
