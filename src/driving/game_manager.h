#pragma once
// The controller of a driving gameplay scene (7, 8, 9): one per mode root. When its root opens
// it reads the mode flags and the chosen level, chooses the vehicle, activates the level group
// and prepares task 0; then it owns the level clock, the level-complete sequence and the
// level-fail sequence, and sends the scene's level events. The rules it applies are the pure
// ones of driving/model; this class holds the objects and makes the calls.
//
// The scene builder fills the authored fields (the level records with their objects, the
// vehicles, cameras and markers) before the root is activated.

#include <memory>
#include <string>
#include <vector>

#include "driving/model/level_clock.h"
#include "driving/model/modes.h"
#include "engine/component.h"
#include "engine/instance_slot.h"
#include "engine/object.h"

namespace eng {
class GameObject;
class Camera;
}  // namespace eng
namespace platform {
class CarController;
class FollowCamera;
class Minimap;
}  // namespace platform

namespace driving {

class VendingMachine;
class TruckCamChange;
class DirectionArrow;

// A GMTask with its objects resolved in the scene.
struct GMTaskObjects {
  bool isVendingObject = false;
  eng::Ref<eng::GameObject> vendingObject;
  eng::Ref<eng::GameObject> segment;
  eng::Ref<eng::GameObject> fixedCam;
  bool isAttach = false;
  bool isActive = false;
  eng::Ref<eng::GameObject> smartCrane;
  int vehicleType = 0;
  bool isVehicle = false;
  eng::Ref<eng::GameObject> vehicle;
  eng::Ref<eng::GameObject> vehiclePos;
  eng::Ref<eng::GameObject> checkPointContainer;
  bool isParking = false;
  eng::Ref<eng::GameObject> ParkingObject;
  std::string objective;
};

struct LevelDetailsObjects {
  float timer = 60.0f;
  int totalTask = 0;
  std::vector<GMTaskObjects> tasks;
};

class GameManager : public eng::Behaviour {
 public:
  static inline eng::InstanceSlot<GameManager> Instance;

  // Static bookkeeping that outlives the scene (restarts and reward cars).
  static bool FailRestart, PauseRestart, FPRestartC, MMRwdCarH, MMRwdCarCS, CarFromStore;
  static bool UnlimitedPower;
  static bool AgainHitNo;

  // Authored.
  eng::Ref<eng::GameObject> Minimap;
  int currentSelectedCar = 0;
  std::vector<eng::Ref<eng::GameObject>> AllVehicle;
  eng::Ref<eng::GameObject> FollowCameraTruck;
  eng::Ref<platform::FollowCamera> VehicleCamera;
  bool useCheckpoints = false;
  eng::Ref<eng::Camera> carCamera, gameCamera;
  eng::Ref<eng::GameObject> GamePlayRender, CraneGamePlayRender;
  eng::Ref<eng::GameObject> camButton, camButtonCars;
  eng::Ref<eng::GameObject> parkingObjectForRef;
  std::vector<eng::Ref<eng::GameObject>> vendingMachineDiablePoints;
  eng::Ref<eng::GameObject> TrafficSpawner_City;
  std::vector<LevelDetailsObjects> levelDetails;
  std::string _modeName;
  eng::Ref<platform::Minimap> miniMap;      // centred on the current vehicle
  eng::Ref<TruckCamChange> truckCamChange;  // the crane truck's camera (vehicle type 2 tasks)

  // Run time.
  bool isCraneLevel = false;
  eng::Ref<eng::GameObject> _currentVehicle;
  eng::Ref<eng::GameObject> currentVehicle;
  eng::Ref<platform::CarController> vehicleController;
  eng::Ref<VendingMachine> vendingMachine;
  eng::Ref<eng::GameObject> currentParking;
  eng::Ref<eng::GameObject> currentCheckPointManager;
  SceneModeNames names;
  int currentLevel = 0;
  int updatedCurrentLevel = 1;
  int currentTask = 0;
  int currentGameMode = 0;
  int starCount = 0;
  bool isLastLevel = false;
  bool checkStaringTaskComplete = true;
  int tempLevel = 0;
  LevelClock clock;                          // gameplayTimer lives here
  eng::Ref<eng::GameObject> arrowchangepos;  // handed over by the level's ChangeArrowPos

  const std::string& modeName() const { return names.modeName; }
  DrivingMode mode() const;
  // The record being played (entry tempLevel), or null when the scene has none.
  LevelDetailsObjects* level();
  // The current task's record, or null.
  GMTaskObjects* currentTaskRecord();

  void startLevel();
  void levelTaskCheck();
  void TaskComplete();
  void StarCountCheck();
  void StarAnimation();
  // The chosen vehicle's guidance arrows are set up by its collision component, when it has one.
  void checkingCurrentCarforarrow();
  void LevelProgession();

  void StartTimer();
  void checkTimer();
  void StopTimer();
  void showRewardedVideo();
  void GiveReward();
  void timeUp();
  void NoTimeReward();
  void levelComplete();
  void LevelComplete();
  void LevelCompleteCode_AfterAd();
  void levelFail();
  void CarsMaxSpeed();
  void CarRespawn();
  void currentVehicleIsFalse();
  void disableVehicleAudio(bool on);
  void StopParticles() {}  // the celebration particles come with the sky box
  void ShowAds();
  void ModeAnalytics();
  void SceneOpenAnalytics();
  void SceneCloseAnalytics();

  // Sends modeName + level number + suffix.
  void SendLevelEvent(std::string_view suffix) const;

 protected:
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;

 private:
  void ChooseVehicle();
  void PrepareCraneTask(GMTaskObjects& t);
  void PrepareDriveTask(GMTaskObjects& t, const struct DrivePreparation& prep);
  void ShowCompletionPanel();
  // The crane view (game camera and its render set) or the car view; only when the scene has all
  // four of them.
  void ShowCraneView(bool crane);
  // The current vehicle's guidance arrow, or null.
  DirectionArrow* Arrow() const;
  bool registered_ = false;
};

}  // namespace driving
