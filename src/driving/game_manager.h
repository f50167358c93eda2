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
#include "driving/model/reward_rules.h"
#include "engine/component.h"
#include "engine/instance_slot.h"
#include "engine/object.h"
#include "state/reward_car_state.h"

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
  eng::Ref<eng::GameObject> ReSpawnPos;  // boss levels: where the respawn button puts the car
};

struct LevelDetailsObjects {
  float timer = 60.0f;
  int totalTask = 0;
  std::vector<GMTaskObjects> tasks;
  // The level file refused this level: its problem lines (file, level, field). It plays no task
  // and runs no clock; the error panel shows these lines.
  std::vector<std::string> refused;
};

class GameManager : public eng::Behaviour {
 public:
  static inline eng::InstanceSlot<GameManager> Instance;

  // Static bookkeeping that outlives the scene (restarts and reward cars).
  static bool FailRestart, PauseRestart, MMRwdCarH, MMRwdCarCS, CarFromStore;
  // Mode selection sets it too, so it is kept with the shared reward-car state.
  static inline bool& FPRestartC = RewardCarState::FPRestartC;
  static bool UnlimitedPower;
  static bool AgainHitNo;
  // A reward car unlocked per mode in this run (0, 1 after car 1, 2 after car 2); kept with the
  // state that mode selection reads as well.
  static inline int& plazeAd_Count = RewardCarState::plazeAd_Count;
  static inline int& ProplazeAd_Count = RewardCarState::ProplazeAd_Count;
  static inline int& ClassicAd_Count = RewardCarState::ClassicAd_Count;
  static inline int& TrickyAd_Count = RewardCarState::TrickyAd_Count;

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
  // Reward cars: entries 0, 1 the cars lent after "NewCar0" / "NewCar1", 2, 3 their showcase
  // models, 4 the after-consent car ("NewCar3"), 5 the home-offer car ("NewCar2").
  std::vector<eng::Ref<eng::GameObject>> Selected_Car;
  eng::Ref<eng::GameObject> UnlockCar_Panel, UnlockCar_Btn, UnlockCar_Particles;
  eng::Ref<eng::GameObject> RewardedVideoNotAvailable_Panel;
  eng::Ref<eng::GameObject> UnlockDirectionLight, OtherDirectionLight;
  eng::Ref<eng::Camera> UnlockCamera;
  int OutOfRwdAd_Counter = 1;               // videos the offered car needs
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
  LevelClock clock;                            // gameplayTimer lives here
  int Ad_Count = 0;                            // videos watched for the offered car
  int Ad_CountFG = 0;                          // videos watched for god mode
  RewardOffer shownOffer = RewardOffer::None;  // the reward-car offer on screen
  eng::Ref<eng::GameObject> arrowchangepos;    // handed over by the level's ChangeArrowPos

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
  // A refused level: the error panel with its problems over the fail panel (home, restart).
  void ShowRefusedLevel();
  void CarsMaxSpeed();
  void CarRespawn();
  void currentVehicleIsFalse();
  void disableVehicleAudio(bool on);
  // The level-complete stars of the sky handler: the car camera's set while that camera is the
  // one in use, else the follow camera's (celebration.cpp). StopParticles stops the same set:
  // no new stars, the live ones fade.
  void PlayCelebration();
  void StopParticles();
  void ShowAds();
  void ModeAnalytics();
  void SceneOpenAnalytics();
  void SceneCloseAnalytics();
  void fbAnalyticsForGodMode();

  // Reward cars and god mode (game_manager_rewards.cpp).
  void GetRewardedAdvalueFrmRC();
  void UnlockCar_BtnFun();
  void UnlockCarByRwd();
  void NoCarReward();
  void UnlockCarPanel_Close();
  void check_UnlockPanel_HMTO();
  void UnlockRewarded_Gadgets();
  void UnlockGadgets_BtnFun();
  void UnlockGdgtByRwd();
  void NoGadetReward();
  // The HUD's restart paths, right after the reload starts: a lent car is handed back.
  static HandBack RewardCarHandBack(int currentLevel);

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
  void StartCheckPoints(GMTaskObjects& t);
  // A failed level takes no further contacts.
  void DisablePlayerCollision();
  // Scene start: the restart flags of the new level, the god-mode count text.
  void RewardsSceneStart();
  // The hand-over of a lent car when the player picked none.
  void RewardCarHandOver();
  // The completion step's offer; false when none shows (the completion panel follows at once).
  bool ShowRewardCarOffer();
  bool godModeGranted_ = false;
  bool carUnlocked_ = false;
  // The crane view (game camera and its render set) or the car view; only when the scene has all
  // four of them.
  void ShowCraneView(bool crane);
  // The current vehicle's guidance arrow, or null.
  DirectionArrow* Arrow() const;
  bool registered_ = false;
  // Crane mode: per level record, the level's own truck, whose place the chosen truck takes.
  std::vector<eng::Ref<eng::GameObject>> craneStandIns_;
  void TakeStandInPlace();
};

}  // namespace driving
