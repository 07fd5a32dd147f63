// Fuzz target for the ghost track text: the windows a peer sends during a multi match and the
// shipped track files. Beyond not crashing, an accepted track must be sound (equal lists, frame
// numbers in range, finite values), must survive a write and a read unchanged, and merging it
// into a track (as a received window) must keep that track within its bound.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/Log.h"
#include "game/data/RecordCar.h"

namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Consts::RecordCar t;
  std::string why;
  if (Consts::ParseTrackText(text, t, why)) {
    Require(t.listPosition.size() == t.listEulerAngles.size());
    Require(t.listPosition.size() <= static_cast<size_t>(Consts::RecordCar::kMaxFrames));
    Require(t.length >= 0 && t.length <= Consts::RecordCar::kMaxFrames);
    Require(t.gameClearFrame >= -1 && t.gameOverFrame >= -1);
    for (const auto* list : {&t.listPosition, &t.listEulerAngles})
      for (const auto& v : *list) Require(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    Consts::RecordCar back;
    Require(Consts::ParseTrackText(Consts::ToTrackText(t), back, why));
    Require(Consts::ToTrackText(back) == Consts::ToTrackText(t));

    // Merged as a received window into a track of a few frames.
    Consts::RecordCar track;
    track.SetData(engine::Vec3(1, 2, 3), engine::Vec3(0, 90, 0), 0);
    t.Divide(10.0f);
    track.SetData(t.listPosition, t.listEulerAngles, t.length);
    Require(track.listPosition.size() == track.listEulerAngles.size());
    Require(track.listPosition.size() <= static_cast<size_t>(Consts::RecordCar::kMaxFrames));
  } else {
    Require(!why.empty());
  }
  // The log keeps every line; a long run must not grow it without end.
  engine::Log::Clear();
  return 0;
}
