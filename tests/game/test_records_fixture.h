#pragma once
// A private data folder of its own for each test, and helpers to look at what was stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Storage.h"
#include "game/data/MainManager.h"

class RecordsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Engine::ResetForTests();
    oldRoot_ = engine::Storage::Root();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = oldRoot_ / (std::string("records-") + info->test_suite_name() + "-" + info->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    engine::Storage::SetRoot(dir_);
    // The audio manager may have installed its hooks; these tests run without sound and put
    // everything back afterwards.
    savedHooks_ = game::MainManager::audioHooks;
    savedRandom_ = game::MainManager::randomSource;
    savedClock_ = game::MainManager::clockSource;
    game::MainManager::randomSource = nullptr;
    game::MainManager::clockSource = nullptr;
    game::MainManager::audioHooks = {};
    logMark_ = engine::Log::All().size();
  }
  void TearDown() override {
    engine::Engine::ResetForTests();
    game::MainManager::randomSource = savedRandom_;
    game::MainManager::clockSource = savedClock_;
    game::MainManager::audioHooks = savedHooks_;
    engine::Storage::SetRoot(oldRoot_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Forgets every manager, as a restart of the game does.
  static void Restart() { engine::Engine::ResetForTests(); }

  std::filesystem::path File(const std::string& rel) const { return dir_ / rel; }
  bool Has(const std::string& rel) const { return std::filesystem::exists(File(rel)); }
  std::string Stored(const std::string& rel) const {
    std::ifstream in(File(rel), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  void Store(const std::string& rel, const std::string& bytes) const {
    std::filesystem::create_directories(File(rel).parent_path());
    std::ofstream(File(rel), std::ios::binary) << bytes;
  }
  // Files of the "/Json" folder whose names start with `prefix`.
  std::vector<std::string> JsonFiles(const std::string& prefix) const {
    std::vector<std::string> out;
    if (!std::filesystem::exists(dir_ / "Json")) return out;
    for (const auto& e : std::filesystem::directory_iterator(dir_ / "Json")) {
      const std::string name = e.path().filename().string();
      if (name.rfind(prefix, 0) == 0) out.push_back(name);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  // Log lines written during this test that contain `part`.
  std::vector<std::string> LogWith(const std::string& part) const {
    std::vector<std::string> out;
    const auto& all = engine::Log::All();
    for (size_t i = logMark_; i < all.size(); ++i)
      if (all[i].find(part) != std::string::npos) out.push_back(all[i]);
    return out;
  }

  std::filesystem::path oldRoot_, dir_;
  size_t logMark_ = 0;
  game::AudioHooks savedHooks_;
  std::function<std::int32_t(std::int32_t, std::int32_t)> savedRandom_;
  std::function<std::int64_t()> savedClock_;
};

// The documents a fresh installation stores, exactly.
inline const std::string kFreshUserInfo =
    R"({"saveCount":1,"gold":100,"itemList":[3],"score":[0,0],"everydayEventIndex":0,"rewardScore":0,)"
    R"("reviewCount":0,"lastAccessTimeReward":0,"carIndex":0,"carList":[true,false,false,false,false,false,false,)"
    R"(false,false,false,false,false,false,false,false,false],"stageGoldList":[],"starList":[]})";
inline const std::string kFreshHardInfo =
    R"({"isAgreeKr":false,"controlType":0,"sound_bgm":true,"sound_eff":true,"push":true,"cameraType":1,)"
    R"("cameraYRot":0.90757126,"cameraXRot":-1.5707964})";
