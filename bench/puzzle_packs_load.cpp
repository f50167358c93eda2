// The shipped puzzle content at its full size (twenty packs, a thousand levels).
//
//   BM_PuzzlePackFileLoad  reading and checking the pack file (every level text parsed)
//   BM_PuzzlePackListOpen  the puzzle scene from its load to the first frame of the pack list:
//                          the pack file, every level record, one list entry per pack and the
//                          star totals (goal: well under 100 ms headless)
#include <benchmark/benchmark.h>

#include "app/game_app.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "puzzle/model/pack_file.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kPuzzleScene = 10;

void BM_PuzzlePackFileLoad(benchmark::State& state) {
  const std::string path = puzzle::DefaultPackPath();
  size_t levels = 0;
  for (auto _ : state) {
    puzzle::PackFile file;
    std::vector<std::string> messages;
    if (!puzzle::LoadPackFile(path, &file, &messages) || !messages.empty()) {
      state.SkipWithError("the shipped pack file does not load cleanly");
      return;
    }
    levels = 0;
    for (const auto& pack : file.packs) levels += pack.levels.size();
    benchmark::DoNotOptimize(file);
  }
  state.counters["levels"] = static_cast<double>(levels);
}
BENCHMARK(BM_PuzzlePackFileLoad)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

void BM_PuzzlePackListOpen(benchmark::State& state) {
  eng::Log::SetConsoleLevel(eng::Log::Level::Error);
  app::GameOptions o;
  o.startScene = std::to_string(kPuzzleScene);
  o.memoryStore = true;
  app::GameApp game(o);
  if (auto err = game.Launch(); !err.empty()) {
    state.SkipWithError(err.c_str());
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    eng::SceneManager::LoadScene(0);
    game.Step(kFrame);
    state.ResumeTiming();
    eng::SceneManager::LoadScene(kPuzzleScene);
    game.Step(kFrame);  // the scene's first frame: the pack list is built and laid out
  }
}
BENCHMARK(BM_PuzzlePackListOpen)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

}  // namespace
