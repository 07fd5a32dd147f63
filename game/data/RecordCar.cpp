/*
 * Merges runs of poses into a car's two lists, rescales them, and turns a whole track into JSON
 * text and back. SetData checks a run against the frame limit, then hands each list to Merge,
 * which works from that list's own end. ToTrackText and ParseTrackText leave the values as they
 * are, so a caller that wants other units applies Scale or Divide itself. Parsing fills a separate
 * record and hands it over only once all checks have passed.
 */
#include "game/data/RecordCar.h"

#include <cmath>

#include "engine/Json.h"
#include "engine/Log.h"

namespace Consts {

namespace {

// The track of one list: overwrite what is held, blend across a gap, append the rest.
void Merge(std::vector<engine::Vec3>& list, const std::vector<engine::Vec3>& incoming, std::int32_t frame) {
  for (size_t i = 0; i < incoming.size(); ++i) {
    const engine::Vec3& v = incoming[i];
    // Only the first entry can meet a gap: once it is placed the list reaches past f, so later
    // entries overwrite or append.
    const auto f = static_cast<size_t>(frame) + i;
    if (f < list.size()) {
      list[f] = v;
      continue;
    }
    const size_t c = list.size();
    if (c == 0) {
      // With nothing held and frame 4, this makes four copies of v and the push below adds the
      // fifth at index 4. At frame 0 it adds none.
      list.assign(f, v);
    } else {
      const size_t last = c - 1;
      // Held as a copy, because push_back may move the storage and leave a reference into it
      // dangling.
      const engine::Vec3 from = list[last];
      while (list.size() < f) {
        // With last = 2 and f = 6, indices 3, 4 and 5 get weights 1/4, 2/4 and 3/4, and v itself
        // lands at 6.
        const float w = static_cast<float>(list.size() - last) / static_cast<float>(f - last);
        list.push_back(from + (v - from) * w);
      }
    }
    list.push_back(v);
  }
}

// The 2e9 bound keeps the integer cast in range. An infinity equals its own truncation but fails
// the bound, so it is returned as a float.
engine::Json Number(float v) {
  // Whole values (every stored value) are written as whole numbers: 123, not 123.0.
  if (std::trunc(v) == v && std::abs(v) < 2e9f) return static_cast<std::int64_t>(v);
  return v;
}

engine::Json Pose(const engine::Vec3& v) {
  engine::Json j = engine::Json::object();
  j["x"] = Number(v.x);
  j["y"] = Number(v.y);
  j["z"] = Number(v.z);
  return j;
}

engine::Json Poses(const std::vector<engine::Vec3>& list) {
  engine::Json a = engine::Json::array();
  for (const auto& v : list) a.push_back(Pose(v));
  return a;
}

bool ReadNumber(const engine::Json& j, float& out) {
  if (!j.is_number()) return false;
  const float v = j.get<float>();
  if (!std::isfinite(v) || std::abs(v) > RecordCar::kMaxScaledValue) return false;
  out = v;
  return true;
}

bool ReadPoses(const engine::Json& j, const char* key, std::vector<engine::Vec3>& out, std::string& why) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_array()) return why = std::string("no \"") + key + "\" list", false;
  // Checked before the reserve, so an oversized list costs no allocation here.
  if (it->size() > static_cast<size_t>(RecordCar::kMaxFrames))
    return why = std::string("\"") + key + "\" holds " + std::to_string(it->size()) + " frames, more than " +
                 std::to_string(RecordCar::kMaxFrames),
           false;
  out.clear();
  out.reserve(it->size());
  for (const auto& p : *it) {
    engine::Vec3 v(0);
    if (!p.is_object() || !p.contains("x") || !p.contains("y") || !p.contains("z") || !ReadNumber(p["x"], v.x) ||
        !ReadNumber(p["y"], v.y) || !ReadNumber(p["z"], v.z))
      return why = std::string("frame ") + std::to_string(out.size()) + " of \"" + key +
                   "\" is not three numbers within range",
             false;
    out.push_back(v);
  }
  return true;
}

bool ReadFrame(const engine::Json& j, const char* key, std::int32_t low, std::int32_t& out, std::string& why) {
  auto it = j.find(key);
  if (it == j.end()) return true;  // keeps the fresh value
  // The range is tested at 64 bits before narrowing: 4294967297 is refused instead of being stored
  // as 1.
  if (!it->is_number_integer() || it->get<std::int64_t>() < low || it->get<std::int64_t>() > RecordCar::kMaxFrames)
    return why = std::string("\"") + key + "\" is not a whole number from " + std::to_string(low) + " to " +
                 std::to_string(RecordCar::kMaxFrames),
           false;
  out = static_cast<std::int32_t>(it->get<std::int64_t>());
  return true;
}

}  // namespace

