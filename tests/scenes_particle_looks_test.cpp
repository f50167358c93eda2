// The celebration's effects are placed before the gameplay camera: their particles must stay
// well in front of it, or one square of confetti fills the view behind "Level complete!".
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/particles.h"
#include "scenes/particle_effects.h"

namespace {

struct Placed {
  const char* name;
  eng::ParticleSettings look;
  glm::vec3 at;  // in the camera's space: x right, y up, z forward
};

TEST(CelebrationLooks, EveryParticleStaysWellBeforeTheCamera) {
  const Placed effects[] = {
      {"left confetti", scenes::CelebrationConfettiLook(-1.0f), {-6.0f, -4.2f, 9.0f}},
      {"right confetti", scenes::CelebrationConfettiLook(1.0f), {6.0f, -4.2f, 9.0f}},
      {"stars", scenes::CelebrationStarsLook(), {0.0f, 2.2f, 9.0f}},
  };
  for (const Placed& e : effects) {
    eng::ParticleEmitter emitter(e.look);
    const eng::ParticleEmitter::Frame frame{e.at, glm::mat3(1.0f)};
    emitter.Play(frame);
    float nearest = 1e9f;
    int seen = 0;
    for (int step = 0; step < 6 * 60; ++step) {
      emitter.Step(1.0f / 60.0f, frame);
      for (const eng::Particle& p : emitter.particles()) {
        nearest = std::min(nearest, p.position.z);
        ++seen;
      }
    }
    ASSERT_GT(seen, 0) << e.name;
    EXPECT_GE(nearest, 6.0f) << e.name << " comes within " << nearest << " m of the camera";
  }
}

}  // namespace
