/*
 * Simulates particles and keeps the list of systems now enabled. Configure brings the settings
 * into range once, so spawning and stepping can rely on them. On each Update the component picks a
 * clock and a Frame and calls Step, which ages and moves what is alive, then spawns what the rate
 * owes. Play, Emit and Step all spawn through ParticleEmitter::Emit, where the cap is enforced.
 * All random draws share one generator state, so one draw more or less changes every particle
 * after it.
 */
#include "engine/particles.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

#include "engine/game_object.h"
#include "engine/time.h"

namespace eng {
namespace {

constexpr float kPi = 3.14159265f;
constexpr int kCapLimit = 100000;

float Finite(float v, float fallback) {
  return std::isfinite(v) ? v : fallback;
}

// A minimum and maximum in order, neither below zero.
void Order(float& lo, float& hi, float fallback) {
  // NaN and infinity take the fallback before the clamp, then a reversed pair is swapped: (3, 1)
  // becomes (1, 3) and (-2, 1) becomes (0, 1).
  lo = std::max(0.0f, Finite(lo, fallback));
  hi = std::max(0.0f, Finite(hi, fallback));
  if (hi < lo) std::swap(lo, hi);
}

}  // namespace

// ---------------------------------------------------------------- ParticleEmitter

ParticleEmitter::ParticleEmitter(const ParticleSettings& settings) {
  Configure(settings);
}

void ParticleEmitter::Configure(const ParticleSettings& in) {
  ParticleSettings s = in;
  s.maxParticles = std::clamp(s.maxParticles, 0, kCapLimit);
  s.rate = std::max(0.0f, Finite(s.rate, 0.0f));
  s.burst = std::max(0, s.burst);
  s.duration = std::max(0.0f, Finite(s.duration, 0.0f));
  Order(s.lifetimeMin, s.lifetimeMax, 1.0f);
  Order(s.speedMin, s.speedMax, 0.0f);
  s.spread = std::clamp(Finite(s.spread, 180.0f), 0.0f, 180.0f);
  s.radius = std::max(0.0f, Finite(s.radius, 0.0f));
  for (int i = 0; i < 3; ++i) s.regionScale[i] = std::max(0.0f, Finite(s.regionScale[i], 1.0f));
  s.drag = std::max(0.0f, Finite(s.drag, 0.0f));
  s.fadeOut = std::clamp(Finite(s.fadeOut, 0.0f), 0.0f, 1.0f);
  settings_ = std::move(s);

  glm::vec3 axis = settings_.direction;
  if (!std::isfinite(axis.x) || !std::isfinite(axis.y) || !std::isfinite(axis.z) ||
      glm::length(axis) < 1e-6f)
    axis = {0, 1, 0};
  axis_ = glm::normalize(axis);
  // The helper must not be parallel to the axis, or the cross product would be zero and normalize
  // would give NaN. An axis of (0, 1, 0) takes (1, 0, 0), which gives side_ (0, 0, 1) and side2_
  // (1, 0, 0).
  const glm::vec3 helper = std::abs(axis_.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
  side_ = glm::normalize(glm::cross(helper, axis_));
  side2_ = glm::cross(axis_, side_);

  particles_.clear();
  particles_.shrink_to_fit();
  particles_.reserve(static_cast<size_t>(settings_.maxParticles));
  playing_ = false;
  elapsed_ = 0.0f;
  owed_ = 0.0f;
  emitted_ = 0;
  Reseed(settings_.seed);
}

float ParticleEmitter::Random01() {
  // xorshift32: the same numbers on every machine and library, unlike the std distributions.
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  return static_cast<float>(rng_ >> 8) * (1.0f / 16777216.0f);
}

glm::vec3 ParticleEmitter::RandomDirection() {
  const float spread = settings_.spread * kPi / 180.0f;
  if (settings_.space == ParticleSpace::Ui) {
    // A fan in the canvas plane about the axis.
    const float a = Range(-spread, spread);
    glm::vec2 d =
        glm::length(glm::vec2(axis_)) > 1e-6f ? glm::normalize(glm::vec2(axis_)) : glm::vec2(0, 1);
    return {d.x * std::cos(a) - d.y * std::sin(a), d.x * std::sin(a) + d.y * std::cos(a), 0.0f};
  }
  // Even over the cap of the cone.
  const float cosT = 1.0f - Random01() * (1.0f - std::cos(spread));
  const float sinT = std::sqrt(std::max(0.0f, 1.0f - cosT * cosT));
  const float phi = Range(0.0f, 2.0f * kPi);
  return axis_ * cosT + (side_ * std::cos(phi) + side2_ * std::sin(phi)) * sinT;
}

void ParticleEmitter::Spawn(const Frame& at) {
  const ParticleSettings& s = settings_;
  Particle p;
  glm::vec3 offset(0.0f);
  if (s.radius > 0.0f) {
    const float phi = Range(0.0f, 2.0f * kPi);
    if (s.space == ParticleSpace::Ui) {
      // The square root evens the spread over the disc's area, where a plain draw would crowd the
      // centre: a draw of 0.25 lands at half the radius. The ball below needs the cube root, where
      // a draw of 0.125 does.
      const float r = s.radius * std::sqrt(Random01());
      offset = {std::cos(phi) * r, std::sin(phi) * r, 0.0f};
    } else {
      const float z = Range(-1.0f, 1.0f);
      const float rr = std::sqrt(std::max(0.0f, 1.0f - z * z));
      const float r = s.radius * std::cbrt(Random01());
      offset = glm::vec3(std::cos(phi) * rr, std::sin(phi) * rr, z) * r;
    }
  }
  p.position = at.origin + at.basis * (offset * s.regionScale);
  p.velocity = at.basis * RandomDirection() * Range(s.speedMin, s.speedMax);
  p.lifetime = std::max(Range(s.lifetimeMin, s.lifetimeMax), 1e-3f);
  if (!s.tints.empty()) {
    size_t i = static_cast<size_t>(Random01() * static_cast<float>(s.tints.size()));
    p.tint = s.tints[std::min(i, s.tints.size() - 1)];
  }
  // With no spin these two draws are skipped, so turning spin on shifts the random sequence for
  // the particles that follow.
  if (s.spinMax != 0.0f) {
    p.angle = Range(0.0f, 360.0f);
    p.spin = Range(-s.spinMax, s.spinMax);
  }
  particles_.push_back(p);
}

void ParticleEmitter::Play(const Frame& at) {
  playing_ = true;
  elapsed_ = 0.0f;
  owed_ = 0.0f;
  Emit(settings_.burst, at);
}

int ParticleEmitter::Emit(int n, const Frame& at) {
  const int room = settings_.maxParticles - count();
  n = std::clamp(n, 0, std::max(0, room));
  for (int i = 0; i < n; ++i) Spawn(at);
  emitted_ += n;
  return n;
}

void ParticleEmitter::Step(float dt, const Frame& at) {
  if (!(dt > 0.0f)) return;
  const ParticleSettings& s = settings_;
  // Held at zero so that strong drag stops a particle and never reverses it: drag 2 over 0.1 s
  // keeps 0.8, over 1 s it keeps 0.
  const float keep = std::max(0.0f, 1.0f - s.drag * dt);
  for (size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.age += dt;
    if (p.age >= p.lifetime) {
      // The last particle fills the gap and i stays put, so the moved one is stepped next. The
      // order of particles is not kept.
      p = particles_.back();
      particles_.pop_back();
      continue;
    }
    p.velocity = (p.velocity + s.gravity * dt) * keep;
    p.position += p.velocity * dt;
    p.angle += p.spin * dt;
    ++i;
  }
  if (!playing_) return;
  float emitTime = dt;
  elapsed_ += dt;
  if (s.duration > 0.0f && elapsed_ >= s.duration) {
    // Only the part of the step inside the duration emits: with duration 1, a 0.1 s step ending at
    // 1.05 emits for 0.05 s.
    emitTime = std::max(0.0f, dt - (elapsed_ - s.duration));
    playing_ = false;
  }
  // Fractions carry over: a rate of 10 at 0.016 s owes 0.16 a step, so the seventh step reaches
  // 1.12, emits one and keeps 0.12. What the cap drops is not owed again.
  owed_ += s.rate * emitTime;
  const int n = static_cast<int>(owed_);
  owed_ -= static_cast<float>(n);
  Emit(n, at);
}

float ParticleEmitter::SizeOf(const Particle& p) const {
  const float t = std::clamp(p.life(), 0.0f, 1.0f);
  return settings_.sizeStart + (settings_.sizeEnd - settings_.sizeStart) * t;
}

glm::vec4 ParticleEmitter::ColorOf(const Particle& p) const {
  const float t = std::clamp(p.life(), 0.0f, 1.0f);
  glm::vec4 c = (settings_.colorStart + (settings_.colorEnd - settings_.colorStart) * t) * p.tint;
  const float f = settings_.fadeOut;
  // A fadeOut of 0.25 starts at t = 0.75; at t = 0.9 alpha is multiplied by 0.1 / 0.25 = 0.4.
  if (f > 0.0f && t > 1.0f - f) c.w *= (1.0f - t) / f;
  return c;
}

// ---------------------------------------------------------------- ParticleSystem

namespace {
std::vector<ParticleSystem*>& LiveList() {
  static std::vector<ParticleSystem*> list;
  return list;
}
}  // namespace

ParticleSystem::ParticleSystem() = default;

ParticleSystem::~ParticleSystem() {
  Unlist();
}

const std::vector<ParticleSystem*>& ParticleSystem::Live() {
  return LiveList();
}

void ParticleSystem::Unlist() {
  if (liveSlot_ < 0) return;
  auto& list = LiveList();
  const size_t slot = static_cast<size_t>(liveSlot_);
  if (slot < list.size() && list[slot] == this) {
    // The last entry moves into this slot and takes over its number, so removal needs no search
    // and each liveSlot_ still matches its index.
    list[slot] = list.back();
    list[slot]->liveSlot_ = liveSlot_;
    list.pop_back();
  }
  liveSlot_ = -1;
}

void ParticleSystem::OnEnable() {
  if (liveSlot_ < 0) {
    liveSlot_ = static_cast<int>(LiveList().size());
    LiveList().push_back(this);
  }
  if (emitter_.settings().playOnEnable) Play();
}

void ParticleSystem::OnDisable() {
  // A hidden effect is gone, as its object is: shown again it starts afresh.
  Unlist();
  emitter_.Stop();
  emitter_.Clear();
}

void ParticleSystem::Update() {
  const float dt = emitter_.settings().unscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime();
  emitter_.Step(dt, FrameNow());
  if (hidePending_ && !emitter_.isAlive() && gameObject()) {
    hidePending_ = false;
    gameObject()->SetActive(false);
  }
}

int ParticleSystem::EmitAt(int n, const glm::vec3& point, const glm::vec3& direction) {
  ParticleEmitter::Frame f;
  f.origin = point;
  const float len = glm::length(direction);
  const glm::vec3 axis = emitter_.settings().direction;
  // Without a usable direction or axis the basis stays the identity, and the particles leave along
  // the configured axis with no turn from the object.
  if (len > 1e-6f && std::isfinite(len) && glm::length(axis) > 1e-6f)
    f.basis = glm::mat3_cast(glm::quat(glm::normalize(axis), direction / len));
  const int made = emitter_.Emit(n, f);
  if (made > 0 && emitter_.settings().hideWhenDone) hidePending_ = true;
  return made;
}

void ParticleSystem::Play() {
  emitter_.Play(FrameNow());
  hidePending_ = emitter_.settings().hideWhenDone;
}

int ParticleSystem::Emit(int n) {
  const int made = emitter_.Emit(n, FrameNow());
  if (made > 0 && emitter_.settings().hideWhenDone) hidePending_ = true;
  return made;
}

ParticleEmitter::Frame ParticleSystem::FrameNow() const {
  ParticleEmitter::Frame f;
  // Only World systems take the object's position and rotation; Local and Ui particles start from
  // the identity frame. The object's scale is not applied.
  if (emitter_.settings().space == ParticleSpace::World && gameObject()) {
    f.origin = transform().position();
    f.basis = glm::mat3_cast(transform().rotation());
  }
  return f;
}

int ParticleSystem::EmitAt(int n, const glm::vec3& point) {
  ParticleEmitter::Frame f = FrameNow();
  f.origin = point;
  const int made = emitter_.Emit(n, f);
  if (made > 0 && emitter_.settings().hideWhenDone) hidePending_ = true;
  return made;
}

}  // namespace eng
