#include "driving/m_rotating.h"

#include <cmath>

#include "engine/game_object.h"
#include "engine/time.h"

namespace driving {

void MRotating::Update() {
  const float deg = speed * eng::Time::deltaTime();
  if (!std::isfinite(deg) || deg == 0.0f) return;
  // Backward is -Z: a positive speed turns it clockwise seen from the front.
  transform().RotateEuler({0.0f, 0.0f, -deg});
}

}  // namespace driving
