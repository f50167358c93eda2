#pragma once
// Small turning pieces of the scenes: a wheel that spins about its own X axis while enabled
// (TyreRotation, on each wheel of a traffic car) and a decoration that spins about its Y axis
// (Rotate).

#include <glm/glm.hpp>

#include "engine/component.h"

namespace driving {

class TyreRotation : public eng::Behaviour {
 public:
  float rotationSpeed = 720.0f;  // degrees a second of game time

 protected:
  void Update() override;
};

class Rotate : public eng::Behaviour {
 public:
  glm::vec3 angle{0.0f};  // degrees; taken from the object at start
  static constexpr float kDegreesPerSecond = 100.0f;

 protected:
  void Start() override;
  void Update() override;
};

}  // namespace driving
