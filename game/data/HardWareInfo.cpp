/*
 * Resets out-of-range settings, reporting each change as a readable note, and writes the record as
 * JSON text.
 */
#include "game/data/HardWareInfo.h"

#include "engine/Json.h"

namespace Consts {

std::vector<std::string> HardWareInfo::Mend() {
  std::vector<std::string> fixes;
  // Fallbacks come from a fresh record, so the numbers in the notes must match the header's
  // initialisers.
  const HardWareInfo fresh;
  if (controlType != 0 && controlType != 1) {
    fixes.push_back("controlType " + std::to_string(controlType) + " is not a layout, set to 0");
    controlType = fresh.controlType;
  }
  if (cameraType < 0 || cameraType > 3) {
    fixes.push_back("cameraType " + std::to_string(cameraType) + " is not a camera mode, set to 1");
    cameraType = fresh.cameraType;
  }
  return fixes;
}

std::string ToDocument(const HardWareInfo& info) { return engine::DumpJson(engine::WriteRecord(info)); }

}  // namespace Consts
