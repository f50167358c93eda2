// The level choice, the task advance, the task-complete text, the crane machine and the
// pro-plaza stars, on plain data.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "driving/model/level_choice.h"
#include "driving/model/task_flow.h"

namespace {

using driving::CameraTarget;
using driving::ChooseLevel;
using driving::DrivingMode;
using driving::LevelChoice;
using driving::TaskCheck;
using driving::TaskCheckKind;
using driving::TaskFlags;
using driving::Visibility;

// A scene with groups and records 0 to 11.
constexpr int kGroups = 12;

// One expected row of the level table. The two optional task numbers are empty where the choice
// leaves the scene's own values alone, which is different from setting them to 0.
struct ChoiceCase {
  DrivingMode mode;
  int level;
  int group;
  bool deactivateOthers;
  bool hasArrow;
  std::optional<int> currentTask;
  std::optional<int> totalTask;
};

// Crane and Plaza levels may borrow another level's group: Crane 0 plays group 8, and Crane 2, 3,
// 6 and 7 all play group 0 with different task ranges. A level that uses the group of its own
// number also switches the others off.
TEST(DrivingLevelChoice, TablesByModeAndLevel) {
  const ChoiceCase cases[] = {
      {DrivingMode::Crane, 0, 8, false, true, {}, {}},
      {DrivingMode::Crane, 1, 5, false, true, {}, {}},
      {DrivingMode::Crane, 2, 0, false, true, 3, 5},
      {DrivingMode::Crane, 3, 0, false, true, {}, 3},
      {DrivingMode::Crane, 4, 2, false, true, {}, {}},
      {DrivingMode::Crane, 6, 0, false, true, 3, 5},
      {DrivingMode::Crane, 7, 0, false, true, {}, {}},  // the authored count
      {DrivingMode::Crane, 9, 2, false, true, {}, {}},
      {DrivingMode::Crane, 10, 10, true, true, {}, {}},
      {DrivingMode::Plaza, 1, 6, false, true, {}, {}},
      {DrivingMode::Plaza, 6, 1, false, true, {}, {}},
      {DrivingMode::Plaza, 2, 2, true, true, {}, {}},
      {DrivingMode::ProPlaza, 1, 1, true, false, {}, {}},
      {DrivingMode::Classic, 6, 6, true, false, {}, {}},
      {DrivingMode::Tricky, 0, 0, true, false, {}, {}},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(c.mode) << " level " << c.level);
    LevelChoice got = ChooseLevel(c.mode, c.level, kGroups, kGroups);
    // Fatal, because the other fields mean nothing when the choice was refused. The error text
    // then explains why.
    ASSERT_TRUE(got.activates) << got.error;
    EXPECT_EQ(got.group, c.group);
    // tempLevel follows the group and not the chosen level, so Crane level 0 expects 8 here.
    EXPECT_EQ(got.tempLevel, c.group);
    EXPECT_EQ(got.deactivateOthers, c.deactivateOthers);
    EXPECT_EQ(got.hasArrow, c.hasArrow);
    EXPECT_EQ(got.currentTask, c.currentTask);
    EXPECT_EQ(got.totalTask, c.totalTask);
    // Only the levels that start past task 0 skip the first task-complete panel.
    EXPECT_EQ(got.checkStaringTaskComplete,
              c.currentTask ? std::optional<bool>(false) : std::nullopt);
  }
}

TEST(DrivingLevelChoice, NoModeOrMissingContentActivatesNothing) {
  LevelChoice none = ChooseLevel(DrivingMode::None, 3, kGroups, kGroups);
  EXPECT_FALSE(none.activates);
  EXPECT_FALSE(none.hasArrow);
  // Having no mode is not an error: nothing is activated and no message is given. The refused
  // choices below must explain themselves.
  EXPECT_TRUE(none.error.empty());

  // Crane level 0 needs group 8; a level past the scene's groups; a negative level.
  const LevelChoice refused[] = {ChooseLevel(DrivingMode::Crane, 0, 8, 8),
                                 ChooseLevel(DrivingMode::Classic, 12, kGroups, kGroups),
                                 ChooseLevel(DrivingMode::Tricky, -1, kGroups, kGroups),
                                 ChooseLevel(DrivingMode::Plaza, 4, kGroups, 4)};
  // Both counts are limits. Eight groups end at index 7, so group 8 is out of reach, and Plaza 4
  // is refused by the last count alone, since 4 records end at index 3.
  for (const LevelChoice& c : refused) {
    EXPECT_FALSE(c.activates);
    EXPECT_NE(c.error.find("level index"), std::string::npos) << c.error;
  }
}

