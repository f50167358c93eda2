// The level-complete celebration of both gameplay controllers: the sky handler's stars before
// the camera in use.

#include "driving/boss_mode_manager.h"
#include "driving/game_manager.h"
#include "engine/game_object.h"
#include "engine/render.h"
#include "services/sky_box_handler.h"

namespace driving {
namespace {

// Entry 1 of the celebration objects belongs to the main-camera stars, entry 0 to the follow
// camera's.
constexpr size_t kFollowCamEntry = 0, kMainCamEntry = 1;

void Play(bool mainCam) {
  SkyBoxHandler* sky = SkyBoxHandler::instance.get();
  if (!sky) return;
  const size_t entry = mainCam ? kMainCamEntry : kFollowCamEntry;
  if (entry < sky->CelebrationParticles.size())
    if (eng::GameObject* g = sky->CelebrationParticles[entry].get()) g->SetActive(true);
  SkyBoxHandler::PlayStarParticles(mainCam ? sky->StarParticlesMainCam
                                           : sky->StarParticlesFollowCam);
}

void Stop(bool mainCam) {
  if (SkyBoxHandler* sky = SkyBoxHandler::instance.get())
    SkyBoxHandler::StopStarParticles(mainCam ? sky->StarParticlesMainCam
                                             : sky->StarParticlesFollowCam);
}

bool InUse(const eng::Ref<eng::Camera>& cam) {
  const eng::Camera* c = cam.get();
  return c && c->isActiveAndEnabled();
}

}  // namespace

// The car camera's stars need both cameras set up (a level with a crane view) and the car
// camera the one in use.
void GameManager::PlayCelebration() {
  Play(gameCamera.get() && InUse(carCamera));
}

void GameManager::StopParticles() {
  Stop(gameCamera.get() && InUse(carCamera));
}

void BossModeManager::PlayCelebration() {
  Play(InUse(carCamera));
}

void BossModeManager::StopParticles() {
  Stop(InUse(carCamera));
}

}  // namespace driving
