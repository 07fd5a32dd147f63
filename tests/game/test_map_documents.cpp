// The shipped map documents, read with the game's own reader: every stage, the challenge and
// every multi map loads without a dropped entry, places only templates that exist, and holds what
// the play rules need (one player car, missions, ground on the 30 grid, pickups only in stages).
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "game/data/GameTypes.h"
#include "game/data/MetaInfo.h"
#include "game/play/MapDocument.h"

using namespace game;
using Consts::MetaInfo;

namespace {

struct ShippedMap {
  GameMode mode;
  std::int32_t number;
  std::string path;
  GSE_MainClass doc;
};

class ShippedMapsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    engine::Resources::SetOverlay("");
    engine::Resources::SetAssetsRoot(CURBSIDE_SOURCE_ASSETS);
    engine::Resources::Reset();
    engine::Log::Drain();
    std::vector<std::pair<GameMode, std::int32_t>> all;
    for (std::int32_t n = 1; n <= MetaInfo::stageCount; ++n) all.emplace_back(GM_STAGE, n);
    all.emplace_back(GM_CHALLENGE, 0);
    for (std::int32_t n = 1; n <= MetaInfo::multiStageCount; ++n) all.emplace_back(GM_MULTI, n);
    maps_ = new std::vector<ShippedMap>();
    missing_ = new std::vector<std::string>();
    for (auto [mode, n] : all) {
      ShippedMap m{mode, n, MapDocumentPath(mode, n), {}};
      auto text = engine::Resources::LoadText(m.path);
      if (!text || text->text.empty() || !ReadMapDocument(text->text, m.doc, m.path)) {
        missing_->push_back(m.path);
        continue;
      }
      maps_->push_back(std::move(m));
    }
    readLog_ = new std::vector<std::string>(engine::Log::Drain());
  }
  static void TearDownTestSuite() {
    delete maps_;
    delete missing_;
    delete readLog_;
  }

  static std::vector<ShippedMap>* maps_;
  static std::vector<std::string>* missing_;
  static std::vector<std::string>* readLog_;
};

std::vector<ShippedMap>* ShippedMapsTest::maps_ = nullptr;
std::vector<std::string>* ShippedMapsTest::missing_ = nullptr;
std::vector<std::string>* ShippedMapsTest::readLog_ = nullptr;

int Count(const std::vector<GSE_SubClass>& list, const std::string& templateName) {
  int n = 0;
  for (const auto& e : list) n += e.TemplateName() == templateName;
  return n;
}

int CountCars(const std::vector<GSE_SubClass>& list) {
  int n = 0;
  for (const auto& e : list) n += e.TemplateName().rfind("Car_", 0) == 0 || e.TemplateName() == "PatrolCar";
  return n;
}

}  // namespace

TEST_F(ShippedMapsTest, EveryMapIsThereAndReadsWithoutDroppingAnEntry) {
  EXPECT_TRUE(missing_->empty()) << missing_->size() << " maps missing or unreadable, first " << missing_->front();
  EXPECT_EQ(maps_->size(), static_cast<size_t>(MetaInfo::stageCount + 1 + MetaInfo::multiStageCount));
  // The reader logs every entry it leaves out (wrong types, short transforms).
  EXPECT_TRUE(readLog_->empty()) << readLog_->front();
}

TEST_F(ShippedMapsTest, EveryEntryNamesATemplateOfItsCategory) {
  std::set<std::string> absent;
  for (const auto& m : *maps_) {
    const std::pair<const char*, const std::vector<GSE_SubClass>*> lists[] = {
        {"Plane", &m.doc.InGamePlane},
        {"Object", &m.doc.InGameObject},
        {"Player", &m.doc.InGamePlayer},
        {"MissionObject", &m.doc.InGameMissionObject}};
    for (const auto& [category, list] : lists)
      for (const auto& e : *list) {
        std::string path = std::string("Prefabs/Ingame/") + category + "/" + e.TemplateName();
        if (!engine::Resources::Exists(path)) absent.insert(m.path + ": " + path);
      }
  }
  EXPECT_TRUE(absent.empty()) << absent.size() << " missing templates, first " << *absent.begin();
}

