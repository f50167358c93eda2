/*
 * Queues the crane truck's camera switch when a task starts and carries it out later, skipping
 * objects that are not set.
 */
#include "driving/truck_cam_change.h"

#include "engine/game_object.h"

namespace driving {

void TruckCamChange::setCraneTruckCam() {
  if (eng::GameObject* g = carCamera.get()) g->SetActive(false);
  if (eng::GameObject* g = gameCamera.get()) g->SetActive(true);
  if (eng::GameObject* g = CraneGamePlayRender.get()) g->SetActive(true);
  if (eng::GameObject* g = GamePlayRender.get()) g->SetActive(false);
  if (platform::FollowCamera* c = VehicleCamera.get()) {
    c->targetFixedPosition = defaultCamPos;
    c->SetMode(platform::FollowCamera::Mode::Fixed);
  }
}

void TruckCamChange::TaskStarted(int vehicleType) {
  // Cancelling first leaves at most one switch pending, so two quick task starts run it once.
  CancelInvoke("setCraneTruckCam");
  if (vehicleType == kCraneTruckTask)
    Invoke("setCraneTruckCam", kDelay, [this] { setCraneTruckCam(); });
}

}  // namespace driving
