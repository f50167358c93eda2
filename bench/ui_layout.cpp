// The cost of a layout load when a scene is built (and on every F5 reload): reading the biggest
// shipped layout, the puzzle's, then parse and check, then build its widget tree. The file is
// read from disk once; each iteration parses, checks and builds.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/ui.h"
#include "engine/ui_layout.h"
#include "util/json_read.h"

namespace {

std::string PuzzleText() {
  std::ifstream in(eng::UiLayoutPath("puzzle"));
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The JSON reader alone, for comparison: what the check adds on top of it.
void BM_PuzzleLayoutJsonOnly(benchmark::State& state) {
  const std::string text = PuzzleText();
  for (auto _ : state) {
    std::string err;
    auto doc = util::ParseJson(text, &err);
    benchmark::DoNotOptimize(doc);
  }
}
BENCHMARK(BM_PuzzleLayoutJsonOnly)->Unit(benchmark::kMicrosecond);

// Parse and check only.
void BM_PuzzleLayoutCheck(benchmark::State& state) {
  eng::Log::SetConsoleLevel(eng::Log::Level::Error);
  const std::string text = PuzzleText();
  for (auto _ : state) {
    std::string err;
    auto layout = eng::UiLayout::Parse(text, "puzzle.json", &err);
    if (!layout) state.SkipWithError(err.c_str());
    benchmark::DoNotOptimize(layout);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PuzzleLayoutCheck)->Unit(benchmark::kMicrosecond);

// Parse, check and build the whole tree (the screens and popups; entries come later, per pack).
void BM_PuzzleLayoutLoad(benchmark::State& state) {
  eng::Log::SetConsoleLevel(eng::Log::Level::Error);
  eng::UI::SetScreenSize(2340, 1080);
  auto engine = std::make_unique<eng::Engine>();
  const std::string text = PuzzleText();
  for (auto _ : state) {
    std::string err;
    auto layout = eng::UiLayout::Parse(text, "puzzle.json", &err);
    if (!layout) {
      state.SkipWithError(err.c_str());
      break;
    }
    eng::GameObject* root = layout->Build(nullptr);
    benchmark::DoNotOptimize(root);
    state.PauseTiming();
    eng::GameObject::Destroy(root);
    engine->Step(0.0f);  // the destroy takes effect at the end of a frame
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PuzzleLayoutLoad)->Unit(benchmark::kMicrosecond);

}  // namespace