// Builds the smallest context for a check and derives isCraneLevel from the mode, so the two
// cannot disagree. The rest keeps its defaults until a test sets it.
driving::TaskContext Context(DrivingMode mode, int level = 0) {
  driving::TaskContext c;
  c.mode = mode;
  c.isCraneLevel = mode == DrivingMode::Crane;
  c.currentLevel = level;
  return c;
}

// The task checks of a whole play: each task end adds one and checks again, as the bays and
// the crane machine do. Returns which checks showed the task-complete panel, up to completion.
std::vector<bool> PlayLevel(const LevelChoice& choice, int authoredTotal, int taskCount) {
  driving::LevelTaskState s;
  s.currentTask = choice.currentTask.value_or(0);
  // The choice's own count wins over the authored one. Crane 2 gives 5 although 7 tasks are
  // authored, and Crane 7 gives none and so uses the authored count.
  s.totalTask = choice.totalTask.value_or(authoredTotal);
  s.checkStaringTaskComplete = choice.checkStaringTaskComplete.value_or(true);
  std::vector<TaskFlags> tasks(taskCount, TaskFlags{.isVehicle = true, .isParking = true});
  std::vector<bool> panels;
  // The bound ends the loop if a broken rule never reports completion. The longest play tested
  // here has 4 tasks, so 20 rounds are ample.
  for (int guard = 0; guard < 20; ++guard) {
    TaskCheck c = driving::LevelTaskCheck(s, tasks, Context(DrivingMode::Crane));
    // Returns before anything is recorded, so the result holds one entry for each task played and
    // none for the completing check.
    if (c.kind == TaskCheckKind::CompleteLevel) return panels;
    EXPECT_EQ(c.kind, TaskCheckKind::PrepareTask) << c.error;
    panels.push_back(c.showTaskComplete);
    // The flag has to be carried into the next check. With the first value kept, later checks
    // would run on stale state and the panel sequence would not be the real one.
    s.checkStaringTaskComplete = c.checkStaringTaskComplete;
    ++s.currentTask;
  }
  ADD_FAILURE() << "the level never completed";
  return panels;
}

// Crane 2 starts at task 3 with a count of 5: the check at 3 shows no panel, the one at 4 shows
// it, and the one at 5 completes the level. That gives {false, true}.
TEST(DrivingTaskCheck, CraneLevelsPlayRecordZeroDifferently) {
  // Index 2: tasks 3 and 4 of record 0 (authored with 7), no panel on the first check.
  EXPECT_EQ(PlayLevel(ChooseLevel(DrivingMode::Crane, 2, kGroups, kGroups), 7, 7),
            (std::vector<bool>{false, true}));
  // Index 3: tasks 0 to 2.
  EXPECT_EQ(PlayLevel(ChooseLevel(DrivingMode::Crane, 3, kGroups, kGroups), 7, 7),
            (std::vector<bool>{false, true, true}));
  // Index 7: the authored count.
  EXPECT_EQ(PlayLevel(ChooseLevel(DrivingMode::Crane, 7, kGroups, kGroups), 4, 7),
            (std::vector<bool>{false, true, true, true}));
}

TEST(DrivingTaskCheck, CompletesAtTheCountAndRefusesMissingTasks) {
  std::vector<TaskFlags> none;
  // The state lists the current task, the count and the first-panel flag. Here 0 of 0 is complete
  // at once, so the empty task list must not be indexed.
  EXPECT_EQ(driving::LevelTaskCheck({0, 0, true}, none, Context(DrivingMode::Plaza)).kind,
            TaskCheckKind::CompleteLevel);
  // A count above the authored tasks: the check past the last task prepares nothing.
  std::vector<TaskFlags> two(2);
  // Task 2 is below the count of 3, so the level is not complete, yet two tasks end at index 1.
  // The check has to report this instead of reading past the list.
  TaskCheck c = driving::LevelTaskCheck({2, 3, true}, two, Context(DrivingMode::Plaza));
  EXPECT_EQ(c.kind, TaskCheckKind::MissingTask);
  EXPECT_FALSE(c.showTaskComplete);
  EXPECT_NE(c.error.find("2 tasks"), std::string::npos) << c.error;
}

