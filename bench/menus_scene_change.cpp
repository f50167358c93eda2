// A scene change of the menus, from the moment the loading overlay asks for the scene to the new
// scene's first frame (its objects awake, started and updated once), with the overlay's fixed
// waits aside: the fake bar's seconds and the true-progress bar's crawl (at most a frame's time
// a frame) are the design's, not the load's. What is left is the load the overlay's loader
// makes, a background load with its build steps one a frame and the activation, and the frames
// of the old scene that run meanwhile. Goal: well under 100 ms, so the bar never waits on it.
//
// Pairs (from -> to): main menu -> mode selection, mode selection -> classic group / puzzle /
// mode picker / main menu, main menu -> the first pro-plaza level (a direct start), and the
// level -> main menu (the home button).

#include <benchmark/benchmark.h>

#include "app/game_app.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "state/selection.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

void BM_MenuSceneChange(benchmark::State& state) {
  eng::Log::SetConsoleLevel(eng::Log::Level::Error);
  const int from = static_cast<int>(state.range(0));
  const int to = static_cast<int>(state.range(1));
  app::GameOptions o;
  o.startScene = std::to_string(from);
  o.memoryStore = true;
  app::GameApp game(o);
  if (auto err = game.Launch(); !err.empty()) {
    state.SkipWithError(err.c_str());
    return;
  }
  // The direct start's choice, which the level scene reads.
  ModeSelection::ChooseMainMode(GameMode::ProMode);
  LevelSelection::levelNumber = 0;
  int frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    eng::SceneManager::LoadScene(from);
    game.Step(kFrame);
    game.Step(kFrame);
    state.ResumeTiming();
    auto op = eng::SceneManager::LoadSceneAsync(to);
    if (!op) {
      state.SkipWithError("scene not in the build");
      return;
    }
    while (!op->isDone) {
      game.Step(kFrame);
      ++frames;
    }
    game.Step(kFrame);  // the new scene's first frame
    ++frames;
  }
  state.counters["frames"] =
      static_cast<double>(frames) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_MenuSceneChange)
    ->ArgNames({"from", "to"})
    ->Args({2, 3})
    ->Args({3, 5})
    ->Args({3, 10})
    ->Args({3, 103})
    ->Args({3, 2})
    ->Args({2, 7})
    ->Args({7, 2})
    ->Unit(benchmark::kMillisecond);

}  // namespace
