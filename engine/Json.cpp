#include "engine/Json.h"

#include <cmath>
#include <cstdlib>

namespace engine {
namespace {

// Builds an engine::Json from the events of the library's own (double) parser, narrowing each
// float from its text and keeping count of depth and values.
class BoundedBuilder {
 public:
  BoundedBuilder(Json& root, const JsonReadOptions& options) : dom_(root, false), options_(options) {}

  using Wide = nlohmann::ordered_json;
  bool null() { return Count() && dom_.null(); }
  bool boolean(bool v) { return Count() && dom_.boolean(v); }
  bool number_integer(Wide::number_integer_t v) { return Count() && dom_.number_integer(v); }
  bool number_unsigned(Wide::number_unsigned_t v) { return Count() && dom_.number_unsigned(v); }
  bool number_float(Wide::number_float_t, const std::string& text) {
    // From the text, not from the double: one rounding, as a float parser would make.
    const float f = std::strtof(text.c_str(), nullptr);
    if (!std::isfinite(f) && !options_.wideNumbers) return Fail("number overflow parsing '" + text + "'");
    return Count() && dom_.number_float(f, text);
  }
  bool string(std::string& v) { return Count() && dom_.string(v); }
  bool binary(Wide::binary_t&) { return Fail("binary values are not JSON text"); }
  bool start_object(std::size_t n) { return Enter() && dom_.start_object(n); }
  bool key(std::string& k) { return dom_.key(k); }
  bool end_object() {
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t n) { return Enter() && dom_.start_array(n); }
  bool end_array() {
    --depth_;
    return dom_.end_array();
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

  nlohmann::detail::json_sax_dom_parser<Json> dom_;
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
