#pragma once
// A car's track, one pose per play-clock tick (0.25 s). The play keeps its own track and the
// window of it meant for the opponent; the frames of the end (parked, out of lives) are marked.
#include <cstdint>
#include <vector>

#include "engine/Fields.h"
#include "engine/Math.h"

namespace Consts {

struct RecordCar {
  // Stored track: the number of frames. Window for the opponent: the absolute frame of its first
  // entry.
  std::int32_t length = 0;
  std::int32_t carIndex = -1;
  std::int32_t gameClearFrame = -1;
  std::int32_t gameOverFrame = -1;
  std::vector<engine::Vec3> listPosition;
  std::vector<engine::Vec3> listEulerAngles;

  void Fields(engine::FieldIO& io) {
    io("length", length);
    io("carIndex", carIndex);
    io("gameClearFrame", gameClearFrame);
    io("gameOverFrame", gameOverFrame);
    io("listPosition", listPosition);
    io("listEulerAngles", listEulerAngles);
  }
};

}  // namespace Consts
