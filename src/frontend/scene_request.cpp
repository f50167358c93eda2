/*
 * Each request wipes the one record, fills in index and name from the engine's scene list, and
 * then asks for the load, so a refused scene still leaves what was asked for.
 */
#include "frontend/scene_request.h"

#include "engine/fresh_run.h"
#include "engine/log.h"
#include "engine/scene.h"

namespace frontend {
namespace {

SceneRequest g_last;
eng::FreshRun reset_([] { g_last = {}; });

}  // namespace

void RequestScene(std::string_view name) {
  g_last = {};
  g_last.name = std::string(name);
  g_last.index = eng::SceneManager::IndexOf(name);
  // An unknown name is refused by the engine with its own line.
  g_last.loading = eng::SceneManager::LoadSceneAsync(name) != nullptr;
  if (g_last.loading) eng::Log::Info("[SceneLoad] loading scene '{}'", name);
}

void RequestScene(int index) {
  g_last = {};
  g_last.index = index;
  g_last.name = eng::SceneManager::NameOf(index);
  g_last.loading = eng::SceneManager::LoadSceneAsync(index) != nullptr;
  if (g_last.loading) eng::Log::Info("[SceneLoad] loading scene {} '{}'", index, g_last.name);
}

// The reference stays bound to the one record: a later request changes what the holder sees.
const SceneRequest& LastSceneRequest() {
  return g_last;
}

}  // namespace frontend
