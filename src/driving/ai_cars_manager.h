#pragma once
// The traffic cars: a car that stands at the start of its path until the player's vehicle enters
// its ignition zone, then drives the path (the platform's spline path animator) with its wheels
// spinning, and stops at the end for good. It is a kinematic body tagged "TrafficCar", so the
// player's contacts see it (PlayerCollision). Its own trigger, a little larger than its body,
// stops the wheel spin while the player, a pedestrian or another traffic car is in it (the car
// keeps its speed along the path; only the wheels show it).

#include <vector>

#include "engine/component.h"
#include "engine/object.h"

namespace eng {
class Collider;
}
namespace platform {
class SplinePathAnimator;
}

namespace driving {

class TyreRotation;

// The tag of the object behind a collider that the traffic code compares: the collider's own
// object ("Player" is the front of a player vehicle, "backCollider" its rear).
const std::string& TrafficTagOf(const eng::Collider* c);

class AICarsManager : public eng::Behaviour {
 public:
  eng::Ref<platform::SplinePathAnimator> carModel;
  std::vector<eng::Ref<TyreRotation>> carTyres;
  float carVelocity = 0.0f;

  void StartTyres();
  void StopTyres();
  void StopTyresOnPathComplete();
  bool tyresTurning() const;

 protected:
  void OnTriggerEnter(eng::Collider* other) override;
  void OnTriggerExit(eng::Collider* other) override;
};

// On the traffic car's ignition zone (a trigger that stays where it is authored).
class IgnitionTriggerAI : public eng::Behaviour {
 public:
  eng::Ref<platform::SplinePathAnimator> refAICar;
  eng::Ref<AICarsManager> refAICarsManager;
  bool AiCarChecked = true;  // the end of the path has not been handled yet
  float speed = 5.0f;        // metres a second the car drives its path at

 protected:
  void Awake() override;
  void Update() override;
  void OnTriggerEnter(eng::Collider* other) override;
};

}  // namespace driving
