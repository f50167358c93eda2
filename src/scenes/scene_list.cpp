/*
 * Holds the one table that ties each build index and name to the function that builds that scene.
 */
#include "scenes/scene_list.h"

namespace scenes {

const std::vector<SceneInfo>& List() {
  // Built once, on the first call. An index is not a position in the vector: they agree up to 10,
  // but Demo has index 100 at position 11.
  static const std::vector<SceneInfo> list = {
      {0, "Consent", &BuildConsent},
      {1, "Cutscene", &BuildCutscene},
      {2, "MainMenu", &BuildMainMenu},
      {3, "ModeSelection", &BuildModeSelection},
      {4, "VehicleSelection", &BuildVehicleSelection},
      {5, "ClassicGroup", &BuildClassicGroup},
      {6, "LevelSelection", &BuildLevelSelection},
      {7, "GamePlay", &BuildGamePlay},
      {8, "Classic", &BuildClassic},
      {9, "parking levels", &BuildParkingLevels, "ParkingLevels"},
      {10, "TrafficJam", &BuildTrafficJam},
      {100, "Demo", &BuildDemoScene},
      {101, "Test3D", &BuildTest3D},
      {102, "DailyRewards", &BuildDailyRewardsScene},
      {103, "ModePicker", &BuildModePickerScene},
      {104, "Day_Car", &BuildDayCar},
  };
  return list;
}

}  // namespace scenes
