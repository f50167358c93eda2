#pragma once
// A trigger that plays a tween when the player's car drives in: forwards when `forwardTween`
// (which wins when both are set), else backwards when `backwardTween`. With `changeVehicleSpeed`
// the car's top speed drops to 50 km/h and the plaza's light takes over from the city's.

#include "engine/component.h"
#include "engine/object.h"
#include "engine/tween.h"

namespace driving {

class TweenTrigger : public eng::Behaviour {
 public:
  static constexpr float kPlazaSpeed = 50.0f;
  eng::Tween tweenAnimation;
  bool forwardTween = true;
  bool backwardTween = false;
  bool changeVehicleSpeed = false;
  eng::Ref<eng::GameObject> cityDirectionalLight, plazaDirectionalLight;

 protected:
  void OnTriggerEnter(eng::Collider* other) override;
};

}  // namespace driving
