#pragma once
// One JSON type for the whole game: ordered keys keep records in declaration order, and a float
// number type writes the shortest text that reads back to the same single-precision value.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <nlohmann/json.hpp>

namespace engine {

using Json = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool, std::int64_t,
                                  std::uint64_t, float>;

// Parses without throwing; an empty optional on any syntax error. `error` receives a short reason.
std::optional<Json> ParseJson(std::string_view text, std::string* error = nullptr);

// Compact text (no white space), as every stored document is written.
std::string DumpJson(const Json& value);

}  // namespace engine
