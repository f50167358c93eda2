// The particle emitter model (counts, lifetimes, the cap, the seed, stopping) and the component
// on the engine's clock (time scale 0, real-time effects, hiding).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/particles.h"
#include "engine/time.h"

namespace {

using eng::ParticleEmitter;
using eng::ParticleSettings;

// A step that adds up exactly in binary, so counts come out whole.
constexpr float kStep = 1.0f / 64.0f;

// Nothing made with these settings dies within the few seconds a test runs, so the live count
// equals the number emitted.
ParticleSettings LongLived() {
  ParticleSettings s;
  s.lifetimeMin = s.lifetimeMax = 100.0f;
  s.speedMin = 1.0f, s.speedMax = 3.0f;
  return s;
}

// Turns seconds into a whole number of steps: 0.25 s is 16 steps and 2.5 s is 160.
void Advance(ParticleEmitter& e, float seconds, const ParticleEmitter::Frame& at = {}) {
  for (int i = 0; i < static_cast<int>(std::lround(seconds / kStep)); ++i) e.Step(kStep, at);
}

// The expected count is the burst plus the rate times the emitting time. For the fourth row that
// is 5 + 32 * 0.5 = 21, although the emitter is stepped for 2 s.
TEST(Particles, TheBurstComesAtPlayAndTheRateForTheDuration) {
  const struct {
    int burst;
    float rate, duration, seconds;
    int expected;
  } cases[] = {
      {10, 0.0f, 0.0f, 1.0f, 10},                              // the burst alone
      {0, 32.0f, 0.0f, 1.0f, 32},                              // the rate, a second of it
      {5, 32.0f, 0.0f, 2.5f, 85}, {5, 32.0f, 0.5f, 2.0f, 21},  // the duration ends the emission
      {0, 3.0f, 0.0f, 1.0f, 3},  // a rate below one a frame adds up across frames
  };
  for (const auto& c : cases) {
    ParticleSettings s = LongLived();
    s.burst = c.burst, s.rate = c.rate, s.duration = c.duration;
    ParticleEmitter e(s);
    e.Play({});
    // Checked before any step: the burst comes out inside Play.
    EXPECT_EQ(e.count(), c.burst);
    Advance(e, c.seconds);
    EXPECT_EQ(e.count(), c.expected) << c.burst << " + " << c.rate << "/s for " << c.seconds;
    // A duration of zero means no end, so those emitters are still playing; the one with half a
    // second has stopped by itself.
    EXPECT_EQ(e.isPlaying(), c.duration == 0.0f) << c.duration;
  }
}

TEST(Particles, EachLivesItsLifetimeThenGoes) {
  ParticleSettings s;
  s.burst = 40;
  s.lifetimeMin = 0.25f, s.lifetimeMax = 0.75f;
  ParticleEmitter e(s);
  e.Play({});
  e.Stop();  // the burst alone
  int last = e.count();
  float longest = 0.0f;
  // The longest life drawn shows whether lifetimes are spread over the range. With 40 draws from
  // 0.25 to 0.75, at least one is expected in the upper half.
  for (const auto& p : e.particles()) longest = std::max(longest, p.lifetime);
  EXPECT_GT(longest, 0.5f);  // they do not all live the same
  // 48 steps make exactly 0.75 s, the longest life allowed, so nothing may be left after the loop.
  // With emission stopped the count can only fall.
  for (float t = 0.0f; t < 0.75f; t += kStep) {
    e.Step(kStep, {});
    EXPECT_LE(e.count(), last);
    last = e.count();
    for (const auto& p : e.particles()) EXPECT_LT(p.age, p.lifetime);
  }
  EXPECT_EQ(e.count(), 0);
  EXPECT_FALSE(e.isAlive());
}

TEST(Particles, TheCapHoldsLiveParticlesAndFreesRoomAsTheyDie) {
  ParticleSettings s;
  s.maxParticles = 8;
  s.burst = 20;
  s.rate = 64.0f;
  s.lifetimeMin = s.lifetimeMax = 0.5f;
  ParticleEmitter e(s);
  e.Play({});
  EXPECT_EQ(e.count(), 8);
  // Emit returns how many it really made, which is none while the cap is full.
  EXPECT_EQ(e.Emit(5, {}), 0);
  for (int i = 0; i < 64; ++i) {
    e.Step(kStep, {});
    EXPECT_LE(e.count(), 8);
  }
  // The first eight died at 0.5 s and the rate filled their places.
  EXPECT_EQ(e.count(), 8);
  // This counts all that were ever made, the dead included. Just eight fitted at Play, so a higher
  // number proves that places were used again.
  EXPECT_GT(e.emitted(), 8);
}

TEST(Particles, TheSameSeedRepeatsARunAndAnotherSeedDoesNot) {
  ParticleSettings s;
  s.burst = 12, s.rate = 40.0f;
  s.lifetimeMin = 0.5f, s.lifetimeMax = 2.0f;
  s.speedMin = 1.0f, s.speedMax = 6.0f;
  // Every random choice is given a real range, so a draw made out of order would show up in the
  // comparison.
  s.spread = 60.0f, s.radius = 0.5f, s.gravity = {0, -9.81f, 0}, s.spinMax = 90.0f;
  s.tints = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
  // Each run builds its own emitter, so nothing carries over from one run to the next except the
  // settings, and it returns a copy that outlives the emitter.
  auto run = [](const ParticleSettings& settings) {
    ParticleEmitter e(settings);
    e.Play({{1, 2, 3}, glm::mat3(1.0f)});
    Advance(e, 1.5f, {{1, 2, 3}, glm::mat3(1.0f)});
    return e.particles();
  };
  const std::vector<eng::Particle> a = run(s), b = run(s);
  ASSERT_EQ(a.size(), b.size());
  ASSERT_FALSE(a.empty());
  for (size_t i = 0; i < a.size(); ++i) {
    // Compared exactly, with no tolerance: the same seed and the same steps must give the same
    // values.
    EXPECT_EQ(a[i].position, b[i].position);
    EXPECT_EQ(a[i].tint, b[i].tint);
    EXPECT_EQ(a[i].angle, b[i].angle);
  }
  s.seed = 2;
  const std::vector<eng::Particle> c = run(s);
  ASSERT_FALSE(c.empty());
  EXPECT_NE(a.front().position, c.front().position);
}

TEST(Particles, EveryParticleLeavesWithinTheConeAndTheRadius) {
  ParticleSettings s = LongLived();
  // The cap is raised along with the burst so that all 200 samples are really emitted.
  s.burst = 200;
  s.maxParticles = 200;
  s.direction = {0, 0, 2};  // any length: the axis
  s.spread = 30.0f;
  s.radius = 0.5f;
  ParticleEmitter e(s);
  // The emitter turned a quarter about y: its +z is the world's +x.
  const glm::mat3 turn(glm::vec3(0, 0, -1), glm::vec3(0, 1, 0), glm::vec3(1, 0, 0));
  e.Play({{10, 0, 0}, turn});
  ASSERT_EQ(e.count(), 200);
  for (const auto& p : e.particles()) {
    EXPECT_LE(glm::length(p.position - glm::vec3(10, 0, 0)), 0.5f + 1e-4f);
    const float speed = glm::length(p.velocity);
    EXPECT_GE(speed, 1.0f - 1e-4f);
    EXPECT_LE(speed, 3.0f + 1e-4f);
    // Velocity over speed is a unit vector, and its x part is the cosine of the angle to the
    // turned axis. Within 30 degrees it is at least about 0.866.
    EXPECT_GE(p.velocity.x / speed, std::cos(30.0f * 3.14159265f / 180.0f) - 1e-4f);
  }
}

TEST(Particles, StopEndsTheEmissionAndTheLiveOnesDieOut) {
  ParticleSettings s;
  s.rate = 64.0f;
  s.lifetimeMin = s.lifetimeMax = 0.5f;
  ParticleEmitter e(s);
  e.Play({});
  Advance(e, 0.25f);
  // 16 steps at one particle a step.
  ASSERT_EQ(e.count(), 16);
  e.Stop();
  EXPECT_FALSE(e.isPlaying());
  EXPECT_TRUE(e.isAlive());
  const int64_t made = e.emitted();
  // The oldest is now 0.375 s old, below its life of 0.5 s, so stopping must have removed none.
  // The next half second takes even the youngest past its end.
  Advance(e, 0.125f);
  EXPECT_EQ(e.emitted(), made);
  EXPECT_EQ(e.count(), 16);
  Advance(e, 0.5f);
  EXPECT_EQ(e.count(), 0);
  EXPECT_FALSE(e.isAlive());
  // Played again, it emits again.
  e.Play({});
  Advance(e, 0.25f);
  EXPECT_EQ(e.count(), 16);
}

TEST(Particles, SizeAndColourFollowTheLifeAndFadeAtTheEnd) {
  ParticleSettings s;
  s.sizeStart = 2.0f, s.sizeEnd = 4.0f;
  s.colorStart = {1, 0, 0, 1}, s.colorEnd = {0, 0, 1, 1};
  s.fadeOut = 0.25f;
  s.tints = {{0.5f, 1, 1, 1}};
  ParticleEmitter e(s);
  // Built by hand and never emitted: size and colour are worked out from the settings and the
  // particle's own age, lifetime and tint.
  eng::Particle p;
  p.lifetime = 2.0f;
  p.tint = {0.5f, 1, 1, 1};
  // At age 1.75 of 2 the life is 0.875 done. Size is 2 + 0.875 * 2 = 3.75, red is 0.125 times the
  // tint's 0.5 = 0.0625, and alpha is 0.125 / 0.25 = 0.5, as the fade covers the last quarter.
  const struct {
    float age, size;
    glm::vec4 color;
  } cases[] = {
      {0.0f, 2.0f, {0.5f, 0, 0, 1}},
      {1.0f, 3.0f, {0.25f, 0, 0.5f, 1}},
      {1.75f, 3.75f, {0.0625f, 0, 0.875f, 0.5f}},  // half way through the fade
      {2.0f, 4.0f, {0, 0, 1, 0}},
  };
  for (const auto& c : cases) {
    p.age = c.age;
    EXPECT_FLOAT_EQ(e.SizeOf(p), c.size) << c.age;
    const glm::vec4 got = e.ColorOf(p);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.color[i], 1e-5f) << c.age << " [" << i << "]";
  }
}

