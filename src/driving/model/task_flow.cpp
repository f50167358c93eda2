/*
 * Decides how a driving level moves from one task to the next, using plain values only; the caller
 * applies the results to objects. LevelTaskCheck settles whether the level is complete, its record
 * is short of a task, or a task is to be prepared, and takes the camera and button settings of a
 * driven task from VehicleVariantFor. The caller keeps the returned checkStaringTaskComplete for
 * the next check. Apart from CraneDriver, which remembers its reach and speed between frames, the
 * functions keep no state.
 */
#include "driving/model/task_flow.h"

#include <cmath>
#include <iterator>

namespace driving {
namespace {

// The vehicle types' rows as authored data; the rules that depend on the mode or the level are
// applied in VehicleVariantFor.
constexpr int kVehicleTypes = 3;
// The values are matched to VehicleVariant's fields by position, and three neighbours share the
// type Visibility, so reordering those fields would still compile and set the wrong buttons.
const VehicleVariant kVehicleVariants[kVehicleTypes] = {
    // 0 cars: the camera follows the car; the siren and the car camera button show.
    {CameraTarget::Vehicle, std::nullopt, Visibility::Show, Visibility::Keep, Visibility::Show},
    // 1 truck: the camera follows the cab with the velocity flag on; no camera buttons.
    {CameraTarget::VehicleSecondLastChild, true, Visibility::Hide, Visibility::Hide,
     Visibility::Hide},
    // 2 parking truck: a fixed camera, then the crane-truck camera after a second.
    {CameraTarget::TruckCamDefault, true, Visibility::Hide, Visibility::Keep, Visibility::Hide,
     false, true},
};

// Crane levels 2 and 6 pull the truck camera back for their last task.
constexpr int kCraneFarCamLevelA = 2;
constexpr int kCraneFarCamLevelB = 6;
constexpr int kCraneFarCamTask = 4;
constexpr CraneTruckCam kCraneFarCam{17.58f, 6.26f};

// The truck level whose restart resets the follow camera.
constexpr int kTruckRestartLevel = 2;

constexpr int kStarTable[] = {1, 2, 1, 2, 1, 2, 1, 2, 1, 2};

}  // namespace

VehicleVariant VehicleVariantFor(int vehicleType, const TaskContext& context) {
  if (vehicleType < 0 || vehicleType >= kVehicleTypes) return {};
  VehicleVariant v = kVehicleVariants[vehicleType];
  if (vehicleType == 0) {
    if (context.mode == DrivingMode::Crane) v.followVelocity = false;
    if (context.mode == DrivingMode::Tricky) v.camButtonCars = Visibility::Keep;
  }
  if (vehicleType == 1 && context.currentLevel == kTruckRestartLevel &&
      context.startedFromRestart) {
    v.resetFollowCamera = true;
  }
  return v;
}

TaskCheck LevelTaskCheck(const LevelTaskState& state, std::span<const TaskFlags> tasks,
                         const TaskContext& context) {
  TaskCheck c;
  c.checkStaringTaskComplete = state.checkStaringTaskComplete;
  // Tested before the range check below: with three tasks, currentTask 3 completes the level
  // instead of counting as missing. If totalTask were 4 with three records, the same index would
  // be reported as an error.
  if (state.currentTask >= state.totalTask) {
    c.kind = TaskCheckKind::CompleteLevel;
    return c;
  }
  if (state.currentTask < 0 || state.currentTask >= static_cast<int>(tasks.size())) {
    c.kind = TaskCheckKind::MissingTask;
    c.error = "the level record has " + std::to_string(tasks.size()) + " tasks, task " +
              std::to_string(state.currentTask) + " of " + std::to_string(state.totalTask) +
              " cannot be played";
    return c;
  }
  c.kind = TaskCheckKind::PrepareTask;
  // The first task never announces a completion. On a later one a false flag suppresses the panel
  // once: currentTask 2 with false shows nothing but returns true, so the check for task 3 shows
  // it again.
  if (state.currentTask > 0 && state.checkStaringTaskComplete) {
    c.showTaskComplete = true;
  } else {
    c.checkStaringTaskComplete = true;
  }

  const TaskFlags& task = tasks[state.currentTask];
  // A task may set both isVendingObject and isVehicle and then gets both preparations; isActive
  // counts only together with isAttach.
  if (task.isVendingObject) {
    CranePreparation crane;
    crane.showSliderTutorial = !context.sliderUsed;
    crane.attachVehicle = task.isAttach;
    crane.attachedVehicleActive = task.isAttach && task.isActive;
    crane.hideParkingRef = !task.isAttach;
    c.crane = crane;
  }
  if (task.isVehicle) {
    DrivePreparation drive;
    drive.useChosenVehicle = context.isCraneLevel;
    drive.moveToStart = !context.isCraneLevel;
    drive.hideMinimap = !context.isCraneLevel;
    drive.startCheckpoints = context.useCheckpoints;
    drive.variant = VehicleVariantFor(task.vehicleType, context);
    c.drive = drive;
  }
  c.showParkingObject = !context.useCheckpoints;
  c.setCurrentParking = task.isParking;
  return c;
}

bool BayShownAtTaskStart(bool useCheckpoints, int totalCheckPoints, int currentCheckPoint) {
  return useCheckpoints && (totalCheckPoints == 0 || totalCheckPoints == currentCheckPoint);
}

std::string TaskCompleteText(std::string_view shownText, int currentTask,
                             std::string_view objective) {
  // currentTask already points at the new task, so its zero-based index is also the one-based
  // number of the task just finished: moving from index 0 to 1 reads "task 1".
  if (!shownText.empty() && !objective.empty()) return std::string(objective);
  return "You have completed task " + std::to_string(currentTask) + "\n Move to the next task!";
}

std::optional<CraneTruckCam> CraneTruckCamAtTask(bool isCraneLevel, int currentLevel,
                                                 int currentTask) {
  if (!isCraneLevel || currentTask != kCraneFarCamTask) return std::nullopt;
  if (currentLevel != kCraneFarCamLevelA && currentLevel != kCraneFarCamLevelB) return std::nullopt;
  return kCraneFarCam;
}

bool CraneTargetReached(float distance) {
  return distance <= kCraneReachDistance;
}

float CraneSpeedFromSlider(float sliderValue) {
  return std::isfinite(sliderValue) ? -sliderValue : 0.0f;
}

CraneDriver::Frame CraneDriver::Step(float distance) {
  // After the reach, further frames return reached false and multiplier 0 until Enable() clears
  // isReach. Enable() leaves speed alone, so a slider value set in the meantime takes effect then.
  if (isReach) return {};
  if (CraneTargetReached(distance)) {
    isReach = true;
    speed = 0;
    return {true, 0.0f};
  }
  return {false, speed};
}

int StarCountCheck(int currentLevel, int starCount) {
  if (currentLevel < 0 || currentLevel >= static_cast<int>(std::size(kStarTable))) {
    return starCount;
  }
  return kStarTable[currentLevel];
}

std::array<Visibility, 4> StarAnimation(int starCount) {
  std::array<Visibility, 4> images{Visibility::Keep, Visibility::Keep, Visibility::Keep,
                                   Visibility::Keep};
  // A count of 0 or 3 matches neither test and leaves all four images as they are.
  if (starCount == 1 || starCount == 2) {
    images[0] = Visibility::Hide;
    images[1] = Visibility::Show;
  }
  if (starCount == 2) {
    images[2] = Visibility::Hide;
    images[3] = Visibility::Show;
  }
  return images;
}

}  // namespace driving
