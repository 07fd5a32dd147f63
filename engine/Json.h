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

// The values of a text in the order the reader meets them, for readers that fill their own records
// without building a Json first. Numbers arrive narrowed as ParseJson narrows them.
class JsonEvents {
 public:
  virtual ~JsonEvents() = default;
  virtual void Null() = 0;
  virtual void Boolean(bool v) = 0;
  virtual void Integer(std::int64_t v) = 0;
  virtual void Unsigned(std::uint64_t v) = 0;
  virtual void Float(float v) = 0;
  virtual void String(std::string& v) = 0;  // may be moved from
  virtual void StartObject() = 0;
  virtual void Key(std::string& k) = 0;     // may be moved from
  virtual void EndObject() = 0;
  virtual void StartArray() = 0;
  virtual void EndArray() = 0;
};

// Reads `text` into `events` with the syntax, bounds and NUL handling of ParseJson. False on a
// syntax error or broken bound, with a short reason in `error`; the events met before it were
// delivered, so a reader keeps what it built apart until this answers true.
bool ReadJsonEvents(std::string_view text, JsonEvents& events, const JsonReadOptions& options,
                    std::string* error = nullptr, JsonReadNotes* notes = nullptr);

// Parses without throwing; an empty optional on any syntax error or broken bound. `error` receives
// a short reason.
std::optional<Json> ParseJson(std::string_view text, std::string* error = nullptr);
std::optional<Json> ParseJson(std::string_view text, std::string* error, const JsonReadOptions& options,
                              JsonReadNotes* notes = nullptr);

// Compact text (no white space), as every stored document is written.
std::string DumpJson(const Json& value);

}  // namespace engine
