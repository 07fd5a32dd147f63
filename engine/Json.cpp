#include "engine/Json.h"

#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

namespace engine {
namespace {

// Builds an engine::Json from the events of the library's own (double) parser, narrowing each
// float from its text and keeping count of depth and values. Objects start with room for a few
// keys: an ordered object is a vector of (const key, value) pairs, which grows by copying every
// value in it, nested ones included.
class BoundedBuilder {
 public:
  BoundedBuilder(Json& root, const JsonReadOptions& options) : root_(root), options_(options) {}

  using Wide = nlohmann::ordered_json;
  bool null() { return Count() && Put(nullptr); }
  bool boolean(bool v) { return Count() && Put(v); }
  bool number_integer(Wide::number_integer_t v) { return Count() && Put(v); }
  bool number_unsigned(Wide::number_unsigned_t v) { return Count() && Put(v); }
  bool number_float(Wide::number_float_t, const std::string& text) {
    // From the text, not from the double: one rounding, as a float parser would make.
    const float f = std::strtof(text.c_str(), nullptr);
    if (!std::isfinite(f) && !options_.wideNumbers) return Fail("number overflow parsing '" + text + "'");
    return Count() && Put(f);
  }
  bool string(std::string& v) { return Count() && Put(std::move(v)); }
  bool binary(Wide::binary_t&) { return Fail("binary values are not JSON text"); }
  bool start_object(std::size_t) {
    if (!Enter()) return false;
    Json* o = Put(Json::object());
    o->get_ref<Json::object_t&>().reserve(kObjectRoom);
    stack_.push_back(o);
    return true;
  }
  bool key(std::string& k) {
    // As the library does: a repeated key keeps its place and takes the later value.
    element_ = &(*stack_.back())[k];
    return true;
  }
  bool end_object() {
    --depth_;
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) {
    if (!Enter()) return false;
    stack_.push_back(Put(Json::array()));
    return true;
  }
  bool end_array() {
    --depth_;
    stack_.pop_back();
    return true;
  }
  template <class E>
  bool parse_error(std::size_t, const std::string&, const E& ex) {
    if (error_.empty()) error_ = ex.what();
    return false;
  }

  const std::string& error() const { return error_; }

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

  Json& root_;
  std::vector<Json*> stack_;
  Json* element_ = nullptr;
  const JsonReadOptions& options_;
  std::size_t depth_ = 0, values_ = 0;
  std::string error_;
};

}  // namespace

std::optional<Json> ParseJson(std::string_view text, std::string* error) {
  return ParseJson(text, error, JsonReadOptions{});
}

std::optional<Json> ParseJson(std::string_view text, std::string* error, const JsonReadOptions& options,
                              JsonReadNotes* notes) {
  if (notes) *notes = JsonReadNotes{};
  // The parser stops at a NUL byte as at the end; say what that leaves out.
  if (const size_t nul = text.find('\0'); nul != std::string_view::npos) {
    if (notes) notes->bytesAfterNul = text.size() - nul - 1;
    text = text.substr(0, nul);
  }
  Json out;
  BoundedBuilder builder(out, options);
  const bool ok = nlohmann::ordered_json::sax_parse(text.begin(), text.end(), &builder);
  if (!ok) {
    if (error) *error = builder.error().empty() ? "syntax error" : builder.error();
    return std::nullopt;
  }
  return out;
}

std::string DumpJson(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace engine
