#pragma once
// The task advance of a driving level, the task-complete panel's text, the crane-slider
// machine's reach rule and the pro-plaza stars.
//
// The gameplay controller's levelTaskCheck() passes the level's task state and its tasks' flags
// to LevelTaskCheck and applies the TaskCheck it gets back: complete the level, or show the
// task-complete panel (TaskComplete(), whose text comes from TaskCompleteText), then run the
// crane-slider and the driving preparations in that order, with the camera and HUD variant of
// the task's vehicle type. The objects (vehicles, cameras, markers) stay with the component;
// this file only says which of them change and how.
//
// Each crane machine's VendingMachine component owns a CraneDriver: the HUD slider writes its
// speed, the per-frame step passes the distance from the moving part to the target and gets the
// animator's speed back, or the one frame that reached the target.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "driving/model/modes.h"

namespace driving {

// The few flags of a task record that the task advance reads.
struct TaskFlags {
  bool isVendingObject = false;  // a crane-slider task
  bool isAttach = false;         // the task's vehicle rides on the machine's moving part
  bool isActive = false;         // the attached vehicle stays shown, its body kinematic
  bool isVehicle = false;        // a driven task
  int vehicleType = 0;           // 0 cars, 1 truck, 2 parking truck
  bool isParking = false;        // the task ends in its parking bay
};

struct LevelTaskState {
  int currentTask = 0;
  int totalTask = 0;                     // the played record's (after the level choice)
  bool checkStaringTaskComplete = true;  // true when the controller is created
};

struct TaskContext {
  DrivingMode mode = DrivingMode::None;
  bool isCraneLevel = false;
  bool useCheckpoints = false;
  int currentLevel = 0;
  bool startedFromRestart = false;  // the HUD's static flag, set by a restart of level index 2
  bool sliderUsed = false;          // preference "SliderValueChnages" is 1
};

enum class Visibility { Keep, Show, Hide };

enum class CameraTarget {
  Keep,
  Vehicle,                 // the vehicle itself
  VehicleSecondLastChild,  // the vehicle's child at (child count - 2): a truck's cab
  TruckCamDefault,         // fixed mode at the truck camera changer's default position
};

// How the follow camera and the HUD's camera and siren buttons serve a vehicle type.
struct VehicleVariant {
  CameraTarget target = CameraTarget::Keep;
  std::optional<bool> followVelocity;  // the follow camera's velocity flag, when it changes
  Visibility policeSirenButton = Visibility::Keep;
  Visibility camButton = Visibility::Keep;
  Visibility camButtonCars = Visibility::Keep;
  // Clear the HUD's startedFromRestart and reset the follow camera (a restarted truck level 2
  // would otherwise keep the camera where the last play left it).
  bool resetFollowCamera = false;
  bool craneTruckCamAfterOneSecond = false;  // setCraneTruckCam() after 1 s of game time
};

// Types outside 0 to 2 change nothing.
VehicleVariant VehicleVariantFor(int vehicleType, const TaskContext& context);

struct CranePreparation {
  bool showSliderTutorial = false;     // the slider has never been used
  bool attachVehicle = false;          // parent the vehicle and the reference bay to the segment
  bool attachedVehicleActive = false;  // shown and kinematic (the task's isActive)
  bool hideParkingRef = false;         // not attached: the reference bay is hidden
};

// A driving preparation always hides the reference bay of the crane tasks.
struct DrivePreparation {
  bool useChosenVehicle = false;  // a crane level drives the vehicle chosen at scene start
  bool moveToStart = false;       // not a crane level: the vehicle goes to the task's start
  bool hideMinimap = false;       // not a crane level
  bool startCheckpoints = false;  // the task's check point run is enabled
  VehicleVariant variant;
};

enum class TaskCheckKind {
  CompleteLevel,  // run levelComplete(); nothing else
  PrepareTask,    // prepare the task currentTask
  MissingTask,    // the record holds no task currentTask: nothing is prepared, `error` says why
};

struct TaskCheck {
  TaskCheckKind kind = TaskCheckKind::CompleteLevel;
  bool showTaskComplete = false;          // run TaskComplete() first
  bool checkStaringTaskComplete = true;   // the value to keep
  std::optional<CranePreparation> crane;  // runs first
  std::optional<DrivePreparation> drive;
  bool showParkingObject = false;  // without check points the bay is shown at once
  bool setCurrentParking = false;  // the task's bay becomes currentParking
  std::string error;
};

// The decision of levelTaskCheck(). `tasks` are the played record's tasks in order.
TaskCheck LevelTaskCheck(const LevelTaskState& state, std::span<const TaskFlags> tasks,
                         const TaskContext& context);

// For a parking task, after its check point run has started: the drive controller's arrow
// points at the bay and the bay is shown now, rather than when the last check point is taken.
bool BayShownAtTaskStart(bool useCheckpoints, int totalCheckPoints, int currentCheckPoint);

// The task-complete panel's text. `shownText` is the panel's text as it stands; `objective` is
// the new current task's. An empty panel gets the generic line; otherwise the objective, or the
// generic line again when the objective is empty (an empty panel is never shown).
std::string TaskCompleteText(std::string_view shownText, int currentTask,
                             std::string_view objective);

// The crane-truck camera's third-person distance and height for the last tasks of crane levels
// 2 and 6, set when task 4 becomes current.
struct CraneTruckCam {
  float distance = 0;
  float height = 0;
};
std::optional<CraneTruckCam> CraneTruckCamAtTask(bool isCraneLevel, int currentLevel,
                                                 int currentTask);

// The crane machine counts its target reached at this distance or closer.
inline constexpr float kCraneReachDistance = 0.5f;
bool CraneTargetReached(float distance);
// The HUD slider drives the machine backwards from its value; a value that is no number stops it.
float CraneSpeedFromSlider(float sliderValue);

// The state of one crane machine (VendingMachine).
class CraneDriver {
 public:
  struct Frame {
    bool reached = false;  // this frame reached the target: advance the task, stop the animator
    float multiplier = 0;  // the animator's "multiplier"
  };
  void Enable() { isReach = false; }
  void SetSliderValue(float value) { speed = CraneSpeedFromSlider(value); }
  // One frame with the distance from the moving part to the target. Reports the reach once.
  Frame Step(float distance);

  bool isReach = false;
  float speed = 0;
};

// Pro-plaza stars: the count for level indices 0 to 9, other levels keep `starCount`.
int StarCountCheck(int currentLevel, int starCount);
// The four star images: count 1 turns image 1 on and 0 off, count 2 also 3 on and 2 off.
std::array<Visibility, 4> StarAnimation(int starCount);

}  // namespace driving
