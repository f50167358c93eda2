/*
 * Delays the assignment through a named invoke, which OnDisable cancels by the same name, so the
 * two strings must match.
 */
#include "driving/assign_target.h"

#include "engine/game_object.h"
#include "platform/vehicle_kit.h"

namespace driving {

void AssignTarget::OnEnable() {
  if (!platform::CarCameraConfig::hasArrow) return;
  Invoke("AssignArrow", kDelay, [this] { Assign(); });
}

void AssignTarget::Assign() {
  platform::CarController* car = platform::CarController::Current();
  platform::CarCameraConfig* cfg = car ? car->cameraConfig() : nullptr;
  eng::GameObject* arrow = cfg ? cfg->arrowObject.get() : nullptr;
  DirectionArrow* d = arrow ? arrow->GetComponentInChildren<DirectionArrow>(true) : nullptr;
  // With no car, camera config or arrow, arrowObject keeps its old value and nothing retries until
  // the next enable.
  if (!d) return;
  arrowObject = d;
  d->AssignTarget(gameObject());
}

}  // namespace driving
