#pragma once
// Small builders for UI tests: a canvas and widgets placed by their canvas rect.

#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/ui.h"

namespace uitest {

// A running engine with one canvas on a 1920 x 1080 screen (canvas 1920 x 1080).
struct World {
  World() {
    eng::UI::SetScreenSize(1920, 1080);
    engine = std::make_unique<eng::Engine>();
    canvas = eng::GameObject::Create("Canvas");
    canvas->AddComponent<eng::RectTransform>();
    canvas->AddComponent<eng::Canvas>();
  }
  ~World() {
    engine.reset();
    eng::UI::SetScreenSize(2340, 1080);
  }
  void Frame() { engine->Step(1.0f / 60.0f); }
  void Push(eng::PointerEvent::Type t, glm::vec2 p, int id = 0) {
    engine->input().pointerEvents.push_back({t, id, p});
  }
  // A press and release at p, dispatched by the next frame.
  void Tap(glm::vec2 p) {
    Push(eng::PointerEvent::Type::Down, p);
    Push(eng::PointerEvent::Type::Up, p);
    Frame();
  }

  std::unique_ptr<eng::Engine> engine;
  eng::GameObject* canvas = nullptr;
};

// An object with a RectTransform anchored at its parent's bottom-left corner, covering `min` to
// `max` of the parent's rect, with an Image.
inline eng::GameObject* Box(const std::string& name, eng::GameObject* parent, glm::vec2 min,
                            glm::vec2 max) {
  auto* go = eng::GameObject::Create(name, parent);
  auto* rt = go->AddComponent<eng::RectTransform>();
  rt->anchorMin = rt->anchorMax = rt->pivot = {0.0f, 0.0f};
  rt->anchoredPosition = min;
  rt->sizeDelta = max - min;
  go->AddComponent<eng::Image>();
  return go;
}

// A button whose clicks count into `*clicks`.
inline eng::Button* MakeButton(const std::string& name, eng::GameObject* parent, glm::vec2 min,
                               glm::vec2 max, int* clicks) {
  auto* b = Box(name, parent, min, max)->AddComponent<eng::Button>();
  b->onClick.Add([clicks] { ++*clicks; }, name);
  return b;
}

}  // namespace uitest