TEST(DrivingTaskCheck, PreparationsFollowTheTaskAndTheLevel) {
  // A crane-slider task that is driven too, with an attached, shown vehicle.
  std::vector<TaskFlags> tasks{{.isVendingObject = true,
                                .isAttach = true,
                                .isActive = true,
                                .isVehicle = true,
                                .vehicleType = 1}};
  driving::TaskContext crane = Context(DrivingMode::Crane);
  crane.sliderUsed = true;
  TaskCheck c = driving::LevelTaskCheck({0, 1, true}, tasks, crane);
  // Fatal, because both parts are optional and are dereferenced below. One task may need the crane
  // and the driving preparation together.
  ASSERT_TRUE(c.crane && c.drive);
  // sliderUsed was set above, and that is why the tutorial is not shown again.
  EXPECT_FALSE(c.crane->showSliderTutorial);
  EXPECT_TRUE(c.crane->attachVehicle && c.crane->attachedVehicleActive);
  EXPECT_FALSE(c.crane->hideParkingRef);
  EXPECT_TRUE(c.drive->useChosenVehicle);
  EXPECT_FALSE(c.drive->moveToStart);
  EXPECT_TRUE(c.showParkingObject);  // no check points
  EXPECT_FALSE(c.setCurrentParking);

  // A plain parking task of a plaza level with check points.
  tasks = {{.isVehicle = true, .isParking = true}};
  driving::TaskContext plaza = Context(DrivingMode::Plaza);
  // Check points turn the result around: the task above showed its parking object at once, while
  // this one keeps it hidden and starts the check points instead.
  plaza.useCheckpoints = true;
  c = driving::LevelTaskCheck({0, 1, true}, tasks, plaza);
  EXPECT_FALSE(c.crane);
  ASSERT_TRUE(c.drive);
  EXPECT_TRUE(c.drive->moveToStart && c.drive->hideMinimap && c.drive->startCheckpoints);
  EXPECT_FALSE(c.showParkingObject);
  EXPECT_TRUE(c.setCurrentParking);
}

// With 3 and 3 nothing is pending and the bay shows; with 3 and 0 it has to wait. A false first
// argument also gives false, meaning that this step has nothing to do, not that the bay is hidden.
TEST(DrivingTaskCheck, BayShowsAtStartWithoutPendingCheckPoints) {
  EXPECT_TRUE(driving::BayShownAtTaskStart(true, 0, 0));
  EXPECT_TRUE(driving::BayShownAtTaskStart(true, 3, 3));
  EXPECT_FALSE(driving::BayShownAtTaskStart(true, 3, 0));
  EXPECT_FALSE(
      driving::BayShownAtTaskStart(false, 0, 0));  // shown already, by the no-check-point rule
}

TEST(DrivingVehicleVariant, TableWithTheModeAndRestartRules) {
  driving::VehicleVariant car = driving::VehicleVariantFor(0, Context(DrivingMode::Plaza));
  EXPECT_EQ(car.target, CameraTarget::Vehicle);
  // An empty followVelocity leaves the camera setting as it is. That differs from the explicit
  // false expected for the same vehicle in Crane mode.
  EXPECT_EQ(car.followVelocity, std::nullopt);
  EXPECT_EQ(car.camButtonCars, Visibility::Show);
  EXPECT_EQ(car.policeSirenButton, Visibility::Show);
  EXPECT_EQ(driving::VehicleVariantFor(0, Context(DrivingMode::Crane)).followVelocity, false);
  // Keep means the button is not touched, so whatever state it had before remains.
  EXPECT_EQ(driving::VehicleVariantFor(0, Context(DrivingMode::Tricky)).camButtonCars,
            Visibility::Keep);

  driving::TaskContext restarted = Context(DrivingMode::Crane, 2);
  restarted.startedFromRestart = true;
  driving::VehicleVariant truck = driving::VehicleVariantFor(1, restarted);
  EXPECT_EQ(truck.target, CameraTarget::VehicleSecondLastChild);
  EXPECT_EQ(truck.followVelocity, true);
  EXPECT_EQ(truck.camButton, Visibility::Hide);
  EXPECT_EQ(truck.camButtonCars, Visibility::Hide);
  EXPECT_EQ(truck.policeSirenButton, Visibility::Hide);
  EXPECT_TRUE(truck.resetFollowCamera);
  restarted.currentLevel = 3;
  // Only the level has changed since the check above, so the camera reset needs level 2 as well as
  // the restart flag.
  EXPECT_FALSE(driving::VehicleVariantFor(1, restarted).resetFollowCamera);

  driving::VehicleVariant parking = driving::VehicleVariantFor(2, Context(DrivingMode::Plaza));
  EXPECT_EQ(parking.target, CameraTarget::TruckCamDefault);
  EXPECT_TRUE(parking.craneTruckCamAfterOneSecond);
  EXPECT_EQ(parking.camButton, Visibility::Keep);

  driving::VehicleVariant other = driving::VehicleVariantFor(3, Context(DrivingMode::Plaza));
  // A vehicle type outside the table must leave target, buttons and follow setting alone instead
  // of falling back to one of the known vehicles.
  EXPECT_EQ(other.target, CameraTarget::Keep);
  EXPECT_EQ(other.policeSirenButton, Visibility::Keep);
  EXPECT_EQ(other.followVelocity, std::nullopt);
}

