/*
 * Writes level progress and reward-car state into the preference store. ProgressKey picks the key
 * LevelProgession raises, and HomeBtnPrefs ends with the same clearing that the next-level path
 * uses.
 */
#include "driving/model/progression.h"

namespace driving {

std::string_view ProgressKey(DrivingMode mode) {
  switch (mode) {
    case DrivingMode::Crane:
      return "Mission_1_Levels";
    case DrivingMode::Plaza:
      return "Mission_2_Levels";
    case DrivingMode::ProPlaza:
      return "Mission_3_Levels";
    case DrivingMode::Classic:
      return "Mission_4_Levels";
    case DrivingMode::Tricky:
      return "Mission_5_Levels";
    case DrivingMode::None:
      break;
  }
  return "";
}

void LevelProgession(IntPrefs& prefs, DrivingMode mode, int currentLevel, int recordCount) {
  const std::string_view key = ProgressKey(mode);
  if (key.empty()) return;
  const int32_t stored = prefs.GetInt(key);
  // With 10 records and 8 stored, finishing level 8 stores 9; finishing level 9 fails the second
  // test.
  if (currentLevel == stored && currentLevel < recordCount - 1) prefs.SetInt(key, stored + 1);
  // Independent of the frontier test, so a replayed odd level sets it too.
  if (mode == DrivingMode::ProPlaza && currentLevel % 2 != 0) prefs.SetInt("bossMode", 1);
}

void HomeBtnPrefs(IntPrefs& prefs, DrivingMode mode) {
  // Raises the stage only to 1, so the clearing below, which looks for 2, does not react to this
  // write.
  if (mode != DrivingMode::Crane && prefs.GetInt("HomeRwdP") == 0) prefs.SetInt("HomeRwdP", 1);
  ClearPendingRewardCars(prefs);
}

void ClearPendingRewardCars(IntPrefs& prefs) {
  if (prefs.GetInt("HomeRwdP") == 2) prefs.SetInt("NewCar2", 0);
  if (prefs.GetInt("RwdPAfterCS") == 2) prefs.SetInt("NewCar3", 0);
}

}  // namespace driving
