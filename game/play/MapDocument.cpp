#include "game/play/MapDocument.h"

#include <cfenv>
#include <cmath>
#include <filesystem>
#include <limits>

#include "engine/Log.h"
#include "engine/Resources.h"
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
  out.reserve(it->size());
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
  if (text.size() > kMaxMapDocumentBytes) {
    Debug::Log("GameScene map " + context + " refused: " + std::to_string(text.size()) + " bytes, more than " +
               std::to_string(kMaxMapDocumentBytes));
    return false;
  }
  std::string err;
  engine::JsonReadOptions options;
  options.maxDepth = kMaxMapDepth;
  options.maxValues = kMaxMapValues;
  engine::JsonReadNotes notes;
  auto json = engine::ParseJson(text, &err, options, &notes);
  if (!json || !json->is_object()) {
    Debug::Log("GameScene map " + context + " is not a JSON object" + (err.empty() ? "" : ": " + err));
    return false;
  }
  if (notes.bytesAfterNul > 0)
    Debug::Log("GameScene map " + context + " has a NUL byte; the " + std::to_string(notes.bytesAfterNul) +
               " bytes after it were ignored");
  for (const char* key : {"InGamePlane", "InGameObject", "InGamePlayer", "InGameMissionObject"}) {
    auto it = json->find(key);
    if (it != json->end() && it->is_array() && it->size() > kMaxMapEntriesPerList) {
      Debug::Log("GameScene map " + context + " refused: \"" + key + "\" has " + std::to_string(it->size()) +
                 " entries, more than " + std::to_string(kMaxMapEntriesPerList));
      return false;
    }
  }
  ReadList(*json, "InGamePlane", out.InGamePlane, context);
  ReadList(*json, "InGameObject", out.InGameObject, context);
  ReadList(*json, "InGamePlayer", out.InGamePlayer, context);
  ReadList(*json, "InGameMissionObject", out.InGameMissionObject, context);
  return true;
}

MapLoad LoadMapDocument(const std::string& path, GSE_MainClass& out, std::string& why) {
  out = GSE_MainClass();
  const auto file = engine::Resources::Find(path, {".json", ".txt", ".bytes"});
  if (!file) {
    why = "no map document " + path;
    Debug::Log("GameScene map document cannot be found: " + path);
    return MapLoad::Missing;
  }
  // The size is known before a byte is read: a huge file costs nothing.
  std::error_code ec;
  const auto size = std::filesystem::file_size(*file, ec);
  if (!ec && size > kMaxMapDocumentBytes) {
    why = "the map document " + path + " has " + std::to_string(size) + " bytes, more than " +
          std::to_string(kMaxMapDocumentBytes);
    Debug::Log("GameScene map " + path + " refused: " + std::to_string(size) + " bytes, more than " +
               std::to_string(kMaxMapDocumentBytes));
    return MapLoad::Refused;
  }
  auto text = engine::Resources::ReadBytes(path, {".json", ".txt", ".bytes"}, kMaxMapDocumentBytes);
  if (!text) {
    why = "the map document " + path + " cannot be read (see the log)";
    return MapLoad::Refused;
  }
  if (text->empty()) {
    Debug::Log("GameScene map " + path + " is empty; the stage is built with nothing in it");
    return MapLoad::Empty;
  }
  if (!ReadMapDocument(*text, out, path)) {
    why = "the map document " + path + " is refused (see the log)";
    return MapLoad::Refused;
  }
  if (out.EntryCount() == 0) {
    Debug::Log("GameScene map " + path + " has no entries; the stage is built with nothing in it");
    return MapLoad::Empty;
  }
  return MapLoad::Ok;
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
