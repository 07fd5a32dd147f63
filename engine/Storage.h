#pragma once
// The game's private data folder. Paths are relative to it ("/Json/userInfo.json" and
// "Json/userInfo.json" are the same file); a path that would leave the folder is refused.
// Every write goes to a temporary file in the same folder, is flushed, renamed over the old file
// and the folder synced, so a crash at any instant leaves either the old or the new file.
// Every failure is logged with the file and the system's reason.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Test seam: sees each step of the storage's work on the file system. Tests inject failures
// through it (an I/O error, a full disk), and the power-cut simulation keeps its model of what a
// disk would still hold. The game runs without one.
class StorageObserver {
 public:
  enum class Op { Open, Read, Write, Sync, Rename, SyncDir, Remove };
  virtual ~StorageObserver() = default;
  // Before the step; a non-zero errno value makes the step fail with that error.
  virtual int Before(Op, const std::filesystem::path&) { return 0; }
  // After the step succeeded (for Rename the path is the target).
  virtual void After(Op, const std::filesystem::path&) {}
};

class Storage {
 public:
  // Default: $XDG_DATA_HOME/curbside (an absolute $XDG_DATA_HOME only), else ~/.local/share/curbside;
  // empty when neither is set.
  static void SetRoot(const std::filesystem::path& dir);
  static std::filesystem::path Root();
  static std::filesystem::path DefaultRoot();
  // Makes the folder (and its parents) and checks that files can be made in it. False, with the
  // reason, for an empty or relative path, or one that is not a usable folder.
  static bool PrepareRoot(const std::filesystem::path& dir, std::string& why);
  static std::optional<std::filesystem::path> Resolve(std::string_view relPath);

  static bool WriteAtomic(std::string_view relPath, std::string_view data);

  enum class ReadStatus { Ok, Missing, Unreadable, TooBig };
  struct ReadResult {
    ReadStatus status = ReadStatus::Missing;
    std::string data;
    // The system's reason when the file is missing or cannot be read ("Permission denied").
    std::string reason;
  };
  // Missing means only that nothing is there; a file (or folder) that exists and cannot be read
  // is Unreadable.
  static ReadResult ReadFile(std::string_view relPath, size_t maxBytes = 1u << 20);
  // Whole file; empty optional when missing, unreadable or longer than maxBytes (then `tooBig`).
  static std::optional<std::string> Read(std::string_view relPath, size_t maxBytes = 1u << 20, bool* tooBig = nullptr);
  static bool Exists(std::string_view relPath);
  static bool Delete(std::string_view relPath);
  static bool CreateDirectory(std::string_view relPath);
  static bool Rename(std::string_view fromRel, std::string_view toRel);

  static void SetObserver(StorageObserver* observer);
};

}  // namespace engine
