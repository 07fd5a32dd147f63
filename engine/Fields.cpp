/*
 * Converts single values between C++ and JSON, with a type check on every read, and lists the
 * source keys a record did not ask for. FieldIO calls FromJsonValue for each field and, in a
 * mending reader, falls back to MendJsonNumber when that fails. Reads build their result aside or
 * test it first, so a refused value leaves the field as it was.
 */
#include "engine/Fields.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

Json ToJsonValue(const Vec2& v) { return Json::array({v.x, v.y}); }
Json ToJsonValue(const Vec3& v) { return Json::array({v.x, v.y, v.z}); }
Json ToJsonValue(const Vec4& v) { return Json::array({v.x, v.y, v.z, v.w}); }

bool FromJsonValue(const Json& j, bool& out) {
  if (!j.is_boolean()) return false;
  out = j.get<bool>();
  return true;
}

bool FromJsonValue(const Json& j, std::int64_t& out) {
  if (j.is_number_integer()) {
    // The JSON library keeps large positive integers as unsigned. The minimum is taken while still
    // unsigned, so 2^63 becomes 2^63 - 1 instead of turning negative in the cast.
    out = j.is_number_unsigned() ? static_cast<std::int64_t>(std::min<std::uint64_t>(
                                       j.get<std::uint64_t>(), std::numeric_limits<std::int64_t>::max()))
                                 : j.get<std::int64_t>();
    return true;
  }
  return false;
}

bool FromJsonValue(const Json& j, std::int32_t& out) {
  // Going through 64 bits lets 3000000000 be refused rather than wrapped. A number written as 5.0
  // is refused as well, since it is not stored as an integer.
  std::int64_t v = 0;
  if (!FromJsonValue(j, v)) return false;
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) return false;
  out = static_cast<std::int32_t>(v);
  return true;
}

bool FromJsonValue(const Json& j, float& out) {
  if (!j.is_number()) return false;
  const float v = j.get<float>();
  if (!std::isfinite(v)) return false;
  out = v;
  return true;
}

// Saturates: 3000000000 becomes 2147483647 and -3000000000 becomes -2147483648. A fraction is the
// wrong kind of number and stays an error.
bool MendJsonNumber(const Json& j, std::int32_t& out) {
  if (!j.is_number_integer()) return false;
  constexpr auto lo = std::numeric_limits<std::int32_t>::min(), hi = std::numeric_limits<std::int32_t>::max();
  if (j.is_number_unsigned()) out = j.get<std::uint64_t>() > static_cast<std::uint64_t>(hi) ? hi : j.get<std::int32_t>();
  else out = static_cast<std::int32_t>(std::clamp<std::int64_t>(j.get<std::int64_t>(), lo, hi));
  return true;
}

bool MendJsonNumber(const Json& j, float& out) {
  // Only a float can be out of range here (an integer always narrows to some float).
  if (!j.is_number_float() || std::isfinite(j.get<float>())) return false;
  (void)out;
  return true;
}

bool FromJsonValue(const Json& j, std::string& out) {
  if (!j.is_string()) return false;
  out = j.get<std::string>();
  return true;
}

namespace {
template <int N, class V>
bool FromArray(const Json& j, V& out) {
  // The length must match exactly; three numbers do not fit a Vec2.
  if (!j.is_array() || j.size() != N) return false;
  V tmp;
  for (int i = 0; i < N; ++i)
    if (!FromJsonValue(j[static_cast<size_t>(i)], tmp[i])) return false;
  out = tmp;
  return true;
}
}  // namespace

bool FromJsonValue(const Json& j, Vec2& out) { return FromArray<2>(j, out); }
bool FromJsonValue(const Json& j, Vec3& out) { return FromArray<3>(j, out); }
bool FromJsonValue(const Json& j, Vec4& out) { return FromArray<4>(j, out); }

Json ToJsonValue(const std::vector<bool>& v) {
  Json a = Json::array();
  for (bool e : v) a.push_back(e);
  return a;
}

bool FromJsonValue(const Json& j, std::vector<bool>& out) {
  if (!j.is_array()) return false;
  std::vector<bool> tmp(j.size());
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_boolean()) return false;
    tmp[i] = j[i].get<bool>();
  }
  out = std::move(tmp);
  return true;
}

// Meaningful only after the record's Fields has run, since that fills visited_; before then every
// key counts as unknown. A writer has no source and gets an empty list.
std::vector<std::string> FieldIO::UnknownKeys() const {
  std::vector<std::string> out;
  if (!src_ || !src_->is_object()) return out;
  for (auto it = src_->begin(); it != src_->end(); ++it)
    if (std::find(visited_.begin(), visited_.end(), it.key()) == visited_.end()) out.push_back(it.key());
  return out;
}

}  // namespace engine
