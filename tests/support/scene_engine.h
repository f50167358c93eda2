#pragma once
// A headless engine for the tests that load the game's own scenes: every scene of the build
// registered, and the systems a driving scene needs (tweens, UI, physics).

#include <memory>

#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/scene.h"
#include "engine/tween.h"
#include "engine/ui.h"
#include "scenes/scene_list.h"

namespace test_support {

inline std::unique_ptr<eng::Engine> MakeSceneEngine() {
  for (const auto& s : scenes::List()) eng::SceneManager::Register(s.index, s.name, s.build);
  eng::EngineOptions options;
  options.systems =
      eng::SystemList{&eng::MakeSystem<eng::TweenSystem>, &eng::MakeSystem<eng::UISystem>,
                      &eng::MakeSystem<eng::PhysicsSystem>};
  return std::make_unique<eng::Engine>(std::move(options));
}

}  // namespace test_support
