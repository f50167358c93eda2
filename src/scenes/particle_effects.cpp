#include "scenes/particle_effects.h"

#include "driving/player_collision.h"
#include "driving/tyre_smoke.h"
#include "engine/game_object.h"
#include "engine/particles.h"
#include "engine/scene.h"
#include "platform/follow_camera.h"
#include "platform/vehicle_kit.h"
#include "services/sky_box_handler.h"

namespace scenes {
namespace {

using eng::ParticleBlend;
using eng::ParticleSettings;
using eng::ParticleShape;
using eng::ParticleSpace;

const std::vector<glm::vec4>& ConfettiColours() {
  static const std::vector<glm::vec4> colours = {
      {1.00f, 0.27f, 0.33f, 1}, {1.00f, 0.80f, 0.15f, 1}, {0.25f, 0.78f, 0.35f, 1},
      {0.22f, 0.56f, 1.00f, 1}, {0.78f, 0.36f, 1.00f, 1}, {1.00f, 0.55f, 0.15f, 1},
      {1.00f, 1.00f, 1.00f, 1},
  };
  return colours;
}

// A celebration effect on its own object before a camera: Local space, so it stays in view.
eng::ParticleSystem* Effect(eng::Scene& s, eng::GameObject* parent, const char* name, glm::vec3 at,
                            const ParticleSettings& look) {
  eng::GameObject* g = s.CreateObject(name, parent);
  g->transform.localPosition = at;
  auto* fx = g->AddComponent<eng::ParticleSystem>();
  fx->Configure(look);
  return fx;
}

// One set of stars: two confetti cannons at the bottom corners and a shower of stars across the
// top, 9 m before the camera.
eng::GameObject* CelebrationSet(eng::Scene& s, eng::GameObject* camera, const char* name,
                                SkyBoxHandler::Effects* effects) {
  eng::GameObject* set = s.CreateObject(name, camera);
  effects->emplace_back(
      Effect(s, set, "ConfettiLeft", {-6.0f, -4.2f, 9.0f}, CelebrationConfettiLook(-1.0f)));
  effects->emplace_back(
      Effect(s, set, "ConfettiRight", {6.0f, -4.2f, 9.0f}, CelebrationConfettiLook(1.0f)));
  effects->emplace_back(Effect(s, set, "Stars", {0.0f, 2.2f, 9.0f}, CelebrationStarsLook()));
  set->SetActive(false);
  return set;
}

}  // namespace

ParticleSettings TyreSmokeLook() {
  ParticleSettings p;
  p.maxParticles = 160;
  p.lifetimeMin = 1.1f, p.lifetimeMax = 1.8f;
  p.speedMin = 0.3f, p.speedMax = 1.2f;
  p.direction = {0, 1, 0};
  p.spread = 65.0f;
  p.radius = 0.15f;
  p.gravity = {0, 0.5f, 0};  // warm smoke rises a little
  p.drag = 1.2f;
  p.sizeStart = 0.6f, p.sizeEnd = 2.4f;
  p.colorStart = {0.86f, 0.86f, 0.88f, 0.65f};
  p.colorEnd = {0.92f, 0.92f, 0.94f, 0.0f};
  p.shape = ParticleShape::Soft;
  p.blend = ParticleBlend::Alpha;
  p.space = ParticleSpace::World;
  p.seed = 11;
  return p;
}

ParticleSettings SparksLook() {
  ParticleSettings p;
  p.maxParticles = 96;
  p.lifetimeMin = 0.25f, p.lifetimeMax = 0.6f;
  p.speedMin = 4.0f, p.speedMax = 10.0f;
  p.direction = {0, 1, 0};
  p.spread = 55.0f;
  p.gravity = {0, -9.81f, 0};
  p.drag = 0.5f;
  p.sizeStart = 0.11f, p.sizeEnd = 0.05f;
  p.colorStart = {1.0f, 0.9f, 0.55f, 1.0f};
  p.colorEnd = {1.0f, 0.35f, 0.05f, 0.0f};
  p.stretch = 0.045f;
  p.shape = ParticleShape::Spark;
  p.blend = ParticleBlend::Additive;
  p.space = ParticleSpace::World;
  p.seed = 23;
  return p;
}

ParticleSettings CelebrationConfettiLook(float side) {
  ParticleSettings p;
  p.maxParticles = 220;
  p.burst = 70;
  p.rate = 45.0f;
  p.duration = 2.5f;
  p.lifetimeMin = 2.2f, p.lifetimeMax = 3.2f;
  p.speedMin = 8.0f, p.speedMax = 12.5f;
  // Leaning away from the camera by a little more than most of the spread: no square comes
  // close enough to fill the view.
  p.direction = {-0.3f * side, 1.0f, 0.35f};
  p.spread = 24.0f;
  p.gravity = {0, -6.0f, 0};
  p.drag = 0.7f;
  p.sizeStart = 0.24f, p.sizeEnd = 0.2f;
  p.fadeOut = 0.25f;
  p.colorEnd = glm::vec4(1.0f);
  p.tints = ConfettiColours();
  p.spinMax = 720.0f;
  p.shape = ParticleShape::Square;
  p.blend = ParticleBlend::Alpha;
  p.space = ParticleSpace::Local;
  p.seed = side < 0 ? 31u : 37u;
  return p;
}

ParticleSettings CelebrationStarsLook() {
  ParticleSettings p;
  p.maxParticles = 90;
  p.burst = 14;
  p.rate = 28.0f;
  p.lifetimeMin = 0.8f, p.lifetimeMax = 1.5f;
  p.speedMin = 0.3f, p.speedMax = 1.4f;
  p.radius = 5.0f;
  p.regionScale = {1.0f, 1.0f, 0.2f};  // a slab facing the camera
  p.gravity = {0, -1.2f, 0};
  p.sizeStart = 0.75f, p.sizeEnd = 0.15f;
  p.colorStart = {1.0f, 0.82f, 0.18f, 1.0f};
  p.colorEnd = {1.0f, 0.58f, 0.1f, 1.0f};
  p.fadeOut = 0.35f;
  p.spinMax = 120.0f;
  p.shape = ParticleShape::Star;
  // Gold over a pale sky too (added light would burn to white there).
  p.blend = ParticleBlend::Alpha;
  p.space = ParticleSpace::Local;
  p.seed = 41;
  return p;
}

ParticleSettings CoinBurstLook() {
  ParticleSettings p;
  p.maxParticles = 48;
  p.burst = 30;
  p.duration = 0.01f;  // the burst alone
  p.lifetimeMin = 0.9f, p.lifetimeMax = 1.4f;
  p.speedMin = 550.0f, p.speedMax = 1150.0f;
  p.direction = {0, 1, 0};
  p.spread = 75.0f;
  p.gravity = {0, -2300.0f, 0};
  p.sizeStart = 54.0f, p.sizeEnd = 44.0f;
  p.colorStart = {1.0f, 0.82f, 0.2f, 1.0f};
  p.colorEnd = {1.0f, 0.82f, 0.2f, 1.0f};
  p.fadeOut = 0.3f;
  p.spinMax = 540.0f;
  p.shape = ParticleShape::Coin;
  p.space = ParticleSpace::Ui;
  p.unscaledTime = true;  // a menu effect: it runs while the game is paused
  p.hideWhenDone = true;  // the panel's glow goes with the last coin
  p.seed = 53;
  return p;
}

ParticleSettings UnlockConfettiLook() {
  ParticleSettings p;
  p.maxParticles = 220;
  p.burst = 90;
  p.rate = 40.0f;
  p.duration = 1.6f;
  p.lifetimeMin = 2.0f, p.lifetimeMax = 3.0f;
  p.speedMin = 450.0f, p.speedMax = 950.0f;
  p.direction = {0, 1, 0};
  p.spread = 65.0f;
  p.radius = 60.0f;
  p.gravity = {0, -900.0f, 0};
  p.drag = 0.9f;
  p.sizeStart = 24.0f, p.sizeEnd = 20.0f;
  p.colorEnd = glm::vec4(1.0f);
  p.fadeOut = 0.3f;
  p.tints = ConfettiColours();
  p.spinMax = 540.0f;
  p.shape = ParticleShape::Square;
  p.space = ParticleSpace::Ui;
  p.unscaledTime = true;
  p.playOnEnable = true;  // shown with the unlock, it bursts
  p.seed = 61;
  return p;
}

void AddVehicleEffects(eng::GameObject* vehicle, platform::FollowCamera* cam) {
  if (!vehicle) return;
  auto* smoke = vehicle->AddComponent<eng::ParticleSystem>();
  smoke->Configure(TyreSmokeLook());
  auto* tyres = vehicle->AddComponent<driving::TyreSmoke>();
  tyres->car = vehicle->GetComponent<platform::CarController>();
  tyres->smoke = smoke;
  auto* sparks = vehicle->AddComponent<eng::ParticleSystem>();
  sparks->Configure(SparksLook());
  if (auto* pc = vehicle->GetComponent<driving::PlayerCollision>()) {
    pc->sparks = sparks;
    pc->followCamera = cam;
  }
}

SkyBoxHandler* AddCelebration(eng::Scene& s, eng::GameObject* followRig,
                              eng::GameObject* carCamera) {
  auto* sky = s.CreateObject("SkyBoxHandler")->AddComponent<SkyBoxHandler>();
  sky->isWeatherEffects = false;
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
