#pragma once
// On a target (a bay, a check point): when it is enabled in a mode with guidance arrows
// (CarCameraConfig::hasArrow), the active car's arrow is pointed at it a moment later (once the
// car of the task is in place).

#include "driving/direction_arrow.h"
#include "engine/component.h"
#include "engine/object.h"

namespace driving {

class AssignTarget : public eng::Behaviour {
 public:
  static constexpr float kDelay = 0.01f;  // game seconds
  eng::Ref<DirectionArrow> arrowObject;

 protected:
  void OnEnable() override;
  void OnDisable() override { CancelInvoke("AssignArrow"); }

 private:
  void Assign();
};

}  // namespace driving
