#pragma once
// How analytics event names are composed. All detail (mode, level, button) is spelled into the
// name. Modes are addressed by their analytics index ModeSelection::ModeCount:
//   0 Pro "PPM" / "proPlaza_L"      1 Classic "DSM" / "DSM_L"    2 Plaza "PM" / "plaza_L"
//   3 Crane "CM" / "crane_L"        4 Tricky parking "TPM" / "TPM_L"
//   5 Normal "CNM" / "CM_NL"        6 Rush hour "CRM" / "CM_RL"  7 Traffic "CTM" / "CM_TL"
//   8 Traffic-jam puzzle "TJM" (its level events have their own form, below)
// A mode index outside that table gives an empty name (which LogEvent does not send) and a
// warning naming the index.

#include <string>
#include <string_view>

namespace AnalyticsNames {

// Level event suffixes.
inline constexpr std::string_view kStarted = "_Started";
inline constexpr std::string_view kCompleted = "_Completed";
inline constexpr std::string_view kFailed = "_Failed";
inline constexpr std::string_view kFailedByTime = "_Failed_By_Time";
inline constexpr std::string_view kFailedByHealth = "_Failed_By_Health";
inline constexpr std::string_view kObjPanelOpen = "_Obj_Panel_Open";
inline constexpr std::string_view kObjPanelClose = "_Obj_Panel_Close";
inline constexpr std::string_view kNextBtnClick = "_Next_btn_click";
inline constexpr std::string_view kRestartBtnClick = "_Restart_btn_click";
inline constexpr std::string_view kPauseBtnClick = "_Pause_btn_click";
inline constexpr std::string_view kResumeBtnClick = "_Resume_btn_click";
inline constexpr std::string_view kHomeBtnClick = "_Home_btn_click";
inline constexpr std::string_view kRwdCar1POpen = "_RwdCar1_P_Open";
inline constexpr std::string_view kRwdCar2POpen = "_RwdCar2_P_Open";
inline constexpr std::string_view kRwdCarPClose = "_RwdCar_P_Close";
inline constexpr std::string_view kRevive = "_Revive";

// Screen and mode suffixes.
inline constexpr std::string_view kOpen = "_Open";
inline constexpr std::string_view kClose = "_Close";
inline constexpr std::string_view kSelect = "_Select";

// "PPM", "DSM", ...; empty for an index outside the table.
std::string_view ModePrefix(int modeCount);
// "proPlaza_L", "DSM_L", ...; empty for the puzzle (8) and outside the table.
std::string_view LevelPrefix(int modeCount);

// Mode prefix + suffix: ModeEvent(3, kSelect) is "CM_Select".
std::string ModeEvent(int modeCount, std::string_view suffix);
// Level prefix + level number (the index plus one) + suffix: LevelEvent(2, 0, kStarted) is
// "plaza_L1_Started". Driving modes 0 to 7 only.
std::string LevelEvent(int modeCount, int levelIndex, std::string_view suffix);
// Level prefix + level number + "_CP_" + checkpoint number + "_collect".
std::string CheckpointEvent(int modeCount, int levelIndex, int checkpointNumber);
// Mode prefix + "_GM_L" + level number + "_UnlockbtnClick" (pressed) or "_RD" (granted).
std::string GodModeEvent(int modeCount, int levelIndex, bool granted);
// "BossLevel_" + boss level number + "_Started".
std::string BossLevelStarted(int bossLevelNumber);
// "TJM_" + pack name + "_M_Clicked".
std::string PuzzlePackClicked(std::string_view packName);
// "TJM_" + mode + "_L_" + level number + suffix ("_Started", "_Completed", "_Next_btn_click",
// "_Home_btn_click").
std::string PuzzleLevelEvent(std::string_view mode, int levelNumber, std::string_view suffix);

}  // namespace AnalyticsNames
