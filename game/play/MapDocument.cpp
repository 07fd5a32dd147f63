#include "game/play/MapDocument.h"

#include <cfenv>
#include <cmath>
#include <limits>

#include "engine/Log.h"
#include "game/data/GameTypes.h"

namespace game {
namespace {
void ReadList(const engine::Json& doc, const char* key, std::vector<GSE_SubClass>& out, const std::string& ctx) {
  out.clear();
  auto it = doc.find(key);
  if (it == doc.end() || it->is_null()) return;
  if (!it->is_array()) {
    Debug::Log("GameScene map " + ctx + ": \"" + key + "\" is not a list; read as empty");
    return;
  }
  for (size_t i = 0; i < it->size(); ++i) {
    const engine::Json& ej = (*it)[i];
    GSE_SubClass e;
    std::vector<std::string> errors;
    const std::string where = "GameScene map " + ctx + ": " + key + "[" + std::to_string(i) + "]";
    if (!engine::ReadRecord(ej, e, &errors)) {
      Debug::Log(where + " skipped: " + (errors.empty() ? std::string("bad entry") : errors.front()));
      continue;
    }
    if (e.Transform.size() < 9) {
      Debug::Log(where + " skipped: \"Transform\" has " + std::to_string(e.Transform.size()) + " numbers, needs 9");
      continue;
    }
    out.push_back(std::move(e));
  }
}
}  // namespace

bool ReadMapDocument(std::string_view text, GSE_MainClass& out, const std::string& context) {
  out = GSE_MainClass();
  std::string err;
  auto json = engine::ParseJson(text, &err);
  if (!json || !json->is_object()) {
    Debug::Log("GameScene map " + context + " is not a JSON object" + (err.empty() ? "" : ": " + err));
    return false;
  }
  ReadList(*json, "InGamePlane", out.InGamePlane, context);
  ReadList(*json, "InGameObject", out.InGameObject, context);
  ReadList(*json, "InGamePlayer", out.InGamePlayer, context);
  ReadList(*json, "InGameMissionObject", out.InGameMissionObject, context);
  return true;
}

std::string WriteMapDocument(const GSE_MainClass& doc) { return engine::DumpJson(engine::WriteRecord(doc)); }

std::string MapDocumentPath(int gameMode, std::int32_t stageNumber) {
  if (gameMode == GM_CHALLENGE) return "Json/mapData/challenge";
  if (gameMode == GM_MULTI) {
    std::string n = std::to_string(stageNumber);
    if (stageNumber >= 0 && n.size() < 2) n = "0" + n;
    return "Json/mapData/M" + n;
  }
  return "Json/mapData/" + std::to_string(stageNumber);
}

EntryPose PoseOf(const GSE_SubClass& e) {
  auto v = [&](size_t i) { return static_cast<float>(e.Transform[i]) / 10.0f; };
  return EntryPose{engine::Vec3(v(0), v(1), v(2)), engine::Vec3(v(3), v(4), v(5)), engine::Vec3(v(6), v(7), v(8))};
}

float EntryOption(const GSE_SubClass& e, size_t i) {
  if (i >= e.Option.size()) return 0;
  return static_cast<float>(e.Option[i] / 10);
}

std::int32_t ToMapInt(float value) {
  const float scaled = value * 10.0f;
  if (!std::isfinite(scaled)) return 0;
  const float r = std::nearbyint(scaled);  // the default rounding mode sends halves to even
  if (r >= 2147483520.0f) return std::numeric_limits<std::int32_t>::max();
  if (r <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(r);
}

}  // namespace game
