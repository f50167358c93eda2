#include "services/sky_box_handler.h"

#include "engine/game_object.h"

void SkyBoxHandler::ApplySky(const Sky& sky, eng::Camera* cam, eng::Light* sun) {
  if (cam) cam->clearColor = sky.clearColor;
  if (sun) sun->color = sky.lightColor;
}

void SkyBoxHandler::Start() {
  if (!isWeatherEffects || skyboxes.empty()) return;
  const LevelStuff* level = LevelStuff::instance.get();
  const bool night = level && level->isNight && skyboxes.size() > 1;
  used_ = night ? 1 : 0;
  ApplySky(skyboxes[static_cast<size_t>(used_)], camera.get(), sun.get());
  if (night) {
    if (auto* s = sun.get()) {
      // The renderer's ambient is one strength and the sun one colour: the night's ambient
      // colour lights the scene, at its mean strength.
      s->color = kNightAmbient;
      s->ambient = (kNightAmbient.x + kNightAmbient.y + kNightAmbient.z) / 3.0f;
    }
  }
}

void SkyBoxHandler::PlayStarParticles(const Effects& effects) {
  for (const auto& e : effects)
    if (eng::ParticleSystem* p = e.get()) p->Play();
}

void SkyBoxHandler::StopStarParticles(const Effects& effects) {
  for (const auto& e : effects)
    if (eng::ParticleSystem* p = e.get()) p->Stop();
}
