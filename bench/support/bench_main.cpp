// The benchmarks' main: the engines they build run the game's systems, as in the game.
#include <benchmark/benchmark.h>

#include "app/wiring.h"

int main(int argc, char** argv) {
  app::InstallGameSystems();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
