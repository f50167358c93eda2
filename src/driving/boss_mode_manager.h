#pragma once
// The boss levels of the gameplay scene: one manager inside the BossMode group, shown by the
// scene's mode switcher while the preference "bossMode" is 1. Child i of the manager's object
// holds boss level i's objects (vehicles, start and respawn points, check points, bays, props)
// and BMlevelDetails[i] is its record. The manager picks the boss level from the level number,
// runs its tasks in order, owns its countdown, and runs its completion and failure flows; the
// HUD, the contacts, the check points, the bays and the revive offer reach it through Instance
// (and BossLink) while boss mode is on. The rules it applies are driving/model/boss_rules.h.

#include <string>
#include <vector>

#include "driving/model/level_clock.h"
#include "engine/component.h"
#include "engine/instance_slot.h"
#include "engine/object.h"

namespace eng {
class GameObject;
class Camera;
class Image;
}  // namespace eng
namespace platform {
class CarController;
class FollowCamera;
}  // namespace platform

namespace driving {

class CheckPointManager;

// A boss task with its objects resolved in the scene.
struct BMTask {
  int vehicleType = 0;     // 0 cars, 1 truck, 2 parkingTruck
  bool isVehicle = false;  // the task hands the player a new vehicle
  eng::Ref<eng::GameObject> vehicle;
  eng::Ref<eng::GameObject> ReSpawnPos;
  eng::Ref<eng::GameObject> vehiclePos;  // the spawn point
  eng::Ref<eng::GameObject> checkPointContainer;
  bool isParking = false;
  eng::Ref<eng::GameObject> ParkingObject;
  std::string objective;
};

struct BMLevelDetails {
  float timer = 60.0f;
  int totalTask = 0;
  std::vector<BMTask> tasks;
  // The level file refused this level: its problem lines (file, level, field). It plays no task
  // and runs no clock; the error panel shows them over the fail panel.
  std::vector<std::string> refused;
};

class BossModeManager : public eng::Behaviour {
 public:
  static inline eng::InstanceSlot<BossModeManager> Instance;
  // The boss level was completed: the HUD's next button then leaves boss mode.
  static bool bossLevelcomplete;
  // The boss level has failed already: a second contact fails nothing. The restart clears it.
  static bool BossAgainHitNo;

  // Authored.
  std::vector<BMLevelDetails> BMlevelDetails;
  int currentBossLevel = 0;  // the first boss level (after level index 1) keeps this value
  int BosstempLevel = 0;
  int currentBossTask = 0;
  eng::Ref<platform::FollowCamera> VehicleCamera;
  eng::Ref<eng::GameObject> parkingObjectForRef;
  eng::Ref<eng::GameObject> FollowCamera;
  eng::Ref<eng::GameObject> miniMap;
  eng::Ref<eng::GameObject> miniMapBG;
  bool bossuseCheckpoints = true;
  eng::Ref<eng::Camera> carCamera;
  eng::Ref<eng::GameObject> GamePlayRender;
  eng::Ref<eng::GameObject> TrafficSpawner_City;
  std::string _modeName = "BossMode";

  // Run time.
  eng::Ref<platform::CarController> vehicleController;
  eng::Ref<eng::GameObject> currentVehicle;
  eng::Ref<eng::GameObject> currentParking;
  eng::Ref<CheckPointManager> currentCheckPointManager;
  eng::Ref<eng::GameObject> CurrentRespawPos;
  LevelClock clock;  // gameplayTimer lives here
  int _level = 1;    // currentBossLevel + 1, for the progression events

  // Entry BosstempLevel of BMlevelDetails, or null when there is none.
  BMLevelDetails* bosslevel();
  // The current task's record, or null.
  BMTask* currentTaskRecord();

  void BosslevelTaskCheck();
  void CarSpawn();
  void StartTimer();
  void StopTimer();
  void checkTimer();
  // A refused level: the error panel with its problems over the fail panel (home, restart).
  void ShowRefusedLevel();
  void levelComplete();
  void LevelComplete();
  // The level-complete stars of the sky handler: the car camera's set while that camera is the
  // one in use, else the follow camera's (celebration.cpp). StopParticles stops the same set:
  // no new stars, the live ones fade.
  void PlayCelebration();
  void StopParticles();
  void levelFail();
  void CarRespawn();
  void currentVehicleIsFalse();
  // On: the vehicle's sound back; off: silenced.
  void disableVehicleAudioInBoss(bool on);
  void ByteLogEvent();
  // The boss level's event: its number + suffix.
  void SendBossEvent(std::string_view suffix) const;
  // The task the player is on ended in its bay: the next task, or the completion.
  void NextTask();
  bool ended() const { return clock.ended(); }

 protected:
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void CompletionRoutine();
  bool registered_ = false;
};

// The boss panel's animation (on the HUD's BossPanel): the bar fills over fillDuration, then
// the three stars light one after the other.
class BossPanelAnim : public eng::Behaviour {
 public:
  eng::Ref<eng::Image> FillImage;
  float fillDuration = 1.5f;
  std::vector<eng::Ref<eng::GameObject>> Stars;  // unlit, lit; unlit, lit; unlit, lit

  void StarAnimation();

 protected:
  void OnEnable() override;

 private:
  bool shown_ = false;
};

}  // namespace driving
