// The "GamePlay" scene (7) loading with a level: from the background load request to the end of
// the scene's first frame, the level started (the shipped level file read and checked, the world,
// the mode roots with their level groups and vehicles, the HUD built, the controller's level
// chosen and its first task prepared). A loading overlay covers at least a second: this must stay
// well under it.
//
// Args: the mode (0 plaza, 1 crane) and the level index.

#include <benchmark/benchmark.h>

#include <memory>
#include <utility>

#include "driving/game_manager.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/scene.h"
#include "engine/tween.h"
#include "engine/ui.h"
#include "scenes/scene_list.h"
#include "state/selection.h"

namespace {

void BuildEmpty(eng::Scene&) {}

void BM_GamePlaySceneLoad(benchmark::State& state) {
  eng::Log::SetConsoleLevel(eng::Log::Level::Error);
  for (const auto& s : scenes::List()) eng::SceneManager::Register(s.index, s.name, s.build);
  eng::SceneManager::Register(912, "BenchEmpty", &BuildEmpty);
  eng::EngineOptions options;
  options.systems =
      eng::SystemList{&eng::MakeSystem<eng::TweenSystem>, &eng::MakeSystem<eng::UISystem>,
                      &eng::MakeSystem<eng::PhysicsSystem>};
  eng::Engine engine(std::move(options));
  const bool crane = state.range(0) == 1;
  ModeSelection::ChooseMainMode(crane ? GameMode::CraneMode : GameMode::PlazaMode);
  LevelSelection::levelNumber = static_cast<int>(state.range(1));
  eng::SceneManager::LoadScene(912);
  engine.Step(1.0f / 60.0f);
  int frames = 0;
  size_t objects = 0;
  for (auto _ : state) {
    auto op = eng::SceneManager::LoadSceneAsync(7);
    while (!op->isDone) {
      engine.Step(1.0f / 60.0f);
      ++frames;
    }
    engine.Step(1.0f / 60.0f);  // the scene's first frame: its behaviours started
    ++frames;
    state.PauseTiming();
    auto* gm = driving::GameManager::Instance.get();
    if (!gm || !gm->level()) {
      state.SkipWithError("the level did not start");
      break;
    }
    objects = eng::SceneManager::GetActiveScene()->objectCount();
    eng::SceneManager::LoadScene(912);  // unload it again, outside the measured time
    engine.Step(1.0f / 60.0f);
    state.ResumeTiming();
  }
  state.counters["objects"] = static_cast<double>(objects);
  state.counters["frames_per_load"] =
      static_cast<double>(frames) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_GamePlaySceneLoad)
    ->Args({0, 0})
    ->Args({0, 2})
    ->Args({1, 0})
    ->ArgNames({"crane", "level"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
