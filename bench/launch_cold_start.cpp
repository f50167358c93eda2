// A fresh install's cold start, headless: from nothing (no engine, an empty store) to the first
// frame in which the consent panel's answer button takes a tap, through the same launch path
// the window uses (the data dir, the engine with the game's systems, scene 0 built with the
// services it holds). The deliberate waits of the loading routine come after that frame and
// are not in it. The window's own part (SDL, the GL context, fonts) is measured from outside
// with the built program and the offscreen video driver. Goal: well under 400 ms.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/game_app.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "engine/ui.h"

namespace {

// The answer button is up and the hit path gives it a tap at its centre.
bool PanelTakesTaps() {
  for (eng::Selectable* s : eng::UI::FindSelectables("Ok")) {
    auto* rt = s->GetComponent<eng::RectTransform>();
    if (s->IsInteractable() && rt &&
        eng::UI::HandlerAt(rt->WorldRect().center()) == static_cast<eng::PointerHandler*>(s))
      return true;
  }
  return false;
}

void BM_ColdStartToConsentPanel(benchmark::State& state) {
  eng::Log::SetConsoleLevel(eng::Log::Level::Warn);
  int frames = 0;
  for (auto _ : state) {
    // A new data dir each time: a fresh install, with its store file made on the way.
    state.PauseTiming();
    std::string dir = eng::MakeTempDataDir();
    state.ResumeTiming();
    app::GameOptions o;
    o.dataDir = dir;
    app::GameApp game(o);
    if (!game.Launch().empty()) {
      state.SkipWithError("the launch failed");
      break;
    }
    int n = 0;
    while (!PanelTakesTaps() && n < 600) {
      game.Step(1.0f / 60.0f);
      ++n;
    }
    if (n == 600) {
      state.SkipWithError("the consent panel never took a tap");
      break;
    }
    frames += n;
    state.PauseTiming();
    game.Quit();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    state.ResumeTiming();
  }
  // Frames after the launch's own frame (none: the panel takes taps on the first frame).
  state.counters["frames"] =
      static_cast<double>(frames) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_ColdStartToConsentPanel)->Unit(benchmark::kMillisecond);

}  // namespace
