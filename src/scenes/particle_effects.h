#pragma once
// The game's particle effects: how each one looks, and where the scene builders put them (the
// tyre smoke and contact sparks of a player vehicle, the level-complete stars before the
// gameplay cameras, the menus' coin burst and unlock confetti).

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

eng::ParticleSettings TyreSmokeLook();
eng::ParticleSettings SparksLook();
// One of the two confetti cannons at the bottom corners of the view (side -1 left, 1 right).
eng::ParticleSettings CelebrationConfettiLook(float side);
eng::ParticleSettings CelebrationStarsLook();
eng::ParticleSettings CoinBurstLook();
eng::ParticleSettings UnlockConfettiLook();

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
