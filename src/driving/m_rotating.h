#pragma once
// Spins its object about its local backward axis at `speed` degrees a second of game time (a
// fan, a sign, a wheel on a prop).

#include "engine/component.h"

namespace driving {

class MRotating : public eng::Behaviour {
 public:
  float speed = 0.0f;

 protected:
  void Update() override;
};

}  // namespace driving
