#pragma once
// The game's scenes: one table by build index, the only one the app reads. The app puts it into
// the engine's scene registry before each launch, --help lists it, and --scene and `launch`
// resolve names in it.

#include <vector>

namespace eng {
class Scene;
}

namespace scenes {

struct SceneInfo {
  int index;         // the build index (SceneManager::LoadScene)
  const char* name;  // what --scene, `launch` and `expect scene` accept besides the index
  void (*build)(eng::Scene&);
  const char* alias = nullptr;  // a one-word name too, for a display name with a space
};

// Every scene of the game, in index order.
const std::vector<SceneInfo>& List();

// The settings key that carries the puzzle pack file to the puzzle scene (an absolute path;
// unset when the shipped packs are played). The app sets it from --packs / `packs` at launch.
inline constexpr const char* kPacksSetting = "puzzle.packs";

// The builders, one per scene file.
void BuildConsent(eng::Scene& scene);            // consent_scene.cpp
void BuildCutscene(eng::Scene& scene);           // cutscene_scene.cpp
void BuildMainMenu(eng::Scene& scene);           // main_menu_scene.cpp
void BuildModeSelection(eng::Scene& scene);      // mode_selection_scene.cpp
void BuildClassicGroup(eng::Scene& scene);       // mode_selection_scene.cpp
void BuildVehicleSelection(eng::Scene& scene);   // vehicle_selection_scene.cpp
void BuildLevelSelection(eng::Scene& scene);     // level_selection_scene.cpp
void BuildGamePlay(eng::Scene& scene);           // gameplay_scene.cpp
void BuildClassic(eng::Scene& scene);            // gameplay_scene.cpp
void BuildParkingLevels(eng::Scene& scene);      // gameplay_scene.cpp
void BuildTrafficJam(eng::Scene& scene);         // puzzle_scene.cpp
void BuildDemoScene(eng::Scene& scene);          // demo_scene.cpp
void BuildTest3D(eng::Scene& scene);             // test3d_scene.cpp
void BuildDailyRewardsScene(eng::Scene& scene);  // daily_rewards_scene.cpp
void BuildModePickerScene(eng::Scene& scene);    // mode_picker_scene.cpp
void BuildDayCar(eng::Scene& scene);             // day_car_scene.cpp

}  // namespace scenes
