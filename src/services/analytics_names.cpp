/*
 * Builds analytics event names from a table of mode prefixes, level numbers and suffixes. The
 * mode-based builders check the index first and return an empty string for one they cannot name.
 * The boss and puzzle builders only format their arguments.
 */
#include "services/analytics_names.h"

#include <fmt/format.h>

#include "engine/log.h"

namespace AnalyticsNames {
namespace {

struct ModeNames {
  std::string_view prefix;
  std::string_view levelPrefix;
};
// The position is the mode index, so reordering rows would rename events. The last row's empty
// level prefix marks a mode without level events.
constexpr ModeNames kModes[] = {
    {"PPM", "proPlaza_L"}, {"DSM", "DSM_L"}, {"PM", "plaza_L"}, {"CM", "crane_L"}, {"TPM", "TPM_L"},
    {"CNM", "CM_NL"},      {"CRM", "CM_RL"}, {"CTM", "CM_TL"},  {"TJM", ""},
};
constexpr int kModeCount = static_cast<int>(std::size(kModes));

// Logs on failure, so the event builders use it while the two prefix lookups below test the range
// silently.
bool Known(int modeCount) {
  if (modeCount >= 0 && modeCount < kModeCount) return true;
  eng::Log::Warn("[FbAnalytics] mode index {} has no event prefix; the event is not sent",
                 modeCount);
  return false;
}

}  // namespace

std::string_view ModePrefix(int modeCount) {
  return modeCount >= 0 && modeCount < kModeCount ? kModes[modeCount].prefix : std::string_view();
}

std::string_view LevelPrefix(int modeCount) {
  return modeCount >= 0 && modeCount < kModeCount ? kModes[modeCount].levelPrefix
                                                  : std::string_view();
}

std::string ModeEvent(int modeCount, std::string_view suffix) {
  if (!Known(modeCount)) return {};
  return fmt::format("{}{}", kModes[modeCount].prefix, suffix);
}

std::string LevelEvent(int modeCount, int levelIndex, std::string_view suffix) {
  // Mode 8 passes Known and stops at the empty prefix, so it returns empty without a warning.
  if (!Known(modeCount) || LevelPrefix(modeCount).empty()) return {};
  // For example, (3, 4, "_Failed") gives "crane_L5_Failed".
  return fmt::format("{}{}{}", kModes[modeCount].levelPrefix, levelIndex + 1, suffix);
}

std::string CheckpointEvent(int modeCount, int levelIndex, int checkpointNumber) {
  if (!Known(modeCount) || LevelPrefix(modeCount).empty()) return {};
  // Only the level is shifted by one: (1, 0, 2) gives "DSM_L1_CP_2_collect".
  return fmt::format("{}{}_CP_{}_collect", kModes[modeCount].levelPrefix, levelIndex + 1,
                     checkpointNumber);
}

std::string GodModeEvent(int modeCount, int levelIndex, bool granted) {
  if (!Known(modeCount)) return {};
  // Uses the mode prefix, so mode 8 works too; (0, 2, true) gives "PPM_GM_L3_RD".
  return fmt::format("{}_GM_L{}{}", kModes[modeCount].prefix, levelIndex + 1,
                     granted ? "_RD" : "_UnlockbtnClick");
}

std::string BossLevelStarted(int bossLevelNumber) {
  return fmt::format("BossLevel_{}_Started", bossLevelNumber);
}

std::string PuzzlePackClicked(std::string_view packName) {
  return fmt::format("TJM_{}_M_Clicked", packName);
}

std::string PuzzleLevelEvent(std::string_view mode, int levelNumber, std::string_view suffix) {
  // The level number is printed as given, without adding one.
  return fmt::format("TJM_{}_L_{}{}", mode, levelNumber, suffix);
}

}  // namespace AnalyticsNames
