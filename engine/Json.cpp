#include "engine/Json.h"

#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

namespace engine {
namespace {

// Takes the events of the library's own (double) parser, narrows each float from its text, keeps
// count of depth and values, and hands on what passes.
class BoundedReader {
 public:
  BoundedReader(JsonEvents& events, const JsonReadOptions& options) : events_(events), options_(options) {}

  using Wide = nlohmann::ordered_json;
  bool null() { return Count() && (events_.Null(), true); }
  bool boolean(bool v) { return Count() && (events_.Boolean(v), true); }
  bool number_integer(Wide::number_integer_t v) { return Count() && (events_.Integer(v), true); }
  bool number_unsigned(Wide::number_unsigned_t v) { return Count() && (events_.Unsigned(v), true); }
  bool number_float(Wide::number_float_t, const std::string& text) {
    // From the text, not from the double: one rounding, as a float parser would make.
    const float f = std::strtof(text.c_str(), nullptr);
    if (!std::isfinite(f) && !options_.wideNumbers) return Fail("number overflow parsing '" + text + "'");
    return Count() && (events_.Float(f), true);
  }
  bool string(std::string& v) { return Count() && (events_.String(v), true); }
  bool binary(Wide::binary_t&) { return Fail("binary values are not JSON text"); }
  bool start_object(std::size_t) { return Enter() && (events_.StartObject(), true); }
  bool key(std::string& k) {
    events_.Key(k);
    return true;
  }
  bool end_object() {
    --depth_;
    events_.EndObject();
    return true;
  }
  bool start_array(std::size_t) { return Enter() && (events_.StartArray(), true); }
  bool end_array() {
    --depth_;
    events_.EndArray();
    return true;
  }
  template <class E>
  bool parse_error(std::size_t, const std::string&, const E& ex) {
    if (error_.empty()) error_ = ex.what();
    return false;
  }

  const std::string& error() const { return error_; }

 private:
  bool Fail(std::string why) {
    if (error_.empty()) error_ = std::move(why);
    return false;
  }
  bool Count() {
    if (options_.maxValues && ++values_ > options_.maxValues)
      return Fail("more than " + std::to_string(options_.maxValues) + " values");
    return true;
  }
  bool Enter() {
    if (options_.maxDepth && ++depth_ > options_.maxDepth)
      return Fail("nested deeper than " + std::to_string(options_.maxDepth));
    return Count();
  }

  JsonEvents& events_;
  const JsonReadOptions& options_;
  std::size_t depth_ = 0, values_ = 0;
  std::string error_;
};

// Builds an engine::Json from the events. Objects start with room for a few keys: an ordered
// object is a vector of (const key, value) pairs, which grows by copying every value in it,
// nested ones included.
class JsonBuilder : public JsonEvents {
 public:
  explicit JsonBuilder(Json& root) : root_(root) {}

  void Null() override { Put(nullptr); }
  void Boolean(bool v) override { Put(v); }
  void Integer(std::int64_t v) override { Put(v); }
  void Unsigned(std::uint64_t v) override { Put(v); }
  void Float(float v) override { Put(v); }
  void String(std::string& v) override { Put(std::move(v)); }
  void StartObject() override {
    Json* o = Put(Json::object());
    o->get_ref<Json::object_t&>().reserve(kObjectRoom);
    stack_.push_back(o);
  }
  void Key(std::string& k) override {
    // As the library does: a repeated key keeps its place and takes the later value.
    element_ = &(*stack_.back())[k];
  }
  void EndObject() override { stack_.pop_back(); }
  void StartArray() override { stack_.push_back(Put(Json::array())); }
  void EndArray() override { stack_.pop_back(); }

 private:
  static constexpr std::size_t kObjectRoom = 4;

  // Where the next value goes: the root, the end of the open array, or the open object's key.
  template <class V>
  Json* Put(V&& v) {
    if (stack_.empty()) {
      root_ = Json(std::forward<V>(v));
      return &root_;
    }
    Json* top = stack_.back();
    if (top->is_array()) {
      auto& a = top->get_ref<Json::array_t&>();
      a.emplace_back(std::forward<V>(v));
      return &a.back();
    }
    *element_ = Json(std::forward<V>(v));
    return element_;
  }

  Json& root_;
  std::vector<Json*> stack_;
  Json* element_ = nullptr;
};

}  // namespace

bool ReadJsonEvents(std::string_view text, JsonEvents& events, const JsonReadOptions& options, std::string* error,
                    JsonReadNotes* notes) {
  if (notes) *notes = JsonReadNotes{};
  // The parser stops at a NUL byte as at the end; say what that leaves out.
  if (const size_t nul = text.find('\0'); nul != std::string_view::npos) {
    if (notes) notes->bytesAfterNul = text.size() - nul - 1;
    text = text.substr(0, nul);
  }
  BoundedReader reader(events, options);
  if (nlohmann::ordered_json::sax_parse(text.begin(), text.end(), &reader)) return true;
  if (error) *error = reader.error().empty() ? "syntax error" : reader.error();
  return false;
}

std::optional<Json> ParseJson(std::string_view text, std::string* error) {
  return ParseJson(text, error, JsonReadOptions{});
}

std::optional<Json> ParseJson(std::string_view text, std::string* error, const JsonReadOptions& options,
                              JsonReadNotes* notes) {
  Json out;
  JsonBuilder builder(out);
  if (!ReadJsonEvents(text, builder, options, error, notes)) return std::nullopt;
  return out;
}

std::string DumpJson(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace engine
