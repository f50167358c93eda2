// One frame with one fixed physics step of a busy driving scene: about 200 dynamic boxes in
// stacks, a car driving circles through a row of trigger gates, static walls. The frame budget
// on a phone is 16 ms for everything; physics should stay well under 2 ms here.
//
// Awake: the boxes never sleep (the worst case: every stack solved each step).
// Settled: the boxes may sleep, as in a level where the props came to rest.
//
// Deep statics: a level of 2,000 static colliders (kerbs, posts, barriers) grouped under
// nested parents five deep, and one car driving on the ground. Nothing static moves, so the
// step should cost the car and little else, however deep the level's tree is.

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

struct DeepStaticScene {
  std::unique_ptr<eng::Engine> engine = std::make_unique<eng::Engine>();
  platform::CarController* car = nullptr;

  DeepStaticScene() {
    using eng::GameObject;
    GameObject* ground = GameObject::Create("ground");
    ground->transform.localPosition = {0, -0.5f, 0};
    ground->AddComponent<eng::BoxCollider>()->size = {400, 1, 400};
    // 4 districts > 5 blocks > 5 streets > 4 rows: 400 rows, five posts in each (depth 5).
    GameObject* level = GameObject::Create("level");
    for (int d = 0; d < 4; ++d) {
      GameObject* district = GameObject::Create("district", level);
      district->transform.localPosition = {d < 2 ? -100.0f : 40.0f, 0, d % 2 ? -100.0f : 40.0f};
      for (int b = 0; b < 5; ++b) {
        GameObject* block = GameObject::Create("block", district);
        block->transform.localPosition = {12.0f * b, 0, 0};
        for (int s = 0; s < 5; ++s) {
          GameObject* street = GameObject::Create("street", block);
          street->transform.localPosition = {0, 0, 12.0f * s};
          for (int r = 0; r < 4; ++r) {
            GameObject* row = GameObject::Create("row", street);
            row->transform.localPosition = {2.0f * r, 0, 0};
            for (int k = 0; k < 5; ++k) {
              GameObject* post = GameObject::Create("post", row);
              post->transform.localPosition = {0, 0.5f, 2.0f * k};
              post->AddComponent<eng::BoxCollider>()->size = {0.3f, 1, 0.3f};
            }
          }
        }
      }
    }
    GameObject* go = GameObject::Create("car");
    go->transform.localPosition = {14, 0, 0};
    car = go->AddComponent<platform::CarController>();
    car->StartEngine();
    car->throttleInput = 0.6f;
    car->steerInput = 0.35f;
    car->maxSpeed = 40.0f;
    engine->Advance(2.0f);
  }
};

void BM_PhysicsStepDeepStatics(benchmark::State& state) {
  DeepStaticScene scene;
  int colliders = 0;
  if (auto* w = scene.car->rigidbody()->world()) colliders = w->colliderCount();
  for (auto _ : state) scene.engine->Step(1.0f / 60.0f);
  state.counters["colliders"] = colliders;
  state.counters["car_kmh"] = scene.car->speed();
}
BENCHMARK(BM_PhysicsStepDeepStatics)->Unit(benchmark::kMicrosecond);

}  // namespace
