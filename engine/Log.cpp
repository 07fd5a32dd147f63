/*
 * Appends lines to one shared list; Drain copies those past a cursor and moves it to the end,
 * while All exposes the list without touching the cursor.
 */
#include "engine/Log.h"

#include <cstdio>

namespace engine {
namespace {
struct LogState {
  std::vector<std::string> all;
  size_t drained = 0;
  bool echo = false;
};
LogState& State() {
  static LogState s;
  return s;
}
}  // namespace

void Log::Write(std::string_view line) {
  auto& s = State();
  s.all.emplace_back(line);
  if (s.echo) std::fprintf(stderr, "[log] %.*s\n", static_cast<int>(line.size()), line.data());
}

std::vector<std::string> Log::Drain() {
  auto& s = State();
  std::vector<std::string> out(s.all.begin() + static_cast<std::ptrdiff_t>(s.drained), s.all.end());
  s.drained = s.all.size();
  return out;
}

const std::vector<std::string>& Log::All() { return State().all; }

void Log::Clear() {
  auto& s = State();
  s.all.clear();
  // The cursor returns to zero with the list, or the next Drain would start past its end.
  s.drained = 0;
}

void Log::SetEcho(bool echoToStderr) { State().echo = echoToStderr; }

}  // namespace engine