TEST(Particles, SettingsOutOfRangeAreHeldToSense) {
  ParticleSettings s;
  // A negative cap acts as zero, so even the burst makes nothing.
  s.maxParticles = -3;
  s.burst = 5;
  ParticleEmitter none(s);
  none.Play({});
  EXPECT_EQ(none.count(), 0);

  s = {};
  s.burst = 4;
  // A rate that is not a number must emit nothing: after half a second only the burst of four is
  // there, and none of those can have died, since the shortest life is 1 s.
  s.rate = std::numeric_limits<float>::quiet_NaN();
  s.lifetimeMin = 2.0f, s.lifetimeMax = 1.0f;  // the wrong way round
  s.speedMin = -5.0f, s.speedMax = -1.0f;
  // A zero vector has no direction, and dividing by its length would give values that are not
  // numbers. The check that positions are finite guards against this.
  s.direction = {0, 0, 0};
  ParticleEmitter e(s);
  e.Play({});
  Advance(e, 0.5f);
  EXPECT_EQ(e.count(), 4);
  for (const auto& p : e.particles()) {
    EXPECT_GE(p.lifetime, 1.0f);
    EXPECT_LE(p.lifetime, 2.0f);
    EXPECT_TRUE(std::isfinite(p.position.x) && std::isfinite(p.position.y));
  }
}