TEST_F(ShippedMapsTest, EachMapHoldsWhatThePlayNeeds) {
  for (const auto& m : *maps_) {
    SCOPED_TRACE(m.path);
    const auto& d = m.doc;
    ASSERT_EQ(d.InGamePlayer.size(), 1u);
    EXPECT_EQ(d.InGamePlayer[0].Name, "PlayerCar");
    ASSERT_FALSE(d.InGameMissionObject.empty());

    // Ground: plates named exactly "Ground" on multiples of 30, joined into one piece, so the
    // decoration pass borders one drivable area.
    std::set<std::pair<int, int>> cells;
    for (const auto& e : d.InGamePlane) {
      if (e.Name != "Ground") continue;
      EXPECT_EQ(e.Transform[0] % 300, 0);
      EXPECT_EQ(e.Transform[2] % 300, 0);
      EXPECT_EQ(e.Transform[1], 0);
      cells.insert({e.Transform[0] / 300, e.Transform[2] / 300});
    }
    ASSERT_FALSE(cells.empty());
    std::set<std::pair<int, int>> seen{*cells.begin()};
    std::vector<std::pair<int, int>> todo{*cells.begin()};
    while (!todo.empty()) {
      auto [i, j] = todo.back();
      todo.pop_back();
      for (auto nb : {std::pair{i + 1, j}, std::pair{i - 1, j}, std::pair{i, j + 1}, std::pair{i, j - 1}})
        if (cells.count(nb) && seen.insert(nb).second) todo.push_back(nb);
    }
    EXPECT_EQ(seen.size(), cells.size()) << "ground plates not joined";

    // Moving obstacles carry speed, wait and distance; the builder reads them as whole units.
    for (const auto& e : d.InGameObject) {
      const std::string t = e.TemplateName();
      if (t != "Cart" && t != "PatrolCar") {
        EXPECT_TRUE(e.Option.empty()) << e.Name;
        continue;
      }
      ASSERT_EQ(e.Option.size(), 3u) << e.Name;
      EXPECT_GT(EntryOption(e, 0), 0.0f) << e.Name;
      EXPECT_GE(EntryOption(e, 1), 0.0f) << e.Name;
      EXPECT_GT(EntryOption(e, 2), 0.0f) << e.Name;
    }

    const int coins = Count(d.InGameObject, "Item_Coin");
    const int stars = Count(d.InGameObject, "Item_Star");
    if (m.mode == GM_STAGE) {
      // A third star needs the star pickup, so every stage offers one; coins are up to three.
      EXPECT_EQ(stars, 1);
      EXPECT_LE(coins, 3);
    } else {
      // Coin records exist per stage only; the challenge and the multi maps carry no pickups.
      EXPECT_EQ(coins + stars + Count(d.InGameObject, "Item_Life"), 0);
    }
    if (m.mode == GM_CHALLENGE) {
      // Each run turns challengeCarCount random bays into parked cars; targets must remain.
      EXPECT_GT(static_cast<int>(d.InGameMissionObject.size()), MetaInfo::challengeCarCount);
      EXPECT_EQ(Count(d.InGameMissionObject, "ParkingArea"), static_cast<int>(d.InGameMissionObject.size()));
    }
  }
}

TEST_F(ShippedMapsTest, TutorialStagesTeachOneMoveEach) {
  // Stage 1: the bay straight ahead, nose first. Stage 2: straight behind, backing in (the bay
  // faces the way the car does). Stage 3: a turn, the bay facing across the car's way.
  std::map<std::int32_t, const GSE_MainClass*> stage;
  for (const auto& m : *maps_)
    if (m.mode == GM_STAGE && m.number <= 3) stage[m.number] = &m.doc;
  ASSERT_EQ(stage.size(), 3u);
  for (const auto& [n, d] : stage) {
    SCOPED_TRACE(n);
    ASSERT_EQ(d->InGameMissionObject.size(), 1u);
    const auto car = PoseOf(d->InGamePlayer[0]);
    const auto bay = PoseOf(d->InGameMissionObject[0]);
    EXPECT_EQ(CountCars(d->InGameObject), 0) << "a tutorial stage has nothing to hit";
    EXPECT_FLOAT_EQ(car.euler.y, 0.0f);
    if (n == 1) {
      EXPECT_FLOAT_EQ(bay.position.x, car.position.x);
      EXPECT_GT(bay.position.z, car.position.z + 8.0f);
      EXPECT_FLOAT_EQ(bay.euler.y, 0.0f);
    } else if (n == 2) {
      EXPECT_FLOAT_EQ(bay.position.x, car.position.x);
      EXPECT_LT(bay.position.z, car.position.z - 8.0f);
      EXPECT_FLOAT_EQ(bay.euler.y, 0.0f);
    } else {
      EXPECT_GT(bay.position.x, car.position.x + 8.0f);
      EXPECT_GT(bay.position.z, car.position.z + 8.0f);
      EXPECT_FLOAT_EQ(bay.euler.y, 90.0f);
    }
  }
}
