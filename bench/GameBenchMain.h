#pragma once
// The main() of the benchmarks that need the whole game booted: a throwaway save folder, the
// console's commands and every start-up hook, as the game itself starts.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/Engine.h"
#include "engine/Storage.h"
#include "game/Game.h"

#define CURBSIDE_GAME_BENCHMARK_MAIN()                                                          \
  int main(int argc, char** argv) {                                                             \
    engine::Storage::SetRoot(std::filesystem::temp_directory_path() / "curbside-bench-data"); \
    engine::RegisterEngineCommands();                                                           \
    game::Boot();                                                                               \
    benchmark::Initialize(&argc, argv);                                                         \
    benchmark::RunSpecifiedBenchmarks();                                                        \
    benchmark::Shutdown();                                                                      \
    return 0;                                                                                   \
  }
