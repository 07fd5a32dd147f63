#pragma once
// A car's track, one pose per play-clock tick (0.25 s). The play keeps its own track and the
// window of it meant for the opponent; the frames of the end (parked, out of lives) are marked.
//
// Track text: the fields as JSON keys in declaration order, every pose an object {"x","y","z"}.
// In the text positions and angles are the real values times 10: stored files hold them
// truncated to whole numbers, the windows sent to the opponent do not.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"

namespace Consts {

struct RecordCar {
  // Frames per track and per merge: ten minutes of ticks, far beyond a 60.9 s match. A peer's
  // window that reaches past it would make the track grow without end.
  static constexpr std::int32_t kMaxFrames = 2400;
  // Track texts are a few kilobytes; anything far bigger is not one.
  static constexpr size_t kMaxTextBytes = 512u * 1024u;
  // Positions and angles times 10 beyond this are not from a stage (100 km).
  static constexpr float kMaxScaledValue = 1e6f;

  // Stored track: the number of frames. Window for the opponent: the absolute frame of its first
  // entry.
  std::int32_t length = 0;
  std::int32_t carIndex = -1;
  std::int32_t gameClearFrame = -1;
  std::int32_t gameOverFrame = -1;
  std::vector<engine::Vec3> listPosition;
  std::vector<engine::Vec3> listEulerAngles;

  // Merges a run of frames that starts at absolute frame `frame`: frames already held are
  // overwritten, a gap after the last held frame is filled with even blends towards the first
  // new one (angles too, component by component, with no regard to the 360 degree wrap), and a
  // gap at the start of an empty list with copies of it. A run outside 0..kMaxFrames is refused
  // with a log line.
  void SetData(const std::vector<engine::Vec3>& pListPosition, const std::vector<engine::Vec3>& pListEulerAngle,
               std::int32_t frame);
  void SetData(const engine::Vec3& pPosition, const engine::Vec3& pEularAngle, std::int32_t frame);

  // Every position and angle times `factor`; with `truncate`, cut toward zero to whole numbers.
  void Scale(float factor, bool truncate = false);
  // Every position and angle divided by `divisor` (the text's tenths back to real units).
  void Divide(float divisor);
};

// The track text of `r`, values as they are held (whole values are written as whole numbers).
std::string ToTrackText(const RecordCar& r);
// Reads a track text, values as they are written. False, with the reason and `out` unchanged,
// for a text that is too big, not JSON, missing a list, with lists of different lengths, a pose
// that is not three numbers, a number out of range, more than kMaxFrames frames, or frame
// numbers below -1 (0 for `length`).
bool ParseTrackText(std::string_view text, RecordCar& out, std::string& why);

}  // namespace Consts
