// Reading a vehicle model file (content/models/*.gltf: parse, buffers, triangles into the game's
// frame), uncached: what the first gameplay scene of a run pays once per vehicle it builds.

#include <benchmark/benchmark.h>

#include <string>

#include "engine/model.h"

namespace {

void BM_ReadModelFile(benchmark::State& state) {
  const std::string file =
      eng::ModelFileFor(state.range(0) == 0 ? "Lykan hyper police" : "Crane truck");
  for (auto _ : state) {
    std::string err;
    auto m = eng::ReadModelFile(file, &err);
    if (!m) state.SkipWithError(err.c_str());
    benchmark::DoNotOptimize(m);
  }
}
BENCHMARK(BM_ReadModelFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
