#pragma once
// Smoke from the tyres of a sliding vehicle: each wheel on the ground that slides (a handbrake
// turn, a hard turn at speed) sheds smoke at its contact patch, more the harder it slides. The
// slide is the vehicle kit's own reading; the smoke changes nothing of the driving.

#include "engine/component.h"
#include "engine/object.h"

namespace eng {
class ParticleSystem;
}
namespace platform {
class CarController;
}

namespace driving {

class TyreSmoke : public eng::Behaviour {
 public:
  eng::Ref<platform::CarController> car;
  eng::Ref<eng::ParticleSystem> smoke;  // a world-space effect: the smoke stays where it rose
  float slideStart = 4.0f;              // m/s of slide before any smoke
  float slideFull = 10.0f;              // m/s of slide for the thickest smoke
  float ratePerWheel = 45.0f;           // particles a second from one wheel at the thickest

  // Particles a second from one wheel sliding at `slide` m/s: none up to `start`, rising to
  // `rate` at `full`.
  static float SmokeRate(float slide, float start, float full, float rate);

 protected:
  void Update() override;

 private:
  float owed_[4] = {};  // the part of a particle each wheel owes from the frames before
};

}  // namespace driving
