/*
 * Finds the camera to render from by walking the active object trees, the persistent scene first.
 */
#include "engine/render.h"

#include "engine/game_object.h"
#include "engine/scene.h"

namespace eng {

Camera* Camera::Main() {
  Camera* best = nullptr;
  auto visit = [&](auto&& self, GameObject* g) -> void {
    if (!g->activeSelf()) return;
    // The strict comparison keeps the first camera found when depths tie.
    for (auto* c : g->GetComponents<Camera>())
      if (c->enabled() && (!best || c->depth > best->depth)) best = c;
    for (auto* ch : g->children()) self(self, ch);
  };
  // Index -1 stands for the persistent scene.
  for (int i = -1; i < SceneManager::sceneCount(); ++i) {
    Scene* s = i < 0 ? SceneManager::Persistent() : SceneManager::GetSceneAt(i);
    if (!s) continue;
    for (auto* r : s->roots()) visit(visit, r);
  }
  return best;
}

}  // namespace eng
