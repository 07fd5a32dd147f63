// Writing the progress record with all 600 stages filled: our atomic write (temporary file,
// flush to disk, rename, folder sync) against a plain overwrite of the same bytes in place.
// Both run in one process so the printed ratio compares like with like.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "engine/Storage.h"
#include "game/data/FileManager.h"
#include "game/data/UserInfo.h"

namespace fs = std::filesystem;

namespace {

fs::path BenchDir() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("curbside-bench-records-" + std::to_string(::getpid()));
    fs::create_directories(d / "Json");
    engine::Storage::SetRoot(d);
    return d;
  }();
  return dir;
}

std::string FullDocument() {
  Consts::UserInfo u;
  u.saveCount = 4321;
  u.gold = 98765;
  u.score = {140, 2750};
  u.rewardScore = 517;
  u.reviewCount = 2;
  u.lastAccessTimeReward = 638412345678901234LL;
  u.carList.assign(16, true);
  u.carIndex = 11;
  u.starList.resize(600);
  u.stageGoldList.resize(600);
  for (size_t i = 0; i < 600; ++i) {
    u.starList[i] = static_cast<std::int32_t>(i % 3 + 1);
    u.stageGoldList[i] = static_cast<std::int32_t>((i * 2654435761u) & 0x7FFFFFFF);
  }
  return Consts::ToDocument(u);
}

void BM_AtomicWrite(benchmark::State& state) {
  BenchDir();
  const std::string doc = FullDocument();
  for (auto _ : state)
    if (!engine::Storage::WriteAtomic(game::FileManager::kUserInfoPath, doc)) state.SkipWithError("write failed");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}

void BM_PlainOverwrite(benchmark::State& state) {
  const fs::path file = BenchDir() / "Json" / "userInfo.json";
  const std::string doc = FullDocument();
  for (auto _ : state) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, doc.data(), doc.size()) != static_cast<ssize_t>(doc.size())) state.SkipWithError("write failed");
    ::close(fd);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}

BENCHMARK(BM_AtomicWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainOverwrite)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's mean time per write to print the ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Plain text: the output goes into logs and result files.
  RatioReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    // Single runs give their time; with repetitions the median of them is taken.
    for (const Run& r : runs) {
      if (r.error_occurred || r.iterations <= 0) continue;
      if (r.run_type == Run::RT_Iteration || r.aggregate_name == "median")
        perWrite_[r.run_name.function_name] = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto a = perWrite_.find("BM_AtomicWrite"), p = perWrite_.find("BM_PlainOverwrite");
    if (a != perWrite_.end() && p != perWrite_.end() && p->second > 0)
      std::printf("document %zu bytes; atomic write / plain overwrite = %.2f\n", FullDocument().size(),
                  a->second / p->second);
  }

 private:
  std::map<std::string, double> perWrite_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(BenchDir(), ec);
  return 0;
}
