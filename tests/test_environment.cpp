// Every test binary starts the game's services as the host does, with a private data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "engine/Engine.h"
#include "engine/Storage.h"
#include "game/Game.h"

namespace {
class GameEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    dataDir_ = std::filesystem::temp_directory_path() / ("curbside-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dataDir_);
    engine::Storage::SetRoot(dataDir_);
    engine::Engine::headless = true;
    engine::RegisterEngineCommands();
    game::Boot();
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
  }

 private:
  std::filesystem::path dataDir_;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new GameEnvironment);
}  // namespace
