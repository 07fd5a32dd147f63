#pragma once
// One JSON type for the whole game: ordered keys keep records in declaration order, and a float
// number type writes the shortest text that reads back to the same single-precision value.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <nlohmann/json.hpp>

namespace engine {

using Json = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool, std::int64_t,
                                  std::uint64_t, float>;

struct JsonReadOptions {
  // Numbers are read as the library reads them (double) and narrowed to single precision; one
  // beyond the float range becomes +-infinity for the field that holds it to mend or refuse,
  // instead of failing the whole text. Off: such a number is a syntax error.
  bool wideNumbers = false;
  // Bounds on what a text may build; 0 is no bound.
  std::size_t maxDepth = 0;   // arrays and objects inside each other
  std::size_t maxValues = 0;  // values of any kind, containers included
};

struct JsonReadNotes {
  // A NUL byte ends the text for the parser; what followed it was not read.
  std::size_t bytesAfterNul = 0;
};

// Parses without throwing; an empty optional on any syntax error or broken bound. `error` receives
// a short reason.
std::optional<Json> ParseJson(std::string_view text, std::string* error = nullptr);
std::optional<Json> ParseJson(std::string_view text, std::string* error, const JsonReadOptions& options,
                              JsonReadNotes* notes = nullptr);

// Compact text (no white space), as every stored document is written.
std::string DumpJson(const Json& value);

}  // namespace engine
