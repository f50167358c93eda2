#pragma once
// Where the scene builders put the game's particle effects (the tyre smoke and contact sparks
// of a player vehicle, the level-complete stars before the gameplay cameras, the menus' coin
// burst and unlock confetti). How each one looks is content (scenes/particle_looks.h).

#include <vector>

#include <glm/glm.hpp>

#include "engine/particles.h"

namespace eng {
class GameObject;
class Scene;
}  // namespace eng
namespace platform {
class FollowCamera;
}
class SkyBoxHandler;

namespace scenes {

// One set of the level-complete celebration, in its camera's frame (x right, y up, z forward):
// two confetti cannons at the bottom corners and a shower of stars across the top, 9 m before
// the camera.
struct PlacedLook {
  const char* object;  // the effect's object under the set
  const char* look;    // its look (ParticleLook)
  glm::vec3 at;
};
const std::vector<PlacedLook>& CelebrationLooks();

// The tyre smoke (driving::TyreSmoke on the vehicle's slide) and the sparks and camera shake of
// a contact that costs health (PlayerCollision), on the vehicle itself: its children keep their
// places (a truck's camera target is found by its place among them). `cam` may be null.
void AddVehicleEffects(eng::GameObject* vehicle, platform::FollowCamera* cam);

// The scene's sky handler with the celebration: entry 0 of its CelebrationParticles before the
// follow camera's rig (StarParticlesFollowCam), entry 1 before the car camera
// (StarParticlesMainCam), both hidden until a level is complete. It leaves the sky alone (no
// skies of its own).
SkyBoxHandler* AddCelebration(eng::Scene& s, eng::GameObject* followRig,
                              eng::GameObject* carCamera);

// A UI effect on a widget (null: none), drawn over the UI from the widget's centre.
eng::ParticleSystem* AddUiEffect(eng::GameObject* widget, const eng::ParticleSettings& look);

}  // namespace scenes
