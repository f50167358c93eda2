#include "driving/tyre_smoke.h"

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>

#include "engine/particles.h"
#include "engine/time.h"
#include "platform/vehicle_kit.h"

namespace driving {
namespace {
constexpr float kPuffLift = 0.3f;  // metres
}  // namespace

float TyreSmoke::SmokeRate(float slide, float start, float full, float rate) {
  if (!(slide > start) || !(rate > 0.0f)) return 0.0f;
  if (!(full > start)) return rate;
  return rate * std::min(1.0f, (slide - start) / (full - start));
}

void TyreSmoke::Update() {
  platform::CarController* c = car.get();
  eng::ParticleSystem* fx = smoke.get();
  const float dt = eng::Time::deltaTime();
  // A car carried by a machine (its body kinematic) does not drive on its tyres.
  if (!c || !fx || !(dt > 0.0f) || c->isKinematic()) return;
  for (int i = 0; i < 4; ++i) {
    const float rate = SmokeRate(c->WheelSlip(i), slideStart, slideFull, ratePerWheel);
    if (rate <= 0.0f) {
      owed_[i] = 0.0f;
      continue;
    }
    owed_[i] += rate * dt;
    const int n = static_cast<int>(owed_[i]);
    if (n <= 0) continue;
    owed_[i] -= static_cast<float>(n);
    // A little above the patch: a puff centred on the ground would show only its top half.
    fx->EmitAt(n, c->WheelContactPoint(i) + glm::vec3(0.0f, kPuffLift, 0.0f));
  }
}

}  // namespace driving
