#pragma once
// The game's private data folder. Paths are relative to it ("/Json/userInfo.json" and
// "Json/userInfo.json" are the same file); a path that would leave the folder is refused.
// Every write goes to a temporary file in the same folder, is flushed, renamed over the old file
// and the folder synced, so a crash at any instant leaves either the old or the new file.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Storage {
 public:
  // Default: $XDG_DATA_HOME/curbside, else ~/.local/share/curbside.
  static void SetRoot(const std::filesystem::path& dir);
  static std::filesystem::path Root();
  static std::optional<std::filesystem::path> Resolve(std::string_view relPath);

  static bool WriteAtomic(std::string_view relPath, std::string_view data);
  // Whole file; empty optional when missing, unreadable or longer than maxBytes (then `tooBig`).
  static std::optional<std::string> Read(std::string_view relPath, size_t maxBytes = 1u << 20, bool* tooBig = nullptr);
  static bool Exists(std::string_view relPath);
  static bool Delete(std::string_view relPath);
  static bool CreateDirectory(std::string_view relPath);
  static bool Rename(std::string_view fromRel, std::string_view toRel);
};

}  // namespace engine
