#pragma once
// The sky of a scene and its celebration effects, shared by the menus and the driving levels
// (the gameplay controllers play the stars of a completed level through it).
//
// The sky: our renderer has no sky box, so a sky is the camera's clear colour and the sun's
// light. Sky 0 by day, sky 1 by night (the level's LevelStuff says which), with the night's
// ambient light.
//
// The celebration: `CelebrationParticles` are the objects that hold the two sets of star
// effects, entry 0 before the follow camera and entry 1 before the car camera;
// `StarParticlesFollowCam` and `StarParticlesMainCam` are their effects.
//
//   if (auto* sky = SkyBoxHandler::instance.get())
//   sky->PlayStarParticles(sky->StarParticlesMainCam);

#include <glm/glm.hpp>

#include <vector>

#include "engine/component.h"
#include "engine/instance_slot.h"
#include "engine/particles.h"
#include "engine/render.h"

// The environment of one level in a gameplay scene, authored per level.
class LevelStuff : public eng::Behaviour {
 public:
  static inline eng::InstanceSlot<LevelStuff> instance;
  bool isRain = false, isSnow = false, isNight = false;
  int vehicleTextureNo = 0;
  bool isInsideProPlaza = false;

 protected:
  void Awake() override { instance.TakeLatest(this); }
};

class SkyBoxHandler : public eng::Behaviour {
 public:
  struct Sky {
    glm::vec4 clearColor{0.45f, 0.62f, 0.82f, 1.0f};
    glm::vec3 lightColor{1.0f};
  };
  using Effects = std::vector<eng::Ref<eng::ParticleSystem>>;

  static inline eng::InstanceSlot<SkyBoxHandler> instance;
  bool isWeatherEffects = true;
  std::vector<Sky> skyboxes;  // 0 day, 1 night
  eng::Ref<eng::Camera> camera;
  eng::Ref<eng::Light> sun;
  std::vector<eng::Ref<eng::GameObject>> CelebrationParticles;
  Effects StarParticlesMainCam, StarParticlesFollowCam;
  static constexpr glm::vec3 kNightAmbient{0.2784314f, 0.27450982f, 0.49411765f};

  // Plays or stops every effect of a list (one gone is skipped). Stopped, an effect emits no
  // more and its live particles fade out.
  static void PlayStarParticles(const Effects& effects);
  static void StopStarParticles(const Effects& effects);
  // Puts a sky on a camera and a sun (either may be null).
  static void ApplySky(const Sky& sky, eng::Camera* cam, eng::Light* sun);
  // The sky the handler uses now (0 day, 1 night; -1 none yet).
  int usedSky() const { return used_; }

 protected:
  void Awake() override { instance.TakeLatest(this); }
  void Start() override;

 private:
  int used_ = -1;
};
