#pragma once
// What every tween test starts from: a fresh engine, no tweens left from the last test, the game
// clock at normal speed afterwards.
#include <gtest/gtest.h>

#include <string>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/tween/Tween.h"

class TweenFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Engine::ResetForTests();
    engine::TweenManager::Clear();
    engine::Log::Drain();
  }
  void TearDown() override {
    engine::TweenManager::Clear();
    engine::Time::timeScale = 1;
  }
  // True when a log line since the last call contains `part`.
  static bool Logged(const std::string& part) {
    for (auto& line : engine::Log::Drain())
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
};
