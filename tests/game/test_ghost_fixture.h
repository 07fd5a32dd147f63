/*
 * Builds the inputs and checks that the ghost tests share: straight tracks whose pose at frame i
 * lies at z = i, lists made from x values alone, and searches of the engine log from a saved
 * position. The fixture gives each process its own overlay directory, in which tests place track
 * files as resources. That directory must exist before a track is shipped, so derived fixtures run
 * this SetUp first and this TearDown last.
 */
#pragma once
// Shared by the ghost tests: small tracks, log checks, and a fixture whose resource overlay holds
// the shipped tracks a test needs.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/Console.h"
#include "engine/Engine.h"
#include "engine/Json.h"
#include "engine/Layers.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Screen.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/EventSystem.h"
#include "game/bridge/AdaptManager.h"
#include "game/bridge/HostActivity.h"
#include "game/data/FileManager.h"
#include "game/data/MetaInfo.h"
#include "game/data/RecordCar.h"
#include "game/play/GameScene.h"
#include "game/play/GameView.h"
#include "game/play/GhostObject.h"
#include "game/ui/UIManager.h"
#include "game/ui/UISafearea.h"
#include "game/vehicle/PlayerController.h"
#include "tests/game/test_records_fixture.h"


inline std::vector<engine::Vec3> Xs(std::vector<float> xs) {
  std::vector<engine::Vec3> out;
  for (float x : xs) out.emplace_back(x, 0, 0);
  return out;
}

inline std::vector<float> XsOf(const std::vector<engine::Vec3>& list) {
  std::vector<float> out;
  for (const auto& v : list) out.push_back(v.x);
  return out;
}

inline void ExpectNear(const engine::Vec3& a, const engine::Vec3& b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// A straight track along +z, one metre per frame, in real units.
inline Consts::RecordCar StraightTrack(int frames, int clearFrame = -1, int overFrame = -1) {
  Consts::RecordCar t;
  t.carIndex = 1;
  t.gameClearFrame = clearFrame;
  t.gameOverFrame = overFrame;
  for (int i = 0; i < frames; ++i) {
    t.listPosition.emplace_back(0, 0, static_cast<float>(i));
    t.listEulerAngles.emplace_back(0, 0, 0);
  }
  t.length = frames;
  return t;
}

// `mark` is the size of the log taken before the step under test, so a match in an older line
// doesn't count. A mark equal to the current size finds nothing.
inline bool LogSince(size_t mark, const std::string& part) {
  const auto& all = engine::Log::All();
  for (size_t i = mark; i < all.size(); ++i)
    if (all[i].find(part) != std::string::npos) return true;
  return false;
}

class GhostFilesTest : public RecordsFixture {
 protected:
  void SetUp() override {
    RecordsFixture::SetUp();
    overlay_ = std::filesystem::temp_directory_path() / ("curbside-ghost-" + std::to_string(::getpid()));
    // A run that stopped early may have left a directory under the same process id, and its files
    // would be found as tracks.
    std::filesystem::remove_all(overlay_);
    std::filesystem::create_directories(overlay_ / "Json/recordData");
    engine::Resources::SetOverlay(overlay_);
  }
  void TearDown() override {
    engine::Resources::SetOverlay("");
    engine::Resources::Reset();
    std::filesystem::remove_all(overlay_);
    RecordsFixture::TearDown();
  }
  // The unnamed stream closes at the end of its statement, so the file is complete before the
  // resources are reset.
  void Ship(const std::string& name, const std::string& text) {
    std::ofstream(overlay_ / "Json/recordData" / name, std::ios::binary) << text;
    engine::Resources::Reset();
  }
  std::filesystem::path overlay_;
};
