#pragma once
// The crane truck's camera: a task driven with a parking truck (vehicle type 2) switches, one
// second after it starts, from the car camera to the game camera, with the crane's render set
// shown instead of the plain one, and the follow camera held at `defaultCamPos`.

#include "engine/component.h"
#include "engine/instance_slot.h"
#include "engine/object.h"
#include "platform/follow_camera.h"

namespace driving {

class TruckCamChange : public eng::Behaviour {
 public:
  static constexpr float kDelay = 1.0f;  // game seconds after the task starts
  static constexpr int kCraneTruckTask = 2;

  eng::Ref<eng::GameObject> defaultCamPos;
  eng::Ref<eng::GameObject> innerView;
  int val = 1;
  eng::Ref<platform::FollowCamera> VehicleCamera;
  // The scene's cameras and render sets; the gameplay controller fills them with its own.
  eng::Ref<eng::GameObject> carCamera, gameCamera, CraneGamePlayRender, GamePlayRender;
  static inline eng::InstanceSlot<TruckCamChange> instance;  // the latest one made

  void setCraneTruckCam();
  // A task starts with this vehicle type: the crane-truck camera follows a second later for
  // type 2; any other type cancels one still pending.
  void TaskStarted(int vehicleType);

 protected:
  void Awake() override { instance.TakeLatest(this); }
};

}  // namespace driving