// --- the component on the engine's clock ---

class ParticleSystemTest : public ::testing::Test {
 protected:
  void SetUp() override { engine = std::make_unique<eng::Engine>(); }
  // At 32 a second and 64 frames a second an effect gains one particle every two frames, so 32
  // frames give 16.
  eng::ParticleSystem* Make(const char* name, bool unscaled) {
    ParticleSettings s = LongLived();
    s.rate = 32.0f;
    s.unscaledTime = unscaled;
    auto* ps = eng::GameObject::Create(name)->AddComponent<eng::ParticleSystem>();
    ps->Configure(s);
    return ps;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine->Step(kStep);
  }
  std::unique_ptr<eng::Engine> engine;
};

TEST_F(ParticleSystemTest, TimeScaleZeroFreezesGameTimeEffectsButNotRealTimeOnes) {
  eng::ParticleSystem* game = Make("game", false);
  eng::ParticleSystem* ui = Make("ui", true);
  game->Play();
  ui->Play();
  Frames(32);
  ASSERT_EQ(game->particleCount(), 16);
  ASSERT_EQ(ui->particleCount(), 16);
  // A copy, because the emitter goes on changing its own list. It is compared later to show that
  // the positions stood still as well as the count.
  const std::vector<eng::Particle> held = game->emitter().particles();
  eng::Time::SetTimeScale(0.0f);
  Frames(32);
  EXPECT_EQ(game->particleCount(), 16);
  for (size_t i = 0; i < held.size(); ++i)
    EXPECT_EQ(game->emitter().particles()[i].position, held[i].position);
  // 16 before the pause and 16 during it. The game effect reaches the same 32 only after its time
  // runs again.
  EXPECT_EQ(ui->particleCount(), 32);
  eng::Time::SetTimeScale(1.0f);
  Frames(32);
  EXPECT_EQ(game->particleCount(), 32);
}

