#pragma once
// Field-by-field reading and writing of plain records and component settings.
// A type lists its fields once, in declaration order, in `void Fields(FieldIO& io)`; the same
// list writes a JSON object (keys in that order) and reads one back, checking each value's type.
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/Json.h"
#include "engine/Math.h"

namespace engine {

class FieldIO;

template <class T>
concept HasFields = requires(T& t, FieldIO& io) { t.Fields(io); };

// Conversions of single values; FromJsonValue answers false (and leaves `out` unchanged) on a
// value of the wrong JSON type.
inline Json ToJsonValue(bool v) { return v; }
inline Json ToJsonValue(std::int32_t v) { return v; }
inline Json ToJsonValue(std::int64_t v) { return v; }
inline Json ToJsonValue(float v) { return v; }
inline Json ToJsonValue(const std::string& v) { return v; }
Json ToJsonValue(const Vec2& v);
Json ToJsonValue(const Vec3& v);
Json ToJsonValue(const Vec4& v);

bool FromJsonValue(const Json& j, bool& out);
bool FromJsonValue(const Json& j, std::int32_t& out);
bool FromJsonValue(const Json& j, std::int64_t& out);
bool FromJsonValue(const Json& j, float& out);
bool FromJsonValue(const Json& j, std::string& out);
bool FromJsonValue(const Json& j, Vec2& out);
bool FromJsonValue(const Json& j, Vec3& out);
bool FromJsonValue(const Json& j, Vec4& out);

template <class E>
  requires std::is_enum_v<E>
Json ToJsonValue(E v) {
  return static_cast<std::int32_t>(v);
}
template <class E>
  requires std::is_enum_v<E>
bool FromJsonValue(const Json& j, E& out) {
  std::int32_t i = 0;
  if (!FromJsonValue(j, i)) return false;
  out = static_cast<E>(i);
  return true;
}

template <HasFields R>
Json ToJsonValue(const R& r);
template <HasFields R>
bool FromJsonValue(const Json& j, R& out);

template <class T>
Json ToJsonValue(const std::vector<T>& v) {
  Json a = Json::array();
  for (const auto& e : v) a.push_back(ToJsonValue(e));
  return a;
}
template <class T>
bool FromJsonValue(const Json& j, std::vector<T>& out) {
  if (!j.is_array()) return false;
  std::vector<T> tmp(j.size());
  for (size_t i = 0; i < j.size(); ++i)
    if (!FromJsonValue(j[i], tmp[i])) return false;
  out = std::move(tmp);
  return true;
}
// std::vector<bool> packs its elements, so the element-wise form above cannot bind to them.
Json ToJsonValue(const std::vector<bool>& v);
bool FromJsonValue(const Json& j, std::vector<bool>& out);

// Mending of a number out of a field's range (integers saturate; a float beyond single precision
// keeps the field's current value). True when `j` is numbers of the field's kind and was mended.
template <class T>
bool MendJsonNumber(const Json&, T&) {
  return false;
}
bool MendJsonNumber(const Json& j, std::int32_t& out);
bool MendJsonNumber(const Json& j, float& out);
template <class T>
  requires(std::is_same_v<T, std::int32_t> || std::is_same_v<T, float>)
bool MendJsonNumber(const Json& j, std::vector<T>& out) {
  if (!j.is_array()) return false;
  std::vector<T> tmp(j.size());
  for (size_t i = 0; i < j.size(); ++i)
    if (!FromJsonValue(j[i], tmp[i]) && !MendJsonNumber(j[i], tmp[i])) return false;
  out = std::move(tmp);
  return true;
}

class FieldIO {
 public:
  // Writes every visited field into `dst` (made an object).
  static FieldIO Writer(Json& dst) { return FieldIO(&dst, nullptr); }
  // Reads the visited fields present in `src`; absent fields keep their values.
  static FieldIO Reader(const Json& src) { return FieldIO(nullptr, &src); }
  // A reader for stored records: a number out of its field's range is mended (see MendJsonNumber)
  // and noted, not an error.
  static FieldIO MendingReader(const Json& src) {
    FieldIO io(nullptr, &src);
    io.mendNumbers_ = true;
    return io;
  }

  bool reading() const { return src_ != nullptr; }

  template <class T>
  void operator()(const char* name, T& value) {
    if (dst_) {
      (*dst_)[name] = ToJsonValue(static_cast<const T&>(value));
      return;
    }
    visited_.emplace_back(name);
    auto it = src_->find(name);
    if (it == src_->end()) return;
    if (FromJsonValue(*it, value)) return;
    if (mendNumbers_ && MendJsonNumber(*it, value)) {
      mended_.push_back(std::string("field \"") + name + "\" held a number out of its range, mended to " +
                        DumpJson(ToJsonValue(static_cast<const T&>(value))));
      return;
    }
    errors_.push_back(std::string("field \"") + name + "\" has the wrong type");
  }

  // Type errors met while reading, one text per field.
  const std::vector<std::string>& errors() const { return errors_; }
  // Numbers mended by a MendingReader, one text per field.
  const std::vector<std::string>& mended() const { return mended_; }
  // Keys of the source object that no visited field matched.
  std::vector<std::string> UnknownKeys() const;

 private:
  FieldIO(Json* dst, const Json* src) : dst_(dst), src_(src) {
    if (dst_ && !dst_->is_object()) *dst_ = Json::object();
  }
  Json* dst_;
  const Json* src_;
  std::vector<std::string> visited_;
  std::vector<std::string> errors_;
  std::vector<std::string> mended_;
  bool mendNumbers_ = false;
};

template <HasFields R>
Json ToJsonValue(const R& r) {
  Json out = Json::object();
  FieldIO io = FieldIO::Writer(out);
  const_cast<R&>(r).Fields(io);
  return out;
}

template <HasFields R>
bool FromJsonValue(const Json& j, R& out) {
  if (!j.is_object()) return false;
  R tmp = out;
  FieldIO io = FieldIO::Reader(j);
  tmp.Fields(io);
  if (!io.errors().empty()) return false;
  out = std::move(tmp);
  return true;
}

// Reads a whole record; on failure `out` is unchanged and `errors` says why.
template <HasFields R>
bool ReadRecord(const Json& j, R& out, std::vector<std::string>* errors = nullptr) {
  if (!j.is_object()) {
    if (errors) errors->push_back("not a JSON object");
    return false;
  }
  R tmp = out;
  FieldIO io = FieldIO::Reader(j);
  tmp.Fields(io);
  if (!io.errors().empty()) {
    if (errors) *errors = io.errors();
    return false;
  }
  out = std::move(tmp);
  return true;
}

template <HasFields R>
Json WriteRecord(const R& r) {
  return ToJsonValue(r);
}

}  // namespace engine
