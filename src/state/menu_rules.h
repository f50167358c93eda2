#pragma once
// The rules of the menus between mode selection and gameplay, with no objects: which level
// buttons are open, where a level and the back button lead, and what a player name and an
// outside store's report may hold. The screens (frontend/) show what these decide.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class ServerGameData;

namespace menu {

// --- Levels ---

// The mission number of the chosen driving mode's progress key (crane 1, plaza 2, pro-plaza 3,
// classic 4, tricky parking 5, tested in that order); 0 when no driving mode is chosen.
int ProgressMission();
// "Mission_<n>_Levels" of the chosen mode; empty when no driving mode is chosen.
std::string ProgressKey();
// The highest open level index from a stored progress value: kept within the mode's levels, so
// a damaged key (negative, or past the last level) still opens level 0 and never opens a level
// the mode does not have.
int OpenLevelIndex(int32_t stored, int totalLevels);

enum class LockMarks {
  Hidden,    // an open level
  Authored,  // the next level to open (while the open index is 8 or less): left as authored
  Shown,     // every other locked level
};
struct LevelMarks {
  bool open = false;
  LockMarks lock = LockMarks::Shown;
};
// The marks of level button `index` with open index `openIndex`.
LevelMarks MarksFor(int index, int openIndex);

// The gameplay scene of the chosen mode: classic 8; crane, pro-plaza or plaza 7; tricky 9; -1
// when no driving mode is chosen.
int GameplaySceneForMode();
// Where level selection's back button leads: crane 5; a mode whose vehicle screen was skipped
// on the way in (its VS_Skip_ switch 0, and not a direct start) 3; otherwise the main menu 2
// after a direct start ("Not_Direct" 1), else vehicle selection 4. No remote record reads as the
// built-in values.
int LevelSelectionBackScene(const ServerGameData* remote, int32_t notDirect);
// The scene after vehicle selection (at `current`): crane mode's next screen (+1), else level
// selection (+2).
int VehicleSelectionNextScene(int current);

// --- Profile ---

inline constexpr size_t kMaxNameLength = 6;

enum class NameCheck { Ok, Empty, TooLong, ControlCharacter, BadEncoding };
// A name is 1 to 6 characters (UTF-8 code points) of printable text; only white space counts as
// empty.
NameCheck CheckPlayerName(std::string_view name);
// The name input's limit: the first `max` characters of `text` (whole code points).
std::string LimitName(std::string_view text, size_t max = kMaxNameLength);
// The number of characters (code points) of a UTF-8 text; bytes that are no valid UTF-8 count
// one each.
size_t NameLength(std::string_view text);

// --- Rewards store ---

// The coins of an exchange report: the first `"currencyEarned"` member followed by a colon,
// optional white space and a run of decimal digits. Nothing when there is no such member or
// its digits do not fit a 32-bit integer.
std::optional<int32_t> ParseCurrencyEarned(std::string_view report);
// A new random identifier in the standard text form (8-4-4-4-12 lower-case hex digits, version
// 4).
std::string NewUserId();

}  // namespace menu
