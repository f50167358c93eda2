// Headless simulated time: how many seconds of the Demo scene (a clock on a repeating invoke, a
// routine, widgets) the runner plays per second of real time. Goal: 500x or more, so long play
// scripts run in moments.

#include <benchmark/benchmark.h>

#include "app/game_app.h"
#include "engine/log.h"

namespace {

void BM_HeadlessDemoSimulatedTime(benchmark::State& state) {
  eng::Log::SetConsoleLevel(eng::Log::Level::Warn);
  app::GameOptions o;
  o.startScene = "Demo";
  o.memoryStore = true;
  app::GameApp game(o);
  if (auto err = game.Launch(); !err.empty()) {
    state.SkipWithError(err.c_str());
    return;
  }
  constexpr float kSeconds = 10.0f;
  for (auto _ : state) game.engine().Advance(kSeconds);
  state.counters["sim_seconds_per_real_second"] =
      benchmark::Counter(kSeconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_HeadlessDemoSimulatedTime)->Unit(benchmark::kMillisecond);

}  // namespace
