#pragma once
// The developer console: named commands with plain-text output, one result per line. Headless
// runs feed it from --exec/--exec-file; the window opens it with the backquote key.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Console {
 public:
  using Args = std::vector<std::string>;
  using Handler = std::function<void(const Args& args)>;
  static void Register(const std::string& name, const std::string& usage, Handler handler);
  // One command line; false when the command is unknown.
  static bool Execute(std::string_view line);
  // Commands separated by ';' or new lines; '#' starts a comment line. Stops after `quit`.
  static void ExecuteScript(std::string_view text);
  static std::vector<std::string> Split(std::string_view line);
  static void Print(std::string_view line);
  // Prints "usage: <usage>" for the command being run.
  static void PrintUsage(const std::string& name);
  // Output goes to stdout unless captured (tests).
  static void BeginCapture();
  static std::vector<std::string> EndCapture();
  static void RequestQuit() { quit_ = true; }
  static bool quitRequested() { return quit_; }
  static void ClearQuit() { quit_ = false; }
  static std::vector<std::string> Names();

  // Number parsing for handlers: false on anything that is not a whole, finite number.
  static bool ParseInt(const std::string& s, int& out);
  static bool ParseFloat(const std::string& s, float& out);

 private:
  static inline bool quit_ = false;
};

}  // namespace engine
