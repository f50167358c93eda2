/*
 * Maps a mode and level number to the group to activate and the record to play: crane through a
 * table, plaza through one swapped pair, otherwise the level number itself. Apart from None, which
 * returns at once, the branches just fill a LevelChoice; one bounds check at the end judges the
 * mapped group and record, not the level number.
 */
#include "driving/model/level_choice.h"

#include <iterator>

namespace driving {
namespace {

// Crane levels 0 to 9: the group (which is also the record), and the overrides of record 0.
struct CraneRow {
  int group;
  int currentTask = -1;  // -1: from task 0
  int totalTask = -1;    // -1: the authored count
};
// The position is the level number. Level 2, {0, 3, 5}, plays record 0 from task 3 with a task
// count of 5; level 3, {0, -1, 3}, starts at task 0 with a count of 3.
constexpr CraneRow kCraneTable[] = {
    {8}, {5}, {0, 3, 5}, {0, -1, 3}, {2}, {8}, {0, 3, 5}, {0}, {5}, {2},
};
constexpr int kCraneTableSize = static_cast<int>(std::size(kCraneTable));

// Plaza levels 1 and 6 swap their groups and records.
constexpr int kPlazaSwapA = 1;
constexpr int kPlazaSwapB = 6;

LevelChoice Activate(int group, bool deactivateOthers, bool hasArrow) {
  LevelChoice c;
  c.activates = true;
  c.group = group;
  c.tempLevel = group;
  c.deactivateOthers = deactivateOthers;
  c.hasArrow = hasArrow;
  return c;
}

}  // namespace

LevelChoice ChooseLevel(DrivingMode mode, int currentLevel, int groupCount, int recordCount) {
  LevelChoice c;
  switch (mode) {
    case DrivingMode::None:
      return c;
    case DrivingMode::Crane:
      if (currentLevel >= 0 && currentLevel < kCraneTableSize) {
        const CraneRow& row = kCraneTable[currentLevel];
        c = Activate(row.group, false, true);
        if (row.currentTask >= 0) {
          c.currentTask = row.currentTask;
          c.checkStaringTaskComplete = false;
        }
        if (row.totalTask >= 0) c.totalTask = row.totalTask;
      } else {
        c = Activate(currentLevel, true, true);
      }
      break;
    case DrivingMode::Plaza:
      if (currentLevel == kPlazaSwapA) {
        c = Activate(kPlazaSwapB, false, true);
      } else if (currentLevel == kPlazaSwapB) {
        c = Activate(kPlazaSwapA, false, true);
      } else {
        c = Activate(currentLevel, true, true);
      }
      break;
    case DrivingMode::ProPlaza:
    case DrivingMode::Classic:
    case DrivingMode::Tricky:
      c = Activate(currentLevel, true, false);
      break;
  }
  // tempLevel needs no test below 0, since Activate gives it the same value as group.
  if (c.group < 0 || c.group >= groupCount || c.tempLevel >= recordCount) {
    // A fresh object, so activates stays false and no override of the chosen row gets out.
    LevelChoice refused;
    refused.error = "level index " + std::to_string(currentLevel) + " needs level group " +
                    std::to_string(c.group) + " and level record " + std::to_string(c.tempLevel) +
                    "; the scene has " + std::to_string(groupCount) + " groups and " +
                    std::to_string(recordCount) + " records";
    return refused;
  }
  return c;
}

}  // namespace driving
