// The cost of one frame with many live behaviours. Goal: the engine's own overhead per
// behaviour (a frame with 10,000 behaviours minus 10,000 plain virtual calls doing the same
// work) stays small next to the game's work; a frame of 10,000 behaviours fits well within 16 ms.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/particles.h"
#include "engine/scene.h"
#include "engine/time.h"

namespace {

constexpr int kBehaviours = 10000;
constexpr int kSceneIndex = 900;

// A little work, the same for the behaviour and the plain object: advance a phase on the frame
// time and follow it with a damped value.
struct Oscillator {
  float phase = 0.0f, speed = 1.0f, value = 0.0f;
  void Tick(float dt) {
    phase += dt * speed;
    if (phase > 6.2831853f) phase -= 6.2831853f;
    value = value * 0.9f + 0.1f * std::sin(phase);
  }
};

class Worker : public eng::Behaviour {
 public:
  explicit Worker(float speed) { osc_.speed = speed; }
  float value() const { return osc_.value; }

 protected:
  void Update() override { osc_.Tick(eng::Time::deltaTime()); }

 private:
  Oscillator osc_;
};

void BuildWorkers(eng::Scene& scene) {
  for (int i = 0; i < kBehaviours; ++i)
    scene.CreateObject("W")->AddComponent<Worker>(1.0f + 0.001f * static_cast<float>(i));
}

void BM_Frame10kBehaviours(benchmark::State& state) {
  eng::Log::SetConsoleLevel(eng::Log::Level::Warn);
  eng::SceneManager::Register(kSceneIndex, "BenchWorkers", &BuildWorkers);
  eng::Engine engine;
  eng::SceneManager::LoadScene(kSceneIndex);
  for (int i = 0; i < 3; ++i) engine.Step(1.0f / 60.0f);  // load, Start, first Update
  for (auto _ : state) engine.Step(1.0f / 60.0f);
  state.counters["behaviours"] = engine.stats().liveComponents;
  state.counters["ns_per_behaviour"] = benchmark::Counter(
      static_cast<double>(kBehaviours),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Frame10kBehaviours)->Unit(benchmark::kMicrosecond);

// The same work through 10,000 plain virtual calls: the floor the engine is measured against.
struct PlainBase {
  virtual ~PlainBase() = default;
  virtual void Update(float dt) = 0;
};
struct PlainWorker : PlainBase {
  explicit PlainWorker(float speed) { osc.speed = speed; }
  void Update(float dt) override { osc.Tick(dt); }
  Oscillator osc;
};

void BM_Plain10kCalls(benchmark::State& state) {
  std::vector<std::unique_ptr<PlainBase>> objs;
  for (int i = 0; i < kBehaviours; ++i)
    objs.push_back(std::make_unique<PlainWorker>(1.0f + 0.001f * static_cast<float>(i)));
  for (auto _ : state) {
    for (auto& o : objs) o->Update(1.0f / 60.0f);
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_call"] = benchmark::Counter(
      static_cast<double>(kBehaviours),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Plain10kCalls)->Unit(benchmark::kMicrosecond);

// A frame with nothing in it: the fixed cost of the frame order itself.
void BM_EmptyFrame(benchmark::State& state) {
  eng::Log::SetConsoleLevel(eng::Log::Level::Warn);
  eng::Engine engine;
  for (auto _ : state) engine.Step(1.0f / 60.0f);
}
BENCHMARK(BM_EmptyFrame);

// One frame of the heaviest effect at its cap: the celebration's confetti (220 live particles
// with gravity, drag and spin, new ones emitted as old ones die). Goal: a few microseconds, and
// no allocation once the emitter is configured.
void BM_ParticleStepAtCap(benchmark::State& state) {
  eng::ParticleSettings s;
  s.maxParticles = 220;
  s.rate = 1000.0f;
  s.lifetimeMin = 0.3f, s.lifetimeMax = 0.6f;
  s.speedMin = 8.0f, s.speedMax = 12.0f;
  s.spread = 24.0f, s.gravity = {0, -6, 0}, s.drag = 0.7f, s.spinMax = 720.0f;
  eng::ParticleEmitter e(s);
  e.Play({});
  for (int i = 0; i < 120; ++i) e.Step(1.0f / 60.0f, {});
  for (auto _ : state) {
    e.Step(1.0f / 60.0f, {});
    benchmark::DoNotOptimize(e.particles().data());
  }
  state.counters["live"] = e.count();
}
BENCHMARK(BM_ParticleStepAtCap);

}  // namespace
