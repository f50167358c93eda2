#pragma once
// A parking bay: a trigger volume that accepts the task's vehicle, freezes it and advances the
// task once (driving/model/parking_rules.h decides when). A forward bay tests the vehicle root's
// distance and heading on every physics step its main collider ("Player") is inside; a reverse
// bay accepts the rear collider ("backCollider") and warns with the HUD's messageText and the
// alarm when the front comes in first. A pick-up bay leaves the task's load riding on the car;
// a segment bay leaves the car riding on the task's segment.

#include "driving/model/parking_rules.h"
#include "engine/component.h"
#include "engine/object.h"

namespace eng {
class GameObject;
}

namespace driving {

class Parking : public eng::Behaviour {
 public:
  ParkingBay rules;  // the authored fields (vehicleType, segmentParking, minDist, ...) and state
  eng::Ref<eng::GameObject> collidingObject;  // last seen inside; cleared on exit

  // Advances the task when the bay holds the vehicle it accepted.
  void nextTask();

 protected:
  void OnTriggerEnter(eng::Collider* other) override;
  void OnTriggerStay(eng::Collider* other) override;
  void OnTriggerExit(eng::Collider* other) override;
  void OnDisable() override;

 private:
  // Hides the bay, then advances as `kind` says (the next task may show this bay again).
  void Accept(NextTaskKind kind);
  void Advance(NextTaskKind kind);
  void LoadOntoCar();
};

}  // namespace driving
