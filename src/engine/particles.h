#pragma once
// Particles. ParticleEmitter is the pure model: settings in, live particles out, stepped by
// whoever owns it, with random numbers from its own seed so that a run repeats exactly.
// ParticleSystem is the component that steps one by the engine's clock (game time, or real time
// for UI effects that must run while the game is paused). Headless the particles are simulated
// (it is cheap) and never drawn; in the window the desktop draws World and Local systems in the
// 3D pass as camera-facing quads and Ui systems over the UI.
//
// Memory: an emitter reserves room for its cap once, when it is configured; a frame allocates
// nothing.

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

#include "engine/component.h"

namespace eng {

enum class ParticleSpace {
  World,  // metres; particles stay where they were emitted (smoke, sparks)
  Local,  // metres in the emitter object's frame; they move with it (confetti before a camera)
  Ui,     // canvas units from the centre of the object's rect, y up; drawn over the UI
};

// How one particle is drawn.
enum class ParticleShape { Soft, Spark, Square, Star, Coin };
enum class ParticleBlend { Alpha, Additive };

struct ParticleSettings {
  int maxParticles = 128;  // the cap on live particles: an emission past it is dropped
  float rate = 0.0f;       // particles a second while playing
  int burst = 0;           // particles at once when Play starts
  float duration = 0.0f;   // seconds of emission after Play; 0: until Stop
  float lifetimeMin = 1.0f, lifetimeMax = 1.0f;  // seconds
  float speedMin = 1.0f, speedMax = 1.0f;        // units a second
  glm::vec3 direction{0.0f, 1.0f, 0.0f};         // the emission axis, in the emitter's frame
  // Degrees off the axis a particle may leave at (180: any way). Ui systems fan out in the
  // canvas plane.
  float spread = 180.0f;
  float radius = 0.0f;  // particles start within this distance of the emitter
  // The start region's stretch along the emitter's x, y and z: (1, 1, 0.2) makes the ball a
  // slab (effects before a camera stay at its distance).
  glm::vec3 regionScale{1.0f};
  glm::vec3 gravity{0.0f};                 // acceleration in the system's space, units a second²
  float drag = 0.0f;                       // share of the velocity lost each second
  float sizeStart = 0.2f, sizeEnd = 0.2f;  // size over life, linear; units
  glm::vec4 colorStart{1.0f};
  glm::vec4 colorEnd{1.0f, 1.0f, 1.0f, 0.0f};  // colour over life, linear
  float fadeOut = 0.0f;          // the last share of a life over which it fades to nothing
  std::vector<glm::vec4> tints;  // each particle takes one at random; empty: white
  float spinMax = 0.0f;          // degrees a second, either way, at random
  float stretch = 0.0f;          // drawn as long as this many seconds of its travel (sparks)
  ParticleShape shape = ParticleShape::Soft;
  ParticleBlend blend = ParticleBlend::Alpha;
  ParticleSpace space = ParticleSpace::World;
  bool unscaledTime = false;  // steps by real time
  bool playOnEnable = false;  // plays whenever its object is shown
  bool hideWhenDone = false;  // its object hides once a played effect is over (a one-off burst)
  uint32_t seed = 1;
};

struct Particle {
  glm::vec3 position{0.0f};
  glm::vec3 velocity{0.0f};
  glm::vec4 tint{1.0f};
  float age = 0.0f;
  float lifetime = 1.0f;
  float angle = 0.0f;  // degrees, for the shapes that turn
  float spin = 0.0f;   // degrees a second
  // 0 at birth, 1 at the end of its life.
  float life() const { return lifetime > 0.0f ? age / lifetime : 1.0f; }
};

class ParticleEmitter {
 public:
  // Where new particles start and how the emitter is turned, in the system's space.
  struct Frame {
    glm::vec3 origin{0.0f};
    glm::mat3 basis{1.0f};
  };

  explicit ParticleEmitter(const ParticleSettings& settings = {});

  // New settings: every particle goes, the emission stops and the random sequence starts again
  // from the settings' seed. Out-of-range values are held to sense (a cap of 0 to 100000, no
  // negative times or speeds, a minimum no larger than its maximum).
  void Configure(const ParticleSettings& settings);
  const ParticleSettings& settings() const { return settings_; }
  void Reseed(uint32_t seed) { rng_ = seed ? seed : 0x9E3779B9u; }

  // Starts (or restarts) the emission: the burst now, then the rate for the duration.
  void Play(const Frame& at);
  // Emits no more; the live particles live out their lives.
  void Stop() { playing_ = false; }
  // Every particle goes at once (the emission state is kept).
  void Clear() { particles_.clear(); }
  // Emits `n` now, whether playing or not. Returns how many the cap let through.
  int Emit(int n, const Frame& at);
  // Ages and moves the live particles by `dt` seconds, lets the dead go, then emits what the
  // rate owes for the time. A step of 0 changes nothing.
  void Step(float dt, const Frame& at);

  bool isPlaying() const { return playing_; }
  // Playing, or particles still alive.
  bool isAlive() const { return playing_ || !particles_.empty(); }
  int count() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }
  // Particles emitted since the last Configure (dropped ones not counted).
  int64_t emitted() const { return emitted_; }

  float SizeOf(const Particle& p) const;
  glm::vec4 ColorOf(const Particle& p) const;

 private:
  float Random01();
  float Range(float lo, float hi) { return lo + (hi - lo) * Random01(); }
  glm::vec3 RandomDirection();
  void Spawn(const Frame& at);

  ParticleSettings settings_;
  std::vector<Particle> particles_;
  glm::vec3 axis_{0, 1, 0}, side_{1, 0, 0}, side2_{0, 0, 1};  // the emission cone's frame
  uint32_t rng_ = 1;
  bool playing_ = false;
  float elapsed_ = 0.0f;  // seconds since Play
  float owed_ = 0.0f;     // the part of a particle the rate owes from the steps before
  int64_t emitted_ = 0;
};

// An emitter on an object, stepped each frame by the engine's clock.
class ParticleSystem : public Component {
 public:
  ParticleSystem();
  ~ParticleSystem() override;

  void Configure(const ParticleSettings& settings) { emitter_.Configure(settings); }
  const ParticleSettings& settings() const { return emitter_.settings(); }

  void Play();
  void Stop() { emitter_.Stop(); }
  void Clear() { emitter_.Clear(); }
  // Emits `n` at the object (World: where it is now).
  int Emit(int n);
  // Emits `n` at a point of the system's space (World: a world position) with the object's
  // turn: a contact's sparks, a wheel's smoke.
  int EmitAt(int n, const glm::vec3& point);
  // The same with the emission axis turned onto `direction` (a world direction for World
  // systems): sparks thrown back off what was hit.
  int EmitAt(int n, const glm::vec3& point, const glm::vec3& direction);

  bool isPlaying() const { return emitter_.isPlaying(); }
  bool isAlive() const { return emitter_.isAlive(); }
  int particleCount() const { return emitter_.count(); }
  const ParticleEmitter& emitter() const { return emitter_; }

  // The systems that are active and enabled now, for the drawing passes (no tree walk).
  static const std::vector<ParticleSystem*>& Live();

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  ParticleEmitter::Frame FrameNow() const;
  void Unlist();

  ParticleEmitter emitter_;
  int liveSlot_ = -1;
  // A hide-when-done effect was played: its object hides once nothing is left, also when the
  // effect was cut short by a parent hiding (shown again, it does not stay up empty).
  bool hidePending_ = false;
};

}  // namespace eng