TEST_F(ParticleSystemTest, OnlyShownSystemsAreListedAndHidingOneClearsIt) {
  eng::ParticleSystem* a = Make("a", false);
  eng::ParticleSystem* b = Make("b", false);
  a->Play();
  Frames(8);
  auto listed = [](const eng::ParticleSystem* ps) {
    const auto& live = eng::ParticleSystem::Live();
    return std::find(live.begin(), live.end(), ps) != live.end();
  };
  EXPECT_TRUE(listed(a));
  EXPECT_TRUE(listed(b));
  EXPECT_GT(a->particleCount(), 0);
  a->gameObject()->SetActive(false);
  // No frame has run since the hide: the system leaves the list and loses its particles inside
  // SetActive.
  EXPECT_FALSE(listed(a));
  EXPECT_FALSE(a->isAlive());
  // Shown again it starts from nothing (and plays only when asked, or when it plays on enable).
  a->gameObject()->SetActive(true);
  EXPECT_TRUE(listed(a));
  EXPECT_EQ(a->particleCount(), 0);
  EXPECT_FALSE(a->isPlaying());
  ParticleSettings s = b->settings();
  s.playOnEnable = true;
  b->Configure(s);
  // Configuring alone is not what starts it here. The option acts when the object is enabled, so
  // it is switched off and on.
  b->gameObject()->SetActive(false);
  b->gameObject()->SetActive(true);
  EXPECT_TRUE(b->isPlaying());
  eng::GameObject::Destroy(b->gameObject());
  Frames(1);
  EXPECT_FALSE(listed(b));
  EXPECT_TRUE(listed(a));
}

TEST_F(ParticleSystemTest, AOneOffBurstHidesItsObjectWhenItIsOver) {
  ParticleSettings s;
  s.burst = 6;
  s.lifetimeMin = s.lifetimeMax = 0.5f;
  s.hideWhenDone = true;
  auto* ps = eng::GameObject::Create("burst")->AddComponent<eng::ParticleSystem>();
  ps->Configure(s);
  Frames(8);  // never played: it stays
  EXPECT_TRUE(ps->gameObject()->activeSelf());
  ps->Play();
  // Stopping at once leaves the six from the burst alive and makes the effect finish when they
  // die.
  ps->Stop();  // the burst is out; nothing more to come
  // 16 frames are 0.25 s, half of a particle's life. The 24 after them bring it to 0.625 s, past
  // the end.
  Frames(16);
  EXPECT_TRUE(ps->gameObject()->activeSelf());
  EXPECT_EQ(ps->particleCount(), 6);
  Frames(24);
  EXPECT_FALSE(ps->gameObject()->activeSelf());
  // Cut short by its parent hiding, it does not stay up empty when the parent shows again.
  eng::GameObject* panel = eng::GameObject::Create("panel");
  ps->gameObject()->SetParent(panel);
  ps->gameObject()->SetActive(true);
  ps->Play();
  Frames(4);
  // Hiding the panel clears the particles but leaves the burst object's own flag on. It comes back
  // empty and needs one frame to notice that it is over and hide itself.
  panel->SetActive(false);
  panel->SetActive(true);
  EXPECT_TRUE(ps->gameObject()->activeSelf());
  Frames(1);
  EXPECT_FALSE(ps->gameObject()->activeSelf());
}

}  // namespace
