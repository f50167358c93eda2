#pragma once
// Which level file a driving scene reads: a designer's file given with --levels FILE (for the
// whole run) or the play verb `levels FILE` (for the rest of that script), when that file
// declares the scene being built; otherwise the shipped file of the scene. The scene builders
// ask LevelFilePathFor(their build index) and load it with driving::LoadLevelFile.

#include <string>

namespace driving {

// The settings key the `levels` verb sets (an absolute path). Settings end with their script,
// so a script's choice does not reach the next script of the process.
inline constexpr const char* kLevelsSetting = "driving.levels";

// The --levels file of this run (empty: none). Kept apart from the settings, which a play run
// starts afresh.
void SetLevelsFile(const std::string& path);
const std::string& LevelsFile();

// The file scene `scene` (7, 8, 9) reads: the script's file, else the run's file, when it
// declares that scene or cannot be read far enough to say (so its errors show); else the
// shipped one. Empty for a scene that has no level file.
std::string LevelFilePathFor(int scene);

}  // namespace driving
