// A background scene load of 10,000 objects, from the request to the scene being active (its
// objects awake and enabled). Goal: well under a second, so a loading overlay never waits on it.

#include <benchmark/benchmark.h>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/scene.h"

namespace {

constexpr int kObjects = 10000;

class Marker : public eng::Behaviour {
 protected:
  void Awake() override { ++awoken; }

 public:
  static inline long awoken = 0;
};

// 10,000 objects in a shallow tree (100 groups of 100), a behaviour on every tenth.
void BuildBig(eng::Scene& scene) {
  for (int g = 0; g < kObjects / 100; ++g) {
    eng::GameObject* group = scene.CreateObject("Group");
    for (int i = 1; i < 100; ++i) {
      eng::GameObject* go = scene.CreateObject("Item", group);
      if (i % 10 == 0) go->AddComponent<Marker>();
    }
  }
}
void BuildEmpty(eng::Scene&) {}

void BM_LoadSceneAsync10kObjects(benchmark::State& state) {
  eng::Log::SetConsoleLevel(eng::Log::Level::Warn);
  eng::SceneManager::Register(910, "BenchBig", &BuildBig);
  eng::SceneManager::Register(911, "BenchEmpty", &BuildEmpty);
  eng::Engine engine;
  int frames = 0;
  size_t objects = 0;
  for (auto _ : state) {
    auto op = eng::SceneManager::LoadSceneAsync(910);
    while (!op->isDone) {
      engine.Step(1.0f / 60.0f);
      ++frames;
    }
    state.PauseTiming();
    objects = eng::SceneManager::GetActiveScene()->objectCount();
    eng::SceneManager::LoadScene(911);  // unload it again, outside the measured time
    engine.Step(1.0f / 60.0f);
    state.ResumeTiming();
  }
  state.counters["objects"] = static_cast<double>(objects);
  state.counters["frames_per_load"] =
      static_cast<double>(frames) / static_cast<double>(state.iterations());
  benchmark::DoNotOptimize(Marker::awoken);
}
BENCHMARK(BM_LoadSceneAsync10kObjects)->Unit(benchmark::kMillisecond);

}  // namespace
