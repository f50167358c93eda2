// The celebration's effects are placed before the gameplay camera: their particles must stay
// well in front of it, or one square of confetti fills the view behind "Level complete!".
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/particles.h"
#include "scenes/particle_effects.h"
#include "scenes/particle_looks.h"

namespace {

TEST(CelebrationLooks, EveryParticleStaysWellBeforeTheCamera) {
  ASSERT_EQ(scenes::CelebrationLooks().size(), 3u);
  for (const scenes::PlacedLook& e : scenes::CelebrationLooks()) {
    const eng::ParticleSettings look = scenes::ParticleLook(e.look);
    ASSERT_GT(look.maxParticles, 0) << e.look;
    eng::ParticleEmitter emitter(look);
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
    ASSERT_GT(seen, 0) << e.look;
    EXPECT_GE(nearest, 6.0f) << e.look << " comes within " << nearest << " m of the camera";
  }
}

}  // namespace

namespace {

TEST(ParticleLooks, TheShippedFileHoldsEveryLookTheEffectsUse) {
  scenes::ParticleLooks file;
  std::vector<std::string> errors;
  ASSERT_TRUE(scenes::LoadParticleLooks(scenes::DefaultParticleLooksPath(), &file, &errors))
      << (errors.empty() ? "" : errors[0]);
  for (const std::string& name : scenes::ParticleLookNames()) {
    ASSERT_TRUE(file.looks.count(name)) << name;
    EXPECT_GT(file.looks.at(name).maxParticles, 0) << name;
  }
  // A palette by name and the enums by their words.
  const eng::ParticleSettings& confetti = file.looks.at("UnlockConfetti");
  EXPECT_EQ(confetti.tints.size(), 7u);
  EXPECT_EQ(confetti.shape, eng::ParticleShape::Square);
  EXPECT_EQ(confetti.space, eng::ParticleSpace::Ui);
  EXPECT_TRUE(confetti.playOnEnable);
  EXPECT_EQ(file.looks.at("Sparks").blend, eng::ParticleBlend::Additive);
}

// A bad look is left out with its field named; the good ones of the same file still load.
TEST(ParticleLooks, ABadLookIsNamedAndLeftOutAlone) {
  struct Case {
    const char* look;  // the bad look's body
    const char* message;
  } cases[] = {
      {R"({"spread": 400})", "looks.Bad.spread: 400 is out of range (0..180)"},
      {R"({"lifetime": [2, 1]})", "looks.Bad.lifetime: the first must not be above the second"},
      {R"({"lifetime": 2})", "looks.Bad.lifetime: must be [first, second], not a number"},
      {R"({"shape": "blob"})", "looks.Bad.shape"},
      {R"({"tints": "rainbow"})", "looks.Bad.tints: \"rainbow\" names no palette of the file"},
      {R"({"tints": [[1, 0, 0], "red"]})", "looks.Bad.tints[1]"},
      {R"({"direction": [0, 0, 0]})", "looks.Bad.direction: must not be [0, 0, 0]"},
      {R"({"colour": [1, 1, 1]})", "looks.Bad"},
      {R"([1, 2])", "looks.Bad: must be an object (a particle look), not an array"},
  };
  for (const Case& c : cases) {
    const std::string text =
        std::string(R"({"looks": {"Good": {"maxParticles": 5}, "Bad": )") + c.look + "}}";
    scenes::ParticleLooks file;
    std::vector<std::string> errors;
    EXPECT_FALSE(scenes::LoadParticleLooksText(text, "fx.json", &file, &errors)) << c.look;
    ASSERT_FALSE(errors.empty()) << c.look;
    EXPECT_NE(errors[0].find(std::string("fx.json: ") + c.message), std::string::npos)
        << c.look << " gave " << errors[0];
    EXPECT_EQ(file.looks.count("Bad"), 0u) << c.look;
    ASSERT_EQ(file.looks.count("Good"), 1u) << c.look;
    EXPECT_EQ(file.looks.at("Good").maxParticles, 5);
  }
}

TEST(ParticleLooks, ADamagedFileIsNamedAndGivesNoLooks) {
  for (const char* text : {"", "{\"looks\": ", "[]", "{\"looks\": 3}", "{}"}) {
    scenes::ParticleLooks file;
    std::vector<std::string> errors;
    EXPECT_FALSE(scenes::LoadParticleLooksText(text, "fx.json", &file, &errors)) << text;
    ASSERT_FALSE(errors.empty()) << text;
    EXPECT_EQ(errors[0].rfind("fx.json", 0), 0u) << errors[0];
    EXPECT_TRUE(file.looks.empty()) << text;
  }
  // A look the shipped file lacks shows nothing rather than something made up.
  EXPECT_EQ(scenes::ParticleLook("NoSuchLook").maxParticles, 0);
}

}  // namespace
