#include "driving/tyre_rotation.h"

#include <glm/gtc/quaternion.hpp>

#include <cmath>

#include "engine/game_object.h"
#include "engine/time.h"

namespace driving {

void TyreRotation::Update() {
  if (!std::isfinite(rotationSpeed)) return;
  const float deg = rotationSpeed * eng::Time::deltaTime();
  eng::Transform& t = gameObject()->transform;
  t.localRotation = t.localRotation * glm::angleAxis(glm::radians(deg), glm::vec3(1, 0, 0));
}

void Rotate::Start() {
  angle = gameObject()->transform.localEulerAngles();
}

void Rotate::Update() {
  // Kept within a turn, so a long run does not lose the float's precision.
  angle.y = std::fmod(angle.y + eng::Time::deltaTime() * kDegreesPerSecond, 360.0f);
  gameObject()->transform.SetLocalEulerAngles(angle);
}

}  // namespace driving
