/*
 * Attaches particle systems to the objects the scene builders hand in: a vehicle, the gameplay
 * cameras or a UI widget. Each system is configured with a look and, where another component
 * drives it, passed to that component by pointer. A null vehicle, camera or widget simply gets no
 * effect.
 */
#include "scenes/particle_effects.h"

#include "driving/player_collision.h"
#include "driving/tyre_smoke.h"
#include "engine/game_object.h"
#include "engine/particles.h"
#include "engine/scene.h"
#include "platform/follow_camera.h"
#include "platform/vehicle_kit.h"
#include "scenes/particle_looks.h"
#include "services/sky_box_handler.h"

namespace scenes {
namespace {

// A celebration effect on its own object before a camera: Local space, so it stays in view.
eng::ParticleSystem* Effect(eng::Scene& s, eng::GameObject* parent, const char* name, glm::vec3 at,
                            const eng::ParticleSettings& look) {
  eng::GameObject* g = s.CreateObject(name, parent);
  g->transform.localPosition = at;
  auto* fx = g->AddComponent<eng::ParticleSystem>();
  fx->Configure(look);
  return fx;
}

// One set of stars before `camera`.
eng::GameObject* CelebrationSet(eng::Scene& s, eng::GameObject* camera, const char* name,
                                SkyBoxHandler::Effects* effects) {
  eng::GameObject* set = s.CreateObject(name, camera);
  for (const PlacedLook& e : CelebrationLooks())
    effects->emplace_back(Effect(s, set, e.object, e.at, ParticleLook(e.look)));
  // Hidden only once its effects are made. The caller keeps the set to show it as a whole, while
  // `effects` holds the single systems.
  set->SetActive(false);
  return set;
}

}  // namespace

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const std::vector<PlacedLook>& CelebrationLooks() {
  static const std::vector<PlacedLook> looks = {
      {"ConfettiLeft", "CelebrationConfettiLeft", {-6.0f, -4.2f, 9.0f}},
      {"ConfettiRight", "CelebrationConfettiRight", {6.0f, -4.2f, 9.0f}},
      {"Stars", "CelebrationStars", {0.0f, 2.2f, 9.0f}},
  };
  return looks;
}

void AddVehicleEffects(eng::GameObject* vehicle, platform::FollowCamera* cam) {
  if (!vehicle) return;
  auto* smoke = vehicle->AddComponent<eng::ParticleSystem>();
  smoke->Configure(ParticleLook("TyreSmoke"));
  auto* tyres = vehicle->AddComponent<driving::TyreSmoke>();
  tyres->car = vehicle->GetComponent<platform::CarController>();
  tyres->smoke = smoke;
  // A second system on the same object: a lookup by type could not tell it from the smoke, so both
  // are handed over by pointer.
  auto* sparks = vehicle->AddComponent<eng::ParticleSystem>();
  sparks->Configure(ParticleLook("Sparks"));
  // PlayerCollision must already be on the vehicle, or the sparks and camera stay unconnected.
  if (auto* pc = vehicle->GetComponent<driving::PlayerCollision>()) {
    pc->sparks = sparks;
    pc->followCamera = cam;
  }
}

SkyBoxHandler* AddCelebration(eng::Scene& s, eng::GameObject* followRig,
                              eng::GameObject* carCamera) {
  auto* sky = s.CreateObject("SkyBoxHandler")->AddComponent<SkyBoxHandler>();
  sky->isWeatherEffects = false;
  // Sized before filling, so the car camera's set is entry 1 even when `followRig` is null and
  // entry 0 stays empty.
  sky->CelebrationParticles.resize(2);
  if (followRig)
    sky->CelebrationParticles[0] =
        CelebrationSet(s, followRig, "CelebrationFollowCam", &sky->StarParticlesFollowCam);
  if (carCamera)
    sky->CelebrationParticles[1] =
        CelebrationSet(s, carCamera, "CelebrationMainCam", &sky->StarParticlesMainCam);
  return sky;
}

eng::ParticleSystem* AddUiEffect(eng::GameObject* widget, const eng::ParticleSettings& look) {
  if (!widget) return nullptr;
  auto* fx = widget->AddComponent<eng::ParticleSystem>();
  fx->Configure(look);
  return fx;
}

}  // namespace scenes
