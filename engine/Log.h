#pragma once
// The debug log: plain lines, kept in memory so the console and tests can read what was written
// since they last looked, and echoed to stderr when asked.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Log {
 public:
  static void Write(std::string_view line);
  // Lines written since the last Drain, in order.
  static std::vector<std::string> Drain();
  // Every line written since start-up (tests search it without disturbing Drain).
  static const std::vector<std::string>& All();
  static void Clear();
  static void SetEcho(bool echoToStderr);
};

}  // namespace engine

// Short form used by game code, after the engine's Debug.Log.
namespace Debug {
inline void Log(std::string_view line) { engine::Log::Write(line); }
}  // namespace Debug
