// The follow camera: a smooth-follow rig behind a target, or a fixed post that watches it.

#include "platform/follow_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/game_object.h"
#include "engine/physics.h"
#include "engine/time.h"

namespace platform {
namespace {

constexpr float kPi = 3.14159265f;
constexpr float kWalk = 1.0f;  // m/s: below this the velocity says nothing about direction

float Deg(float rad) {
  return rad * 180.0f / kPi;
}
float Rad(float deg) {
  return deg * kPi / 180.0f;
}

// Moves angle a towards b by the share t along the shorter way round.
float LerpAngle(float a, float b, float t) {
  float d = std::fmod(b - a, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d < -180.0f) d += 360.0f;
  return a + d * t;
}

}  // namespace

void FollowCamera::SetTarget(eng::GameObject* t) {
  if (target.get() != t) snap_ = true;
  target = t;
}

void FollowCamera::SetMode(Mode m) {
  if (m != mode) snap_ = true;
  mode = m;
}

void FollowCamera::ResetCamera() {
  snap_ = true;
}

void FollowCamera::Shake(float strength, float seconds) {
  if (!(strength > 0.0f) || !(seconds > 0.0f)) return;
  const float now = shaking() ? shakeStrength_ * shakeLeft_ / shakeLength_ : 0.0f;
  if (strength < now) return;
  shakeStrength_ = strength;
  shakeLength_ = shakeLeft_ = seconds;
}

// `placed`: the camera was put where it belongs this frame, so the offset goes on top of that
// (a camera left where it was would wander off with each frame's offset).
void FollowCamera::ApplyShake(bool placed) {
  shakeOffset_ = glm::vec3(0.0f);
  if (!shaking()) return;
  shakeLeft_ = std::max(0.0f, shakeLeft_ - eng::Time::deltaTime());
  if (!placed || !shaking()) return;
  // A few unrelated wobbles: rough, but the same in every run.
  const float t = shakeLength_ - shakeLeft_;
  const float k = shakeStrength_ * shakeLeft_ / shakeLength_;
  const glm::vec3 local(std::sin(t * 61.0f), std::sin(t * 47.0f + 1.3f),
                        0.5f * std::sin(t * 37.0f + 2.1f));
  eng::Transform& me = transform();
  shakeOffset_ = (me.right() * local.x + me.up() * local.y + me.forward() * local.z) * k;
  me.SetPosition(me.position() + shakeOffset_);
}

float FollowCamera::DesiredYaw(const eng::GameObject* t) const {
  if (followVelocity) {
    if (auto* rb = t->GetComponentInParent<eng::Rigidbody>()) {
      glm::vec3 v = rb->velocity();
      v.y = 0.0f;
      if (glm::length(v) > kWalk) return Deg(std::atan2(v.x, v.z));
    }
  }
  glm::vec3 f = t->transform.forward();
  if (f.x * f.x + f.z * f.z < 1e-6f) return yaw_;  // looking straight up or down: keep on
  return Deg(std::atan2(f.x, f.z));
}

void FollowCamera::LateUpdate() {
  eng::GameObject* t = target.get();
  eng::Transform& me = transform();
  if (mode == Mode::Fixed) {
    eng::GameObject* post = targetFixedPosition.get();
    if (post) me.SetPosition(post->transform.position());
    if (t) {
      me.LookAt(t->transform.position() + glm::vec3(0, lookHeight, 0));
    } else if (post) {
      me.SetRotation(post->transform.rotation());
    }
    snap_ = true;  // going back to follow starts from behind the target at once
    ApplyShake(post != nullptr);
    return;
  }
  if (!t) {
    ApplyShake(false);
    return;
  }
  glm::vec3 at = t->transform.position();
  float wantYaw = DesiredYaw(t);
  float wantHeight = at.y + height;
  if (snap_) {
    snap_ = false;
    yaw_ = wantYaw;
    height_ = wantHeight;
  } else {
    float dt = eng::Time::deltaTime();
    yaw_ = LerpAngle(yaw_, wantYaw, 1.0f - std::exp(-rotationDamping * dt));
    height_ += (wantHeight - height_) * (1.0f - std::exp(-heightDamping * dt));
  }
  glm::vec3 back(std::sin(Rad(yaw_)), 0.0f, std::cos(Rad(yaw_)));
  glm::vec3 pos = at - back * distance;
  pos.y = height_;
  me.SetPosition(pos);
  me.LookAt(at + glm::vec3(0, lookHeight, 0));
  ApplyShake(true);
}

}  // namespace platform
