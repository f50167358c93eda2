#pragma once
// The guidance arrow over the car: it turns each frame to face its target (the next bay or
// check point) and can be hidden.

#include "engine/component.h"
#include "engine/object.h"

namespace driving {

class DirectionArrow : public eng::Behaviour {
 public:
  eng::Ref<eng::GameObject> targetPoint;
  eng::Ref<eng::GameObject> meshBody;

  void AssignTarget(eng::GameObject* o) { targetPoint = o; }
  void ArrowVisibility(bool on);

 protected:
  void LateUpdate() override;
};

}  // namespace driving
