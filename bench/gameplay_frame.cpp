// One frame of the "GamePlay" scene (7) built from the shipped level file, with its game logic
// (GameManager, the HUD, the crane machine's driver and animator), physics (the world's static
// props, the mode's vehicles, the car's raycast vehicle) and UI layout. The frame budget on a
// phone is 16 ms for everything; the game's share here should stay well under 1 ms.
//
// CraneSlider: crane level 4, its first task: the machine's driver and animator run every
// frame, the slider still.
// Driving: plaza level 1, the car driving a tight circle at full throttle from its start.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "driving/game_manager.h"
#include "driving/vending_machine.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/tween.h"
#include "engine/ui.h"
#include "platform/vehicle_kit.h"
#include "scenes/scene_list.h"
#include "state/selection.h"

namespace {

std::unique_ptr<eng::Engine> OpenGamePlay(GameMode mode, int level) {
  eng::Log::SetConsoleLevel(eng::Log::Level::Error);
  for (const auto& s : scenes::List()) eng::SceneManager::Register(s.index, s.name, s.build);
  eng::EngineOptions options;
  options.systems =
      eng::SystemList{&eng::MakeSystem<eng::TweenSystem>, &eng::MakeSystem<eng::UISystem>,
                      &eng::MakeSystem<eng::PhysicsSystem>};
  auto engine = std::make_unique<eng::Engine>(std::move(options));
  ModeSelection::ChooseMainMode(mode);
  LevelSelection::levelNumber = level;
  eng::SceneManager::LoadScene(7);
  for (int i = 0; i < 60; ++i) engine->Step(1.0f / 60.0f);  // load, start, the clock running
  // A clock that never runs out in the millions of frames measured (a time-out stops the game).
  if (auto* gm = driving::GameManager::Instance.get()) gm->clock.gameplayTimer = 1e9f;
  return engine;
}

void BM_GamePlayCraneSlider(benchmark::State& state) {
  auto engine = OpenGamePlay(GameMode::CraneMode, 3);
  auto* gm = driving::GameManager::Instance.get();
  if (!gm || !gm->vendingMachine.get()) {
    state.SkipWithError("crane level 4 did not start its crane-slider task");
    return;
  }
  for (auto _ : state) engine->Step(1.0f / 60.0f);
  state.counters["time_scale"] = eng::Time::timeScale();
  state.counters["objects"] =
      static_cast<double>(eng::SceneManager::GetActiveScene()->objectCount());
}
BENCHMARK(BM_GamePlayCraneSlider)->Unit(benchmark::kMicrosecond);

void BM_GamePlayDriving(benchmark::State& state) {
  auto engine = OpenGamePlay(GameMode::PlazaMode, 0);
  for (int i = 0; i < 30; ++i) engine->Step(1.0f / 60.0f);  // the engine starts after 0.2 s
  auto* car = platform::CarController::Current();
  if (!car || !car->engineRunning) {
    state.SkipWithError("plaza level 1 did not start its car");
    return;
  }
  // Ten seconds of a tight circle at full throttle, then back to the start, so that the car is
  // always driving (however many frames are measured) rather than resting against a wall. God
  // mode keeps the walls it brushes from emptying its health and ending the level.
  driving::GameManager::UnlimitedPower = true;
  const glm::vec3 start = car->gameObject()->transform.position();
  const float heading = car->gameObject()->transform.eulerAngles().y;
  int frame = 0;
  float fastest = 0;
  for (auto _ : state) {
    if (frame++ % 600 == 0) {
      car->Respawn(start, heading);
      car->HoldInput({1.0f, 0.0f, 0.0f, 0.8f});
    }
    engine->Step(1.0f / 60.0f);
    fastest = std::max(fastest, car->speed());
  }
  state.counters["top_km_h"] = fastest;
  state.counters["time_scale"] = eng::Time::timeScale();
  driving::GameManager::UnlimitedPower = false;
}
BENCHMARK(BM_GamePlayDriving)->Unit(benchmark::kMicrosecond);

}  // namespace
