/*
 * Requests the additive load at each enable; a refused scene number only logs a warning.
 */
#include "driving/additive_scene_loader.h"

#include "engine/log.h"
#include "engine/scene.h"

namespace driving {

void AdditiveSceneLoader::OnEnable() {
  if (!eng::SceneManager::LoadScene(sceneNo, eng::LoadSceneMode::Additive))
    eng::Log::Warn("[AdditiveSceneLoader] no scene {} to load", sceneNo);
}

}  // namespace driving
