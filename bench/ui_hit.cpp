// The cost of the UI's per-frame work on a busy canvas: one frame's pointer hit test, the draw
// list a renderer asks for each frame, layout, and a scripted press by name.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/ui.h"

namespace {

// About 500 widgets: 10 panels (image + canvas group), each with a grid of 24 buttons that carry
// an image and a text label, plus a covering popup that is hidden.
struct Scene {
  std::unique_ptr<eng::Engine> engine;
  int clicks = 0;
  Scene() {
    eng::Log::SetConsoleLevel(eng::Log::Level::Error);
    eng::UI::SetScreenSize(2340, 1080);
    engine = std::make_unique<eng::Engine>();
    auto* canvas = eng::GameObject::Create("Canvas");
    canvas->AddComponent<eng::RectTransform>();
    canvas->AddComponent<eng::Canvas>();
    for (int p = 0; p < 10; ++p) {
      auto* panel = eng::GameObject::Create("Panel" + std::to_string(p), canvas);
      auto* prt = panel->AddComponent<eng::RectTransform>();
      prt->Place({0, 0}, {230, 1080}, {p * 234.0f, 0});
      prt->pivot = {0, 0};
      panel->AddComponent<eng::Image>();
      panel->AddComponent<eng::CanvasGroup>();
      auto* grid = panel->AddComponent<eng::GridLayoutGroup>();
      grid->cellSize = {110, 80};
      grid->cellSpacing = {5, 5};
      grid->constraintCount = 2;
      for (int b = 0; b < 24; ++b) {
        auto* go = eng::GameObject::Create("Level_" + std::to_string(p * 24 + b), panel);
        go->AddComponent<eng::RectTransform>();
        go->AddComponent<eng::Image>();
        go->AddComponent<eng::Button>()->onClick.Add([this] { ++clicks; });
        auto* label = eng::GameObject::Create("Label", go);
        label->AddComponent<eng::RectTransform>()->Stretch();
        label->AddComponent<eng::Text>()->text = "Level";
      }
    }
    auto* popup = eng::GameObject::Create("Popup", canvas);
    popup->AddComponent<eng::RectTransform>()->Stretch();
    popup->AddComponent<eng::Image>();
    popup->SetActive(false);
    eng::UI::LayoutNow();
  }
  ~Scene() { engine.reset(); }
};

// One frame's hit test: a tap (Down and Up) dispatched through the hit path.
void BM_TapDispatch(benchmark::State& state) {
  Scene s;
  auto* ui = s.engine->System<eng::UISystem>();
  auto& events = s.engine->input().pointerEvents;
  // Worst cases: the first panel's bottom row is walked last; a miss walks everything.
  glm::vec2 at = state.range(0) == 0 ? glm::vec2(60, 100) : glm::vec2(2339, 1079);
  for (auto _ : state) {
    events.push_back({eng::PointerEvent::Type::Down, 0, at});
    events.push_back({eng::PointerEvent::Type::Up, 0, at});
    ui->DispatchPending();
    ui->EndFrame();  // the engine's frame end: the events are spent
    events.clear();
  }
  state.counters["clicks"] = s.clicks;
}
BENCHMARK(BM_TapDispatch)->Arg(0)->Arg(1)->ArgNames({"miss"});

void BM_Raycast(benchmark::State& state) {
  Scene s;
  for (auto _ : state) benchmark::DoNotOptimize(eng::UI::Raycast({60, 100}));
}
BENCHMARK(BM_Raycast);

void BM_DrawList(benchmark::State& state) {
  Scene s;
  size_t n = 0;
  for (auto _ : state) {
    auto list = eng::UI::DrawList();
    n = list.size();
    benchmark::DoNotOptimize(list.data());
  }
  state.counters["items"] = static_cast<double>(n);
}
BENCHMARK(BM_DrawList);

void BM_Layout(benchmark::State& state) {
  Scene s;
  for (auto _ : state) eng::UI::LayoutNow();
}
BENCHMARK(BM_Layout);

void BM_ClickByName(benchmark::State& state) {
  Scene s;
  for (auto _ : state) {
    benchmark::DoNotOptimize(eng::UI::ClickByName("Level_123"));
    s.engine->System<eng::UISystem>()->EndFrame();
    s.engine->input().pointerEvents.clear();
  }
}
BENCHMARK(BM_ClickByName);

}  // namespace
