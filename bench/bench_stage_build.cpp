// Building a 2000-entry stage headless with the adaptive batching of the stage builder, against
// instantiating the same templates in one plain loop. Reported as ratios to that baseline:
//   total      build CPU time / plain-loop CPU time
//   per_entry  build CPU time per entry / plain CPU time per entry (the same ratio, per entry)
//   longest    longest build frame / plain-loop CPU time (how much of the stall batching removes)
#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <malloc.h>
#include <unistd.h>

#include "bench/GameBenchMain.h"
#include "engine/Engine.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/Startup.h"
#include "engine/Storage.h"
#include "engine/Template.h"
#include "game/Game.h"
#include "game/data/MetaInfo.h"
#include "game/play/GameScene.h"
#include "game/play/GameView.h"
#include "game/ui/UIManager.h"

namespace fs = std::filesystem;

namespace {
double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Tearing a 2000-entry tree down leaves the allocator hundreds of thousands of small free chunks
// to merge, and it merges them on the next large request, whoever makes it: up to 5 ms charged to
// whichever side happened to follow the other's teardown. Both sides start from a settled heap.
void SettleHeap() { malloc_trim(0); }

constexpr int kEntries = 2000;
constexpr int kStage = 9999;

struct Fixture {
  fs::path overlay;
  std::vector<std::pair<std::string, std::string>> entries;  // category, template name
  Fixture() {
    overlay = fs::temp_directory_path() / ("curbside-bench-" + std::to_string(::getpid()));
    fs::create_directories(overlay / "Json/mapData");
    const auto& cars = Consts::MetaInfo::objCarList;
    engine::Json doc = {{"InGamePlane", engine::Json::array()},
                        {"InGameObject", engine::Json::array()},
                        {"InGamePlayer", engine::Json::array()},
                        {"InGameMissionObject", engine::Json::array()}};
    auto add = [&](const char* list, const char* cat, const std::string& name, int x, int z) {
      doc[list].push_back({{"Name", name}, {"Transform", {x, 0, z, 0, 0, 0, 10, 10, 10}}, {"Option", engine::Json::array()}});
      entries.emplace_back(cat, name);
    };
    // A 10 x 10 ground, then parked cars, coins and bays spread over it.
    for (int i = 0; i < 100; ++i) add("InGamePlane", "Plane", "Ground", (i % 10) * 300, (i / 10) * 300);
    add("InGamePlayer", "Player", "PlayerCar", 0, 0);
    for (int i = 0; i < kEntries - 100 - 1 - 50; ++i) {
      const std::string name = i % 10 == 0 ? "Item_Coin" : cars[static_cast<size_t>(i) % cars.size()];
      add("InGameObject", "Object", name, (i % 40) * 70, (i / 40) * 60);
    }
    for (int i = 0; i < 50; ++i) add("InGameMissionObject", "MissionObject", "ParkingArea", i * 50, 2900);
    std::ofstream(overlay / "Json/mapData" / (std::to_string(kStage) + ".json")) << engine::DumpJson(doc);
    engine::Resources::SetOverlay(overlay);
  }
  ~Fixture() { fs::remove_all(overlay); }
};

Fixture& GetFixture() {
  static Fixture f;
  return f;
}

void BM_StageBuild2000(benchmark::State& state) {
  Fixture& fx = GetFixture();
  double build = 0, plain = 0, longest = 0;
  int frames = 0, runs = 0;
  for (auto _ : state) {
    // Baseline: the same templates, one plain loop, no frames.
    engine::Engine::ResetForTests();
    SettleHeap();
    engine::Node* holder = engine::Node::Create("holder");
    double t0 = ThreadCpuSeconds();
    for (auto& [cat, name] : fx.entries) engine::Instantiate("Prefabs/Ingame/" + cat + "/" + name, holder);
    plain += ThreadCpuSeconds() - t0;
    engine::Engine::ResetForTests();
    SettleHeap();

    // The builder, frame by frame.
    double start = ThreadCpuSeconds();
    game::StartStage(GM_STAGE, kStage);
    double frameLongest = ThreadCpuSeconds() - start;  // the first batch runs with the start
    int f = 0;
    while (true) {
      auto* view = game::UIManager::Instance()->GetView<game::GameView>();
      if (view && view->_isStageBuilt) break;
      const double fs0 = ThreadCpuSeconds();
      engine::Engine::Frame();
      frameLongest = std::max(frameLongest, ThreadCpuSeconds() - fs0);
      if (++f > 10000) break;
    }
    build += ThreadCpuSeconds() - start;
    longest += frameLongest;
    frames += f;
    ++runs;
  }
  state.counters["build_ms"] = build / runs * 1e3;
  state.counters["plain_ms"] = plain / runs * 1e3;
  state.counters["frames"] = static_cast<double>(frames) / runs;
  state.counters["ratio_total"] = build / plain;
  state.counters["per_entry_us"] = build / runs / kEntries * 1e6;
  state.counters["ratio_per_entry"] = (build / kEntries) / (plain / kEntries);
  state.counters["longest_frame_ms"] = longest / runs * 1e3;
  state.counters["ratio_longest_frame"] = longest / plain;
}
BENCHMARK(BM_StageBuild2000)->Unit(benchmark::kMillisecond)->Iterations(5);
}  // namespace

CURBSIDE_GAME_BENCHMARK_MAIN()
