#pragma once
// A data folder of the fuzz run's own, made once and removed at exit: what a target saves never
// reaches a player's folder, and two runs on one machine never share one.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/Storage.h"

namespace fuzz {

inline void UseScratchStorage(const char* tag) {
  static const bool ready = [tag] {
    static const auto dir =
        std::filesystem::temp_directory_path() / ("curbside-fuzz-" + std::string(tag) + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    engine::Storage::SetRoot(dir);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    });
    return true;
  }();
  (void)ready;
}

}  // namespace fuzz
