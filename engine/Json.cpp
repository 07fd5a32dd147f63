#include "engine/Json.h"

namespace engine {

std::optional<Json> ParseJson(std::string_view text, std::string* error) {
  Json out = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (out.is_discarded()) {
    if (error) {
      // Re-run with exceptions only to get a readable reason; the parser is not in a hot path.
      try {
        auto ignored = Json::parse(text.begin(), text.end());
        (void)ignored;
      } catch (const std::exception& e) {
        *error = e.what();
      }
    }
    return std::nullopt;
  }
  return out;
}

std::string DumpJson(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace engine