TEST(DrivingTaskComplete, EmptyObjectivesGiveTheNumberedLine) {
  // The panel text carried from task change to task change, objectives all empty.
  std::string shown;
  std::vector<std::string> seen;
  for (int task = 1; task <= 3; ++task) {
    // The text shown last is passed back in, because the result depends on it. From the second
    // round on the panel has text but the objective is empty, and the numbered line must still
    // appear.
    shown = driving::TaskCompleteText(shown, task, "");
    seen.push_back(shown);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"You have completed task 1\n Move to the next task!",
                                            "You have completed task 2\n Move to the next task!",
                                            "You have completed task 3\n Move to the next task!"}));
  // A panel with text shows the new task's objective; an empty panel the numbered line first.
  EXPECT_EQ(driving::TaskCompleteText(seen[0], 2, "Park by the gate"), "Park by the gate");
  EXPECT_EQ(driving::TaskCompleteText("", 1, "Park by the gate"),
            "You have completed task 1\n Move to the next task!");
}

// Levels 2 and 6 run tasks 3 and 4 of their record, so task 4 is the last one. The three refusals
// at the end each change a single condition: the task, the level or the flag.
TEST(DrivingTaskComplete, CraneTruckCamPullsBackForTheLastTaskOfLevelsTwoAndSix) {
  for (int level : {2, 6}) {
    auto cam = driving::CraneTruckCamAtTask(true, level, 4);
    ASSERT_TRUE(cam);
    EXPECT_FLOAT_EQ(cam->distance, 17.58f);
    EXPECT_FLOAT_EQ(cam->height, 6.26f);
  }
  EXPECT_FALSE(driving::CraneTruckCamAtTask(true, 2, 3));
  EXPECT_FALSE(driving::CraneTruckCamAtTask(true, 3, 4));
  EXPECT_FALSE(driving::CraneTruckCamAtTask(false, 2, 4));
}

TEST(DrivingCrane, ReachAtHalfAMetreOnceAndSliderSpeed) {
  driving::CraneDriver m;
  m.Enable();
  m.SetSliderValue(0.8f);
  // The slider's sign is reversed: pushing it to 0.8 gives a speed of -0.8, and -1 gives 1.
  EXPECT_FLOAT_EQ(m.speed, -0.8f);
  // The limit itself counts as reached: 0.5001 keeps the crane moving at its slider speed, while
  // exactly 0.5 stops it and clears the speed.
  auto frame = m.Step(0.5001f);
  EXPECT_FALSE(frame.reached);
  EXPECT_FLOAT_EQ(frame.multiplier, -0.8f);
  frame = m.Step(0.5f);
  EXPECT_TRUE(frame.reached);
  EXPECT_EQ(frame.multiplier, 0.0f);
  EXPECT_EQ(m.speed, 0.0f);
  // Even a closer distance reports nothing until Enable is called again. Without this, each
  // further frame near the target would advance another task.
  EXPECT_FALSE(m.Step(0.1f).reached);  // the task advanced once
  m.Enable();
  EXPECT_TRUE(m.Step(0.0f).reached);

  EXPECT_EQ(driving::CraneSpeedFromSlider(-1.0f), 1.0f);
  // A slider value that is not a number has to become 0, because it would otherwise spread through
  // every later speed calculation.
  EXPECT_EQ(driving::CraneSpeedFromSlider(std::nanf("")), 0.0f);
  EXPECT_FALSE(driving::CraneTargetReached(std::nanf("")));
}

// Levels 0 to 4 give one star and 5 to 9 give two. Outside that range the second argument comes
// back unchanged, as 7 does for both 10 and -1.
TEST(DrivingStars, TableAndImages) {
  EXPECT_EQ(driving::StarCountCheck(4, 0), 1);
  EXPECT_EQ(driving::StarCountCheck(5, 0), 2);
  EXPECT_EQ(driving::StarCountCheck(0, 0), 1);
  EXPECT_EQ(driving::StarCountCheck(9, 0), 2);
  EXPECT_EQ(driving::StarCountCheck(10, 7), 7);
  EXPECT_EQ(driving::StarCountCheck(-1, 7), 7);
  using V = Visibility;
  // The four images work as two hide-and-show pairs. One star changes the first pair only, two
  // stars change both, and a count of 0 leaves all four as they are.
  EXPECT_EQ(driving::StarAnimation(1), (std::array<V, 4>{V::Hide, V::Show, V::Keep, V::Keep}));
  EXPECT_EQ(driving::StarAnimation(2), (std::array<V, 4>{V::Hide, V::Show, V::Hide, V::Show}));
  EXPECT_EQ(driving::StarAnimation(0), (std::array<V, 4>{V::Keep, V::Keep, V::Keep, V::Keep}));
}

}  // namespace
