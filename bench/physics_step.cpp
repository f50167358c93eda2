// One frame with one fixed physics step of a busy driving scene: about 200 dynamic boxes in
// stacks, a car driving circles through a row of trigger gates, static walls. The frame budget
// on a phone is 16 ms for everything; physics should stay well under 2 ms here.
//
// Awake: the boxes never sleep (the worst case: every stack solved each step).
// Settled: the boxes may sleep, as in a level where the props came to rest.

#include <benchmark/benchmark.h>

#include <memory>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/physics.h"
#include "platform/vehicle_kit.h"

namespace {

struct BusyScene {
  std::unique_ptr<eng::Engine> engine = std::make_unique<eng::Engine>();
  platform::CarController* car = nullptr;

  explicit BusyScene(bool boxesMaySleep) {
    using eng::GameObject;
    GameObject* ground = GameObject::Create("ground");
    ground->transform.localPosition = {0, -0.5f, 0};
    ground->AddComponent<eng::BoxCollider>()->size = {400, 1, 400};
    for (int i = 0; i < 8; ++i) {  // walls and kerbs
      GameObject* wall = GameObject::Create("wall");
      wall->transform.localPosition = {-40.0f + 10.0f * i, 1, 30};
      wall->AddComponent<eng::BoxCollider>()->size = {8, 2, 1};
    }
    // 50 stacks of 4 boxes.
    for (int x = 0; x < 10; ++x) {
      for (int z = 0; z < 5; ++z) {
        for (int y = 0; y < 4; ++y) {
          GameObject* box = GameObject::Create("box");
          box->transform.localPosition = {-20.0f + 4.0f * x, 0.5f + 1.01f * y, -40.0f + 4.0f * z};
          box->AddComponent<eng::BoxCollider>();
          auto* rb = box->AddComponent<eng::Rigidbody>();
          rb->mass = 20.0f;
          if (!boxesMaySleep) rb->sleepThreshold = 0.0f;
        }
      }
    }
    for (int i = 0; i < 12; ++i) {  // check point gates on the car's circle
      GameObject* gate = GameObject::Create("gate");
      float a = i * 6.2831853f / 12.0f;
      gate->transform.localPosition = {std::sin(a) * 14.0f, 1, std::cos(a) * 14.0f};
      auto* c = gate->AddComponent<eng::BoxCollider>();
      c->size = {3, 2, 3};
      c->isTrigger = true;
    }
    GameObject* go = GameObject::Create("car");
    go->transform.localPosition = {14, 0, 0};
    car = go->AddComponent<platform::CarController>();
    car->StartEngine();
    car->throttleInput = 0.6f;
    car->steerInput = 0.35f;
    car->maxSpeed = 40.0f;
    engine->Advance(2.0f);  // stacks settle, the car gets going
  }
};

void BM_PhysicsStep(benchmark::State& state) {
  BusyScene scene(state.range(0) != 0);
  int bodies = 0;
  if (auto* w = scene.car->rigidbody()->world()) bodies = w->bodyCount();
  for (auto _ : state) scene.engine->Step(1.0f / 60.0f);
  state.counters["bodies"] = bodies;
  state.counters["car_kmh"] = scene.car->speed();
}
BENCHMARK(BM_PhysicsStep)
    ->ArgName("boxes_may_sleep")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
