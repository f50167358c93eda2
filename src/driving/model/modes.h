#pragma once
// The driving modes as gameplay reads them, and the analytics names of each mode.
//
// The gameplay controller copies the menus' mode flags into ModeFlags and asks FirstMode for the
// one it plays (the first set flag in the order crane, plaza, pro-plaza, classic, tricky). It
// keeps a SceneModeNames for the scene and composes its level events with LevelEventName.

#include <string>
#include <string_view>

namespace driving {

enum class DrivingMode { None, Crane, Plaza, ProPlaza, Classic, Tricky };

// The main mode flags as the menus leave them.
struct ModeFlags {
  bool isCraneMode = false;
  bool isPlazaMode = false;
  bool isProPlazaMode = false;
  bool isClassicMode = false;
  bool isTrickyMode = false;
};

// The first set flag in gameplay's order: crane, plaza, pro-plaza, classic, tricky.
DrivingMode FirstMode(const ModeFlags& flags);

// One row of the analytics table, by the mode's analytics index (ModeCount).
struct ModeNames {
  std::string_view openEvent;     // sent when the gameplay scene opens ("PPM_Open")
  std::string_view closeEvent;    // sent when it closes ("PPM_Close")
  std::string_view modeName;      // level event prefix ("proPlaza_L")
  std::string_view modeNameFGM;   // god-mode event prefix ("PPM_GM_L")
  std::string_view JustmodeName;  // short name ("PPM")
};

// The row for ModeCount 0 to 7; nullptr for any other index (no open or close event is sent and
// the scene's names stay as they were).
const ModeNames* ModeNamesFor(int modeCount);

// The analytics names a gameplay scene carries. An index outside the table leaves them unchanged.
struct SceneModeNames {
  std::string modeName;
  std::string modeNameFGM;
  std::string JustmodeName;

  void ModeAnalytics(int modeCount);          // sets modeName
  void fbAnalyticsForGodMode(int modeCount);  // sets modeNameFGM and JustmodeName
};

// modeName + the 1-based level number + suffix: ("plaza_L", 2, "_Started") is
// "plaza_L3_Started". Empty while modeName is empty, so no event goes out without its mode.
std::string LevelEventName(std::string_view modeName, int currentLevel, std::string_view suffix);

}  // namespace driving