void RecordCar::SetData(const std::vector<engine::Vec3>& pListPosition, const std::vector<engine::Vec3>& pListEulerAngle,
                        std::int32_t frame) {
  // The longer list decides, so a run that does not fit is refused before either list has changed.
  // The sum is 64-bit and cannot overflow. One pose at frame 2399 still fits; two do not.
  const auto n = static_cast<std::int64_t>(std::max(pListPosition.size(), pListEulerAngle.size()));
  if (frame < 0 || frame + n > kMaxFrames) {
    Debug::Log("RecordCar SetData() : frames " + std::to_string(frame) + " to " + std::to_string(frame + n - 1) +
               " are outside 0.." + std::to_string(kMaxFrames - 1) + "; nothing merged");
    return;
  }
  Merge(listPosition, pListPosition, frame);
  Merge(listEulerAngles, pListEulerAngle, frame);
}

void RecordCar::SetData(const engine::Vec3& pPosition, const engine::Vec3& pEularAngle, std::int32_t frame) {
  SetData(std::vector<engine::Vec3>{pPosition}, std::vector<engine::Vec3>{pEularAngle}, frame);
}

void RecordCar::Scale(float factor, bool truncate) {
  for (auto* list : {&listPosition, &listEulerAngles})
    for (auto& v : *list) {
      // Truncation must follow the multiplication: 12.37 times 10 is cut to 123, and -0.57 times
      // 10 to -5.
      v *= factor;
      if (truncate) v = glm::trunc(v);
    }
}

void RecordCar::Divide(float divisor) {
  for (auto* list : {&listPosition, &listEulerAngles})
    for (auto& v : *list) v /= divisor;
}

std::string ToTrackText(const RecordCar& r) {
  engine::Json j = engine::Json::object();
  j["length"] = r.length;
  j["carIndex"] = r.carIndex;
  j["gameClearFrame"] = r.gameClearFrame;
  j["gameOverFrame"] = r.gameOverFrame;
  // The two lists are written as held, but ParseTrackText takes the text back only if they are
  // equally long.
  j["listPosition"] = Poses(r.listPosition);
  j["listEulerAngles"] = Poses(r.listEulerAngles);
  return engine::DumpJson(j);
}

bool ParseTrackText(std::string_view text, RecordCar& out, std::string& why) {
  if (text.size() > RecordCar::kMaxTextBytes)
    return why = "is " + std::to_string(text.size()) + " bytes, more than " + std::to_string(RecordCar::kMaxTextBytes),
           false;
  engine::JsonReadOptions options;
  options.maxDepth = 8;
  // A full track needs 2 x 2400 poses of one object and three numbers, 19200 values, against a
  // limit of 38464.
  options.maxValues = 16 * static_cast<size_t>(RecordCar::kMaxFrames) + 64;
  std::string error;
  auto json = engine::ParseJson(text, &error, options);
  if (!json) return why = "is not JSON (" + error + ")", false;
  if (!json->is_object()) return why = "is not a JSON object", false;
  RecordCar r;
  // Tested separately because ReadFrame accepts an absent key, which is right only for the two end
  // marks.
  if (!json->contains("length")) return why = "has no \"length\"", false;
  if (!ReadFrame(*json, "length", 0, r.length, why) || !ReadFrame(*json, "gameClearFrame", -1, r.gameClearFrame, why) ||
      !ReadFrame(*json, "gameOverFrame", -1, r.gameOverFrame, why))
    return false;
  if (auto it = json->find("carIndex"); it != json->end()) {
    if (!it->is_number_integer() || it->get<std::int64_t>() < -1 || it->get<std::int64_t>() > 1000)
      return why = "\"carIndex\" is not a car number", false;
    r.carIndex = static_cast<std::int32_t>(it->get<std::int64_t>());
  }
  if (!ReadPoses(*json, "listPosition", r.listPosition, why) || !ReadPoses(*json, "listEulerAngles", r.listEulerAngles, why))
    return false;
  // `length` is not compared with these sizes, since in an opponent's window it holds the first
  // frame, not a count.
  if (r.listPosition.size() != r.listEulerAngles.size())
    return why = "has " + std::to_string(r.listPosition.size()) + " positions but " +
                 std::to_string(r.listEulerAngles.size()) + " angles",
           false;
  out = std::move(r);
  return true;
}

}  // namespace Consts
