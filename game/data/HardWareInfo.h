#pragma once
// The settings record: sound switches, control layout and the last camera view. Stored whole as
// "/Json/hardwareInfo.json" when a setting changes.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Fields.h"

namespace Consts {

struct HardWareInfo {
  bool isAgreeKr = false;
  std::int32_t controlType = 0;
  bool sound_bgm = true;
  bool sound_eff = true;
  bool push = true;
  std::int32_t cameraType = 1;
  // Orbit camera angles in radians: 52 degrees up, -90 degrees round.
  float cameraYRot = 0.90757126f;
  float cameraXRot = -1.5707964f;

  void Fields(engine::FieldIO& io) {
    io("isAgreeKr", isAgreeKr);
    io("controlType", controlType);
    io("sound_bgm", sound_bgm);
    io("sound_eff", sound_eff);
    io("push", push);
    io("cameraType", cameraType);
    io("cameraYRot", cameraYRot);
    io("cameraXRot", cameraXRot);
  }

  // Layouts 0 and 1 and camera modes 0 to 3 exist; anything else falls back to the fresh value.
  std::vector<std::string> Mend();

  bool operator==(const HardWareInfo&) const = default;
};

std::string ToDocument(const HardWareInfo& info);

}  // namespace Consts
