#pragma once
// The test drive: a free, timed drive of the car the player is trying ("CarID"), with no task,
// no health and no traffic, then back to vehicle selection. It lives in the gameplay scene's
// TestDriveMode root, which the scene shows when "CarTestDrive" is 1. The clock's rules are
// driving/model/traffic_rules.h (TestDriveCTimer); this class holds the objects.
//
// The drive stores nothing: vehicle selection keeps which car was test-driven.

#include <vector>

#include "driving/model/traffic_rules.h"
#include "engine/component.h"
#include "engine/instance_slot.h"
#include "engine/object.h"

namespace eng {
class GameObject;
class Text;
}  // namespace eng
namespace platform {
class FollowCamera;
}

namespace driving {

class TestDriveStatus : public eng::Behaviour {
 public:
  static inline eng::InstanceSlot<TestDriveStatus> Instance;
  // Vehicle selection, where the drive returns to.
  static constexpr int kVehicleSelectionScene = 4;

  // Authored.
  std::vector<eng::Ref<eng::GameObject>> Selected_Car;  // by "CarID"
  eng::Ref<eng::GameObject> Timer;                      // the HUD clock
  float timer = 0.0f;
  int countDown = 3;
  eng::Ref<eng::GameObject> HealthBar, Pause;
  eng::Ref<eng::GameObject> SpawnVehicle;
  eng::Ref<eng::GameObject> TrafficSpawner;
  // The HUD pieces of the drive (found by name on the HUD when not set).
  eng::Ref<eng::GameObject> TopAreaFboss, Return_Btn, CameraChanger;
  eng::Ref<eng::Text> TimeUpText;
  eng::Ref<platform::FollowCamera> VehicleCamera;

  // Run time.
  eng::Ref<eng::GameObject> currentVehicle;
  bool ended() const { return ended_; }

  void CTimer();
  void CountDown();
  void TimeUp();
  void disableVehicleSound();
  void Return();

 protected:
  void Awake() override;
  void Start() override;

 private:
  void EndRoutine();
  TestDriveClock clock_;
  bool ended_ = false;
  bool registered_ = false;
};

}  // namespace driving
