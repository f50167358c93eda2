#pragma once
// The gameplay HUD's rules that need no object: what each named button does, which interstitial
// rule each leaving button follows, where next / restart / skip / next-mode go, the objective
// panel at the level start, and the remote top speed of the task vehicles.
//
// UIManager's btnEvent looks the pressed name up with btnEventRule and runs the action kind
// (every press ends with the button sound); its leaving buttons ask HudInterstitialFor whether
// an interstitial comes first and which data operation follows it, then apply the plan of
// NextBtnPlan, NextModePlan, RestartPlan or SkipLevelPlan. GameManager's CarsMaxSpeed() passes
// its tasks' vehicle names to CarsMaxSpeedField and reads that remote field.

#include <span>
#include <string>
#include <string_view>

#include "driving/model/modes.h"

namespace driving {

enum class HudAction {
  SoundOnly,           // any name the table does not know
  ObjectiveOk,         // close the objective panel and start the level
  TaskNext,            // close the task-complete panel, vehicle audio on
  Pause,               // "_Pause_btn_click", PauseRestart, pause interstitial, PauseData()
  Resume,              // clock and vehicle audio back, time scale 1, panel 0
  Restart,             // restart interstitial, RestartData()
  Home,                // home interstitial, HomeBtnData()
  Next,                // next interstitial, NextBtnData()
  NextMode,            // NextModePlan
  SkipLevel,           // rewarded video, SkipLevel() as its reward
  RewardedPanelClose,  // GameManager.timeUp()
  ShowRewardedVideo,   // GameManager.showRewardedVideo(): extra time
  UnlockGadgetsOff,    // panel 0, god mode off, "GM_Panel_Close"
  RewardedYes,         // rewarded video for the coin reward
  OpenPanel,           // only opens `panel` (with the extras of the rule)
  RateUs,              // this app's store page, "rateus" = 1
  MoreApps,            // the maker's store page
  RespawnVehicle,      // CarRespawn() of the controller, or of the boss manager in a boss level
};

struct ButtonRule {
  std::string_view name;
  HudAction action = HudAction::SoundOnly;
  int panel = -1;                     // OpenPanel: the panel shown
  bool showRectBanners = false;       // OpenPanel: then ShowRectBanners()
  bool hideNotRewardedVideo = false;  // OpenPanel: and hide NotRewardedVideo
};

// The rule of a button name; an unknown name gives the SoundOnly rule with that name.
ButtonRule btnEventRule(std::string_view name);
// Every rule of the table, for checks and tools.
std::span<const ButtonRule> ButtonRules();

// The buttons that may show an interstitial before their data operation.
enum class HudPlacement {
  Pause,
  Restart,  // "Restart", not in a boss level
  Home,
  LevelEndHome,     // LevelEndHomeButton()
  LevelEndRestart,  // LevelEndRestartButton(), not in a boss level
  Next,
  ReturnToVS,   // the test drive's return
  BossRestart,  // either restart button in a boss level
};

struct HudAdRemote {
  int IntAdsOffDuringTest = 1;
  int TM_PauseBtn_Int = 1;
  int TM_RestartBtn_Int = 1;
  int TM_HomeBtn_Int = 1;
  int LvlEndRestartBtn_Int = 1;
  int LevelCompleteNextBtn_Int = 1;
  int TDReturnBtn_Int = 1;
  float TimeOfIntAdLoading = 4.0f;
};

struct HudInterstitial {
  float waitBefore = 0;  // game seconds before the ad test (the boss restart waits 0.5 s)
  bool show = false;
  float delay = 0;  // with the ad: the follow-up waits this long; without it, it runs at once
  // The operation called by name (for the boss restart: the rest of its routine).
  std::string_view followUp;
  std::string_view atOnce;  // an operation that runs at once either way ("PauseData")
};

// The rule of a placement. Next and the test drive's return test only their own switch (they
// ignore IntAdsOffDuringTest); the in-level pause, restart and home also need their "TM_"
// switch in tricky mode.
HudInterstitial HudInterstitialFor(HudPlacement placement, const HudAdRemote& remote,
                                   DrivingMode mode, bool adReady);

// A scene load of the HUD: scene index (kReloadScene: the active scene again) after a wait.
inline constexpr int kReloadScene = -1;
inline constexpr int kMainMenuScene = 2;
inline constexpr int kLevelSelectionScene = 6;
inline constexpr int kClassicGameplayScene = 8;
inline constexpr int kVehicleSelectionScene = 4;

// The level event a button sends: none, modeName + n + suffix, or boss level b + suffix.
enum class EventKind { None, Level, Boss };

// NextBtnData(): after the pending reward cars are cleared (ClearPendingRewardCars).
struct NextPlan {
  bool load = false;  // false: the next-level load was started already, nothing happens
  int scene = kReloadScene;
  float delay = 0;
  bool clearLvlPlyBRwd = false;
  bool raiseLevelNumber = false;
  bool storeBossModeOff = false;  // "bossMode" = 0
  bool clearBossLevelComplete = false;
  EventKind event = EventKind::None;  // with "_Next_btn_click"
};
// `nextbtnclick` is the HUD's flag that the next load was started in this scene; every branch
// sets it (the caller stores true when `load`), so a second press neither loads again nor adds
// to levelNumber again. A failed boss level is played again.
NextPlan NextBtnPlan(bool LvlPly_B_Rwd, bool bossMode, bool bossLevelcomplete, bool nextbtnclick);

// "NextMode": after "_Next_btn_click" and ClearPendingRewardCars. From a rewarded level back to
// level selection; otherwise into classic mode at level 0 ("ClassicMode" = 1, "bossMode" 1 -> 0,
// the classic flag alone among the main flags, levelNumber 0).
struct NextModePlan {
  int scene = kLevelSelectionScene;
  float delay = 6.0f;
  bool clearLvlPlyBRwd = false;
  bool switchToClassic = false;
};
NextModePlan NextModePlanFor(bool LvlPly_B_Rwd);

// RestartData() and LevelEndRestartData(): reload the active scene; a restart of level index 2
// sets the HUD's startedFromRestart (its truck camera is reset once).
struct RestartPlan {
  float delay = 4.0f;
  bool setStartedFromRestart = false;
};
RestartPlan RestartPlanFor(int currentLevel, bool fromLevelEnd);

// SkipLevel() with its reward: the next level (a boss level is played again), no progress key.
struct SkipPlan {
  float delay = 6.0f;
  bool raiseLevelNumber = false;
};
SkipPlan SkipLevelPlan(bool bossMode);

// HomeBtnData() loads the main menu after this wait.
inline constexpr float kHomeLoadDelay = 4.0f;
// DriveDone() loads vehicle selection after this wait.
inline constexpr float kDriveDoneDelay = 6.0f;

// The objective panel at the level start, by the remote ObjPanel_Close: not 0 opens panel 7
// (and closes it after that many seconds when positive: a negative value waits for
// "ObjectiveOk"); 0 opens no objective panel (panel 0) and starts the clock after 0.2 s.
struct ObjectivePanelPlan {
  int panel = 7;
  float closeAfter = -1;  // ObjectivePanelClose() after this many seconds; -1: never
  float timerAfter = -1;  // timer() after this many seconds; -1: not from here
};
ObjectivePanelPlan ObjectivePanelFor(float ObjPanel_Close);

// The objective panel's text: "Hey " + player name + "! \n" + the level's objective (an empty
// objective when the scene has none for that level).
std::string ObjectiveText(std::string_view playerName, std::span<const std::string> objectives,
                          int levelNumber);

// The remote field that holds the top speed of a vehicle by its object name ("cmero sport" ->
// "Cmero_Maxspeed"); empty for a vehicle without one.
std::string_view MaxSpeedField(std::string_view vehicleName);
// CarsMaxSpeed(): the field of the last task vehicle (in task order) that has one; empty when
// none has, and the active car keeps its speed.
std::string_view CarsMaxSpeedField(std::span<const std::string_view> vehicleNamesInTaskOrder);

}  // namespace driving
