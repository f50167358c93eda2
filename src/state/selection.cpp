/*
 * Holds the chosen mode, level and car flags as statics and maps script names onto the mode
 * choices. ChooseMainMode clears the main flags before it sets one, so one main mode is on when it
 * returns; ChooseClassicEntry adds an entry flag on top without touching the main ones.
 * ApplyModeName searches the main names, then the entry names, and calls the matching function.
 */
#include "state/selection.h"

#include "engine/fresh_run.h"
#include "engine/prefs.h"

bool ModeSelection::isProPlazaMode = false;
bool ModeSelection::isClassicMode = false;
bool ModeSelection::isPlazaMode = false;
bool ModeSelection::isCraneMode = false;
bool ModeSelection::isTrickyMode = false;
bool ModeSelection::isTrafficJamMode = false;
bool ModeSelection::isNormal = false;
bool ModeSelection::isRushHour = false;
bool ModeSelection::isTrafficJam = false;
int ModeSelection::totalLevels = 0;
int ModeSelection::ModeCount = 0;

int LevelSelection::levelNumber = 0;
int LevelSelection::LocklevelNumber = 0;
bool LevelSelection::LevelLocked = false;
bool LevelSelection::LvlPly_B_Rwd = false;

bool VehicleSelection::CarSelection = false;

namespace {

// ClearMainModes covers only the main flags, so the other statics are listed one by one; a new one
// must be added here to start clean.
eng::FreshRun reset_([] {
  ModeSelection::ClearMainModes();
  ModeSelection::isNormal = false;
  ModeSelection::isRushHour = false;
  ModeSelection::isTrafficJam = false;
  ModeSelection::totalLevels = 0;
  ModeSelection::ModeCount = 0;
  LevelSelection::levelNumber = 0;
  LevelSelection::LocklevelNumber = 0;
  LevelSelection::LevelLocked = false;
  LevelSelection::LvlPly_B_Rwd = false;
  VehicleSelection::CarSelection = false;
});

}  // namespace

// Leaves the classic entry flags, totalLevels and ModeCount as they were.
void ModeSelection::ClearMainModes() {
  isProPlazaMode = isClassicMode = isPlazaMode = isCraneMode = isTrickyMode = isTrafficJamMode =
      false;
}

void ModeSelection::ChooseMainMode(GameMode mode) {
  ClearMainModes();
  // The default for four of the modes; the tricky and traffic jam cases overwrite it with 50.
  totalLevels = 10;
  switch (mode) {
    case GameMode::ProMode:
      isProPlazaMode = true;
      ModeCount = 0;
      break;
    case GameMode::ClassicMode:
      isClassicMode = true;
      ModeCount = 1;
      break;
    case GameMode::PlazaMode:
      isPlazaMode = true;
      ModeCount = 2;
      break;
    case GameMode::CraneMode:
      isCraneMode = true;
      ModeCount = 3;
      break;
    case GameMode::TrickyParkingMode:
      isTrickyMode = true;
      ModeCount = 4;
      totalLevels = 50;
      break;
    case GameMode::TrafficJamMode:
      isTrafficJamMode = true;
      // Not 5, because ChooseClassicEntry uses 5 to 7.
      ModeCount = 8;
      totalLevels = 50;
      break;
  }
}

// Replaces ModeCount but keeps the main flag and totalLevels: ClassicMode followed by RushHour
// leaves isClassicMode true, ModeCount 6 and totalLevels 10.
void ModeSelection::ChooseClassicEntry(ClassicEntry entry) {
  switch (entry) {
    case ClassicEntry::Normal:
      isNormal = true;
      ModeCount = 5;
      break;
    case ClassicEntry::RushHour:
      isRushHour = true;
      ModeCount = 6;
      break;
    case ClassicEntry::Traffic:
      isTrafficJam = true;
      ModeCount = 7;
      break;
  }
}

// With levelNumber 3 and LocklevelNumber 4, the result is 4 while LevelLocked is set and 3 again
// once it is cleared.
int LevelSelection::LevelToPlay() {
  return LevelLocked ? LocklevelNumber : levelNumber;
}

// Names are compared exactly, including case. An unknown name changes nothing and returns false.
bool ApplyModeName(std::string_view name) {
  struct MainName {
    std::string_view script;
    GameMode mode;
    std::string_view currentModeName;  // empty: the screen writes none
  };
  static constexpr MainName kMain[] = {
      {"pro", GameMode::ProMode, "ProPlazaMode"},
      {"classic", GameMode::ClassicMode, "ClassicMode"},
      {"plaza", GameMode::PlazaMode, "PlazaMode"},
      {"crane", GameMode::CraneMode, "CraneMode"},
      {"tricky", GameMode::TrickyParkingMode, "TrickyParkingMode"},
      {"puzzle", GameMode::TrafficJamMode, ""},
  };
  for (const MainName& m : kMain) {
    if (m.script != name) continue;
    ModeSelection::ChooseMainMode(m.mode);
    // "puzzle" has no name to write, so the preference keeps whatever an earlier mode stored.
    if (!m.currentModeName.empty())
      eng::PlayerPrefs::SetString("Current_Mode_Name", m.currentModeName);
    return true;
  }
  struct EntryName {
    std::string_view script;
    ClassicEntry entry;
  };
  static constexpr EntryName kEntries[] = {
      {"normal", ClassicEntry::Normal},
      {"rush", ClassicEntry::RushHour},
      {"traffic", ClassicEntry::Traffic},
  };
  // Order matters for callers: "classic" then "rush" ends with ModeCount 6, while "rush" then
  // "classic" ends with 1, because ChooseMainMode sets it again.
  for (const EntryName& e : kEntries) {
    if (e.script != name) continue;
    ModeSelection::ChooseClassicEntry(e.entry);
    return true;
  }
  return false;
}
