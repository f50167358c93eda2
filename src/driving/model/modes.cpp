/*
 * Maps the mode flags to one driving mode and a mode index to its analytics names. ModeNamesFor
 * guards the constant table, and both SceneModeNames methods go through it, so a bad index leaves
 * the old names in place. The prefix they store is what LevelEventName expects in front of the
 * level number.
 */
#include "driving/model/modes.h"

#include <iterator>

namespace driving {
namespace {

// The row position is the index, so rows must not be reordered. It differs from DrivingMode's
// numbering: crane is row 3 here, but its enum value is 1.
constexpr ModeNames kModeNames[] = {
    {"PPM_Open", "PPM_Close", "proPlaza_L", "PPM_GM_L", "PPM"},  // 0 pro-plaza
    {"DSM_Open", "DSM_Close", "DSM_L", "DSM_GM_L", "DSM"},       // 1 classic
    {"PM_Open", "PM_Close", "plaza_L", "PM_GM_L", "PM"},         // 2 plaza
    {"CM_Open", "CM_Close", "crane_L", "CM_GM_L", "CM"},         // 3 crane
    {"TPM_Open", "TPM_Close", "TPM_L", "TPM_GM_L", "TPM"},       // 4 tricky parking
    {"CNM_Open", "CNM_Close", "CM_NL", "CNM_GM_L", "CNM"},       // 5 normal
    {"CRM_Open", "CRM_Close", "CM_RL", "CRM_GM_L", "CRM"},       // 6 rush hour
    {"CTM_Open", "CTM_Close", "CM_TL", "CTM_GM_L", "CTM"},       // 7 traffic
};

}  // namespace

DrivingMode FirstMode(const ModeFlags& flags) {
  if (flags.isCraneMode) return DrivingMode::Crane;
  if (flags.isPlazaMode) return DrivingMode::Plaza;
  if (flags.isProPlazaMode) return DrivingMode::ProPlaza;
  if (flags.isClassicMode) return DrivingMode::Classic;
  if (flags.isTrickyMode) return DrivingMode::Tricky;
  return DrivingMode::None;
}

const ModeNames* ModeNamesFor(int modeCount) {
  if (modeCount < 0 || modeCount >= static_cast<int>(std::size(kModeNames))) return nullptr;
  return &kModeNames[modeCount];
}

void SceneModeNames::ModeAnalytics(int modeCount) {
  if (const ModeNames* row = ModeNamesFor(modeCount)) modeName = row->modeName;
}

void SceneModeNames::fbAnalyticsForGodMode(int modeCount) {
  const ModeNames* row = ModeNamesFor(modeCount);
  if (!row) return;
  modeNameFGM = row->modeNameFGM;
  JustmodeName = row->JustmodeName;
}

std::string LevelEventName(std::string_view modeName, int currentLevel, std::string_view suffix) {
  if (modeName.empty()) return {};
  std::string name(modeName);
  // Widening before the + 1 keeps the largest int from overflowing.
  name += std::to_string(static_cast<long long>(currentLevel) + 1);
  name += suffix;
  return name;
}

}  // namespace driving
