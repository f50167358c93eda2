/*
 * Points the follow camera at one of the angle targets and, once at Start, hands it this
 * component's distance and height. Start and the angle step both go through SelectCam, which gets
 * the camera from Controller.
 */
#include "driving/camera_settings.h"

#include "driving/game_manager.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "services/sound_manager.h"

namespace driving {

platform::FollowCamera* CameraSettings::Controller() {
  // Without its own follow camera it works the scene's, the one the gameplay controller holds.
  if (!controller.get())
    if (GameManager* gm = GameManager::Instance.get()) controller = gm->VehicleCamera;
  return controller.get();
}

void CameraSettings::Start() {
  if (platform::FollowCamera* c = Controller()) {
    c->distance = distance;
    c->height = height;
  }
  SelectCam(0);
}

void CameraSettings::SelectCam(int i) {
  // An empty list returns silently, while a bad index into a filled one is logged; either way the
  // camera keeps its target.
  if (i < 0 || i >= static_cast<int>(camAngles.size())) {
    if (!camAngles.empty())
      eng::Log::Warn("[CameraSettings] no camera angle {} (there are {})", i, camAngles.size());
    return;
  }
  platform::FollowCamera* c = Controller();
  if (!c) return;
  c->SetTarget(camAngles[static_cast<size_t>(i)].get());
}

void CameraSettings::ChangeCamAngle() {
  const int n = static_cast<int>(camAngles.size());
  if (n == 0) return;
  // With three angles CamNo runs 0, 1, 2, 0; a negative or too large value also goes to 0.
  CamNo = CamNo + 1 >= n || CamNo < 0 ? 0 : CamNo + 1;
  SelectCam(CamNo);
}

void CameraSettings::PoliceLightsOff() {
  if (auto* sm = SoundManager::instance.get()) sm->StopPoliceSiren();
  eng::Log::Info("police light Set false");
  if (eng::GameObject* g = policelights.get()) g->SetActive(false);
}

}  // namespace driving
