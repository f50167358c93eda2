#pragma once
// The player's choice of mode, level and vehicle, handed from the menus to gameplay through
// static fields. Nothing here is stored: every field is false or 0 when the app starts (and
// at every fresh run), survives scene loads and is overwritten by the next choice. The chosen
// car's index itself travels in the preference "CarID".

#include <cstdint>
#include <string_view>

// The main modes, in this order from 0; stored as an integer under GlobalPrefs::GameMode.
enum class GameMode : int32_t {
  ProMode = 0,
  PlazaMode = 1,
  ClassicMode = 2,
  CraneMode = 3,
  TrickyParkingMode = 4,
  TrafficJamMode = 5,
};

// The entries of the classic group's screen.
enum class ClassicEntry { Normal, RushHour, Traffic };

class ModeSelection {
 public:
  // Main mode flags: at most one is set after a choice.
  static bool isProPlazaMode;
  static bool isClassicMode;
  static bool isPlazaMode;
  static bool isCraneMode;
  static bool isTrickyMode;
  static bool isTrafficJamMode;
  // Classic group entries: each choice only adds its own flag.
  static bool isNormal;
  static bool isRushHour;
  static bool isTrafficJam;
  // Levels of the chosen mode: 10, or 50 for Tricky parking and the traffic-jam puzzle.
  static int totalLevels;
  // Analytics index: 0 Pro, 1 Classic, 2 Plaza, 3 Crane, 4 Tricky parking, 5 Normal, 6 Rush
  // hour, 7 Traffic, 8 traffic-jam puzzle.
  static int ModeCount;

  // Chooses a main mode: sets its flag, clears the other five main flags, sets `totalLevels`
  // and `ModeCount`. The classic group's flags are left alone.
  static void ChooseMainMode(GameMode mode);
  // Chooses an entry of the classic group: sets only its own flag and `ModeCount`.
  static void ChooseClassicEntry(ClassicEntry entry);
  // Clears the six main mode flags.
  static void ClearMainModes();
};

class LevelSelection {
 public:
  static int levelNumber;      // the level index to play, from 0
  static int LocklevelNumber;  // a locked level opened for one play by a rewarded video
  static bool LevelLocked;     // play LocklevelNumber instead of levelNumber
  static bool LvlPly_B_Rwd;    // the level in play was started through a rewarded unlock

  // The level the gameplay scene plays: LocklevelNumber when LevelLocked, else levelNumber.
  static int LevelToPlay();
};

class VehicleSelection {
 public:
  // An owned car was picked: gameplay drives the car in "CarID" instead of the level's own.
  static bool CarSelection;
};

// Applies a mode name of the play-script verb `select` as the mode screens would: "pro",
// "classic", "plaza", "crane", "tricky" and "puzzle" choose a main mode; "normal", "rush" and
// "traffic" choose a classic entry. The five driving modes also write "Current_Mode_Name"
// ("ProPlazaMode", "ClassicMode", "PlazaMode", "CraneMode", "TrickyParkingMode"); the puzzle
// and the classic entries leave it unchanged, as the screens do. Returns false and changes
// nothing for any other name.
bool ApplyModeName(std::string_view name);
