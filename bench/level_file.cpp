// The cost of reading a driving level file when a scene is built: the biggest shipped file
// (gameplay.json, scene 7), parsed and checked against the car catalogue. The file is read from
// disk once; each iteration parses and checks it. The JSON reader alone is for comparison.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driving/model/car_catalog.h"
#include "driving/model/level_file.h"
#include "util/json_read.h"

namespace {

std::string Text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void BM_GameplayLevelsJsonOnly(benchmark::State& state) {
  const std::string text = Text(driving::DefaultLevelFilePath(7));
  for (auto _ : state) {
    std::string err;
    auto doc = util::ParseJson(text, &err);
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_GameplayLevelsJsonOnly)->Unit(benchmark::kMicrosecond);

void BM_GameplayLevelsLoadAndCheck(benchmark::State& state) {
  const std::string text = Text(driving::DefaultLevelFilePath(7));
  driving::CarCatalog cars;
  if (!driving::LoadCarCatalog(driving::DefaultCarCatalogPath(), &cars, nullptr)) {
    state.SkipWithError("the shipped car file does not load");
    return;
  }
  for (auto _ : state) {
    driving::LevelFile file;
    std::vector<std::string> errors;
    bool ok = driving::LoadLevelText(text, "gameplay.json", cars, &file, &errors);
    if (!ok) {
      state.SkipWithError("the shipped level file does not load");
      return;
    }
    benchmark::DoNotOptimize(file);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_GameplayLevelsLoadAndCheck)->Unit(benchmark::kMicrosecond);

void BM_CarCatalogLoad(benchmark::State& state) {
  const std::string text = Text(driving::DefaultCarCatalogPath());
  for (auto _ : state) {
    driving::CarCatalog cars;
    benchmark::DoNotOptimize(driving::LoadCarCatalogText(text, "cars.json", &cars, nullptr));
  }
}
BENCHMARK(BM_CarCatalogLoad)->Unit(benchmark::kMicrosecond);

}  // namespace
