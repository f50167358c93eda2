#include "engine/transform.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "engine/game_object.h"

namespace eng {

Transform* Transform::parent() const {
  GameObject* p = owner_ ? owner_->parent() : nullptr;
  return p ? &p->transform : nullptr;
}

glm::mat4 Transform::localMatrix() const {
  glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition);
  m *= glm::mat4_cast(localRotation);
  return glm::scale(m, localScale);
}

glm::mat4 Transform::localToWorld() const {
  const Transform* p = parent();
  return p ? p->localToWorld() * localMatrix() : localMatrix();
}

glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
  return glm::vec3(localToWorld() * glm::vec4(local, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
  return glm::vec3(glm::inverse(localToWorld()) * glm::vec4(world, 1.0f));
}

glm::vec3 Transform::position() const {
  const Transform* p = parent();
  return p ? p->TransformPoint(localPosition) : localPosition;
}

void Transform::SetPosition(const glm::vec3& world) {
  const Transform* p = parent();
  glm::vec3 local = p ? p->InverseTransformPoint(world) : world;
  // Under a parent scaled to zero (a panel that pops in from nothing) no local position reaches
  // `world`; keep the one we have rather than store NaN for good.
  if (std::isfinite(local.x) && std::isfinite(local.y) && std::isfinite(local.z))
    localPosition = local;
}

glm::quat Transform::rotation() const {
  const Transform* p = parent();
  return p ? p->rotation() * localRotation : localRotation;
}

void Transform::SetRotation(const glm::quat& world) {
  const Transform* p = parent();
  localRotation = p ? glm::inverse(p->rotation()) * world : world;
}

glm::quat Transform::FromEuler(const glm::vec3& d) {
  glm::vec3 r = glm::radians(d);
  return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
         glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

glm::vec3 Transform::ToEuler(const glm::quat& q) {
  // Inverse of yaw * pitch * roll.
  // Pitch from both its sine and cosine (asin loses precision near straight up), and the
  // heading and roll blur together only when the nose points exactly up or down.
  glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  float sp = glm::clamp(-m[2][1], -1.0f, 1.0f);
  float cp = std::sqrt(m[2][0] * m[2][0] + m[2][2] * m[2][2]);
  float pitch = std::atan2(sp, cp);
  float yaw, roll;
  if (cp > 1e-6f) {
    yaw = std::atan2(m[2][0], m[2][2]);
    roll = std::atan2(m[0][1], m[1][1]);
  } else {
    yaw = std::atan2(-m[0][2], m[0][0]);
    roll = 0.0f;
  }
  glm::vec3 deg = glm::degrees(glm::vec3(pitch, yaw, roll));
  for (int i = 0; i < 3; ++i) {
    if (deg[i] < 0.0f) deg[i] += 360.0f;
    if (deg[i] >= 360.0f) deg[i] -= 360.0f;  // a tiny negative angle rounds up to 360
  }
  return deg;
}

glm::vec3 Transform::eulerAngles() const {
  return ToEuler(rotation());
}
void Transform::SetEulerAngles(const glm::vec3& degrees) {
  SetRotation(FromEuler(degrees));
}
glm::vec3 Transform::localEulerAngles() const {
  return ToEuler(localRotation);
}
void Transform::SetLocalEulerAngles(const glm::vec3& degrees) {
  localRotation = FromEuler(degrees);
}

glm::vec3 Transform::lossyScale() const {
  const Transform* p = parent();
  return p ? p->lossyScale() * localScale : localScale;
}

void Transform::RotateEuler(const glm::vec3& degrees) {
  localRotation = localRotation * FromEuler(degrees);
}

void Transform::LookAt(const glm::vec3& target, const glm::vec3& up) {
  glm::vec3 dir = target - position();
  if (glm::length(dir) < 1e-6f) return;
  dir = glm::normalize(dir);
  glm::vec3 right = glm::cross(up, dir);
  if (glm::length(right) < 1e-6f) {
    // Looking along `up` itself: any right angle to the view will do; keep it level if we can.
    glm::vec3 helper = std::abs(dir.z) < 0.9f ? glm::vec3(0, 0, 1) : glm::vec3(1, 0, 0);
    right = glm::cross(dir, helper);
    if (glm::dot(right, glm::vec3(1, 0, 0)) < 0.0f) right = -right;
  }
  right = glm::normalize(right);
  glm::vec3 u = glm::cross(dir, right);
  glm::mat3 m(right, u, dir);  // columns: x right, y up, z forward
  SetRotation(glm::quat_cast(m));
}

}  // namespace eng
