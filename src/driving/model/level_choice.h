#pragma once
// Which level group and level record a driving scene plays, from the mode and the chosen level.
//
// The gameplay controller's startLevel() calls ChooseLevel once, after the vehicle choice, and
// applies the result to its objects: it activates `group` (and deactivates every other group
// when told), sets `tempLevel`, the vehicle camera's static `hasArrow`, and the record
// overrides, then sends the "_Started" event and runs the first task check.
//
// The crane scene reuses its records: several crane levels play record 0 from another first
// task or with another task count, and levels 0 to 9 leave the groups the table does not name
// as the scene has them.

#include <optional>
#include <string>

#include "driving/model/modes.h"

namespace driving {

struct LevelChoice {
  // False when no mode flag is set (nothing is activated and tempLevel keeps its value) or when
  // the scene has no such group or record (then `error` says which).
  bool activates = false;
  int group = 0;                  // the level group to activate
  bool deactivateOthers = false;  // every other group is deactivated
  int tempLevel = 0;              // the record played
  std::optional<bool> hasArrow;   // the vehicle camera's arrow flag, when the mode sets it
  // Record overrides for this play of the scene.
  std::optional<int> currentTask;                // first task played
  std::optional<int> totalTask;                  // the played record's task count
  std::optional<bool> checkStaringTaskComplete;  // false: the first check shows no panel
  std::string error;
};

// `groupCount` and `recordCount` are what the scene holds; a level that names a missing group or
// record activates nothing, so a bad level number never indexes past the scene's content.
LevelChoice ChooseLevel(DrivingMode mode, int currentLevel, int groupCount, int recordCount);

}  // namespace driving
