/*
 * Keeps a table of named commands and runs them from text: a script is cut into commands, a
 * command into words, the first word picks the handler and the rest become its arguments. Handlers
 * answer through Print, which writes to stdout or, while a capture is open, to a buffer. Table and
 * buffer sit in one static state, so a command must be registered before a line can use it.
 */
#include "engine/Console.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace engine {
namespace {
struct Command {
  std::string usage;
  Console::Handler handler;
};
struct ConsoleState {
  std::map<std::string, Command> commands;
  // Depth of open captures: Print reaches stdout only at 0, and a nested BeginCapture keeps the
  // lines already held.
  int capturing = 0;
  std::vector<std::string> captured;
};
ConsoleState& S() {
  static ConsoleState s;
  return s;
}
}  // namespace

void Console::Register(const std::string& name, const std::string& usage, Handler handler) {
  S().commands[name] = Command{usage, std::move(handler)};
}

std::vector<std::string> Console::Split(std::string_view line) {
  std::vector<std::string> out;
  std::string cur;
  bool inQuote = false, has = false;
  for (char c : line) {
    if (c == '"') {
      inQuote = !inQuote;
      // A quote alone begins a word, so "" yields an empty argument, while a"b c"d yields the
      // single word ab cd.
      has = true;
    } else if (!inQuote && (c == ' ' || c == '\t' || c == '\r')) {
      if (has) out.push_back(cur);
      cur.clear();
      has = false;
    } else {
      cur += c;
      has = true;
    }
  }
  if (has) out.push_back(cur);
  return out;
}

bool Console::Execute(std::string_view line) {
  auto args = Split(line);
  if (args.empty()) return true;
  auto it = S().commands.find(args[0]);
  if (it == S().commands.end()) {
    Print("unknown command: " + args[0] + " (try help)");
    return false;
  }
  args.erase(args.begin());
  it->second.handler(args);
  return true;
}

void Console::ExecuteScript(std::string_view text) {
  std::string cur;
  bool inQuote = false;
  auto flush = [&] {
    size_t b = cur.find_first_not_of(" \t\r");
    if (b != std::string::npos && cur[b] != '#') Execute(cur);
    cur.clear();
  };
  for (char c : text) {
    if (quitRequested()) return;
    if (c == '"') inQuote = !inQuote;
    if (!inQuote && (c == ';' || c == '\n')) {
      flush();
      // The command just run may have been quit, in which case the rest of the script is dropped.
      if (quitRequested()) return;
    } else {
      cur += c;
    }
  }
  if (!quitRequested()) flush();
}

void Console::Print(std::string_view line) {
  if (S().capturing > 0) {
    S().captured.emplace_back(line);
    return;
  }
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void Console::PrintUsage(const std::string& name) {
  auto it = S().commands.find(name);
  Print("usage: " + (it == S().commands.end() ? name : it->second.usage));
}

void Console::BeginCapture() {
  if (S().capturing++ == 0) S().captured.clear();
}

std::vector<std::string> Console::EndCapture() {
  if (S().capturing > 0) --S().capturing;
  auto out = std::move(S().captured);
  S().captured.clear();
  return out;
}

std::vector<std::string> Console::Names() {
  std::vector<std::string> out;
  for (auto& [k, v] : S().commands) out.push_back(v.usage);
  return out;
}

bool Console::ParseInt(const std::string& s, int& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(s.c_str(), &end, 10);
  // Where long has 64 bits, strtol accepts 2147483648 without an error, so the int range is
  // checked separately. A stop before the terminator, as in 12abc, also fails.
  if (errno != 0 || *end != '\0' || v < -2147483647L - 1 || v > 2147483647L) return false;
  out = static_cast<int>(v);
  return true;
}

bool Console::ParseFloat(const std::string& s, float& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  const float v = std::strtof(s.c_str(), &end);
  // An overflow such as 1e39 comes back infinite, and strtof also accepts the words inf and nan;
  // isfinite refuses them.
  if (*end != '\0' || !std::isfinite(v)) return false;
  out = v;
  return true;
}

}  // namespace engine
