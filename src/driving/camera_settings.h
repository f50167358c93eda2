#pragma once
// The car camera's angles: the follow camera looks at one of `camAngles` (targets placed round
// the car), and the camera button steps through them, back to the first after the last.

#include <vector>

#include "engine/component.h"
#include "engine/instance_slot.h"
#include "engine/object.h"
#include "platform/follow_camera.h"

namespace driving {

class CameraSettings : public eng::Behaviour {
 public:
  eng::Ref<platform::FollowCamera> controller;
  float distance = 5.67f;
  float height = 3.22f;
  int CamNo = 0;
  std::vector<eng::Ref<eng::GameObject>> camAngles;
  bool useCameraSettings = true;
  eng::Ref<eng::GameObject> policelights;
  static inline eng::InstanceSlot<CameraSettings> instance;  // the latest one made

  void SelectCam(int i);
  void ChangeCamAngle();
  void PoliceLightsOff();
  void TogglePoliceLights() {}

 protected:
  void Awake() override { instance.TakeLatest(this); }
  void Start() override;

 private:
  platform::FollowCamera* Controller();
};

}  // namespace driving
