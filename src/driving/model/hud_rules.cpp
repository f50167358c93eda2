/*
 * Decides what the HUD does for button names, ad placements, level changes and vehicle names, and
 * returns each decision as a small plan or a name for the caller to carry out. Two constant tables
 * drive the look-ups by name, one for buttons and one for top speed fields. The rest are branches
 * over the remote values and level flags passed in. Nothing here keeps state between calls, so
 * flags that a plan asks to clear or store must be written by the caller.
 */
#include "driving/model/hud_rules.h"

#include <iterator>

namespace driving {
namespace {

// Searched from the top with exact, case-sensitive names, so the first of two equal names would
// win. Values left out of a row take the defaults of ButtonRule.
constexpr ButtonRule kButtons[] = {
    {"ObjectiveOk", HudAction::ObjectiveOk},
    {"TaskNext_btn", HudAction::TaskNext},
    {"Pause", HudAction::Pause},
    {"Resume", HudAction::Resume},
    {"Restart", HudAction::Restart},
    {"Home", HudAction::Home},
    {"Next", HudAction::Next},
    {"NextMode", HudAction::NextMode},
    {"SkipLevel", HudAction::SkipLevel},
    {"RewardedPanelClose", HudAction::RewardedPanelClose},
    {"ShowRewardedVideo", HudAction::ShowRewardedVideo},
    {"UnlockGdgtPanelOff", HudAction::UnlockGadgetsOff},
    {"RewardedYes", HudAction::RewardedYes},
    {"GetCoins", HudAction::OpenPanel, 14},
    {"profile_yesBtn", HudAction::OpenPanel, 14},
    {"RwdNotAvailableGC", HudAction::OpenPanel, 14, false, true},
    {"NosLock", HudAction::OpenPanel, 16},
    {"NosUnlockNo", HudAction::OpenPanel, 0},
    {"CamLock", HudAction::OpenPanel, 17},
    {"CamUnlockNo", HudAction::OpenPanel, 0},
    {"RateUs", HudAction::RateUs},
    {"RateUsNo", HudAction::OpenPanel, 2, true},
    {"Later", HudAction::OpenPanel, 2},
    {"MsgDialogueNo_btn", HudAction::OpenPanel, 2, true},
    {"MoreApps", HudAction::MoreApps},
    {"RespawnBtn", HudAction::RespawnVehicle},
};

// The pause's rectangle banner comes back a little after the ad's own wait.
constexpr float kPauseBannerExtraDelay = 0.15f;
constexpr float kBossRestartWait = 0.5f;
constexpr int kTruckRestartLevel = 2;

struct SpeedRow {
  std::string_view name;
  std::string_view field;
};
// Several vehicles share one field, so a plain model and its sport version get the same top speed
// entry. Spelling and case must stay exactly as the vehicle names have them, since a near match
// finds nothing.
constexpr SpeedRow kSpeeds[] = {
    {"Lykan hyper police", "Lykan_Hyper_Maxspeed"},
    {"Lykan hyper sport", "Lykan_Hyper_Maxspeed"},
    {"lamborghini aventador", "Lambrghni_avntador_Maxspeed"},
    {"lamborghini aventador sport", "Lambrghni_avntador_Maxspeed"},
    {"LAMBORGHINI", "Lamborghini_Maxspeed"},
    {"LAMBORGHINI sport", "Lamborghini_Maxspeed"},
    {"pugani huayra", "Pugani_Huayra_Maxspeed"},
    {"pugani huayra sport", "Pugani_Huayra_Maxspeed"},
    {"la ferrari", "La_Ferrari_Maxspeed"},
    {"la ferrari sport", "La_Ferrari_Maxspeed"},
    {"cmero", "Cmero_Maxspeed"},
    {"cmero sport", "Cmero_Maxspeed"},
};

}  // namespace

// An unknown name still gets a rule, one that asks for the sound alone. That rule refers to the
// caller's characters rather than to the table, so it must not outlive them.
ButtonRule btnEventRule(std::string_view name) {
  for (const ButtonRule& rule : kButtons) {
    if (rule.name == name) return rule;
  }
  return {name, HudAction::SoundOnly};
}

std::span<const ButtonRule> ButtonRules() {
  return kButtons;
}

// Works out permission for the placement first and combines it with adReady at the end. The
// follow-up name is set whether or not an ad shows, so the button's own work can still go on
// without one.
HudInterstitial HudInterstitialFor(HudPlacement placement, const HudAdRemote& remote,
                                   DrivingMode mode, bool adReady) {
  // Next and ReturnToVS don't consult this switch; each depends on its own remote value alone.
  const bool master = remote.IntAdsOffDuringTest == 1;
  const bool tricky = mode == DrivingMode::Tricky;
  HudInterstitial p;
  p.delay = remote.TimeOfIntAdLoading;
  bool allowed = false;
  switch (placement) {
    case HudPlacement::Pause:
      // Tricky mode needs its own remote value as well as the master switch, while the other modes
      // need the master switch alone.
      allowed = master && (!tricky || remote.TM_PauseBtn_Int == 1);
      p.followUp = "ShowRectBanners";
      p.atOnce = "PauseData";
      // With a loading time of 2 seconds the pause follow-up waits 2.15.
      p.delay += kPauseBannerExtraDelay;
      break;
    case HudPlacement::Restart:
      allowed = master && (!tricky || remote.TM_RestartBtn_Int == 1);
      p.followUp = "RestartData";
      break;
    case HudPlacement::Home:
      allowed = master && (!tricky || remote.TM_HomeBtn_Int == 1);
      p.followUp = "HomeBtnData";
      break;
    case HudPlacement::LevelEndHome:
      allowed = master;
      p.followUp = "HomeBtnData";
      break;
    case HudPlacement::LevelEndRestart:
      allowed = master && remote.LvlEndRestartBtn_Int == 1;
      p.followUp = "LevelEndRestartData";
      break;
    case HudPlacement::Next:
      allowed = remote.LevelCompleteNextBtn_Int == 1;
      p.followUp = "NextBtnData";
      break;
    case HudPlacement::ReturnToVS:
      allowed = remote.TDReturnBtn_Int == 1;
      p.followUp = "DriveDone";
      break;
    case HudPlacement::BossRestart:
      allowed = master;
      p.waitBefore = kBossRestartWait;
      p.followUp = "BossRestart";
      break;
  }
  p.show = allowed && adReady;
  // Without an ad there is nothing to wait for, so the pause's extra delay goes too. The boss
  // restart's waitBefore is a separate field and stays at 0.5.
  if (!p.show) p.delay = 0;
  return p;
}

NextPlan NextBtnPlan(bool LvlPly_B_Rwd, bool bossMode, bool bossLevelcomplete, bool nextbtnclick) {
  NextPlan p;
  // A repeated click returns before load is set, so one level end can't raise the level number
  // twice.
  if (nextbtnclick) return p;
  p.load = true;
  // This case comes before the boss test: it goes to level selection and leaves the level number
  // and the boss flags alone, even when a boss level was just completed.
  if (LvlPly_B_Rwd) {
    p.clearLvlPlyBRwd = true;
    p.scene = kLevelSelectionScene;
    p.delay = 6.0f;
    return p;
  }
  p.scene = kReloadScene;
  p.delay = 4.0f;
  if (!bossMode) {
    p.event = EventKind::Level;
    p.raiseLevelNumber = true;
    p.clearBossLevelComplete = true;
    return p;
  }
  // A boss level that isn't complete reloads the scene with boss mode and the level number
  // unchanged.
  if (bossLevelcomplete) {
    p.storeBossModeOff = true;
    p.raiseLevelNumber = true;
    p.event = EventKind::Boss;
  }
  return p;
}

// With the flag set, the plan asks just for it to be cleared and names no scene; a switch to
// classic takes a call with the flag already clear.
NextModePlan NextModePlanFor(bool LvlPly_B_Rwd) {
  NextModePlan p;
  if (LvlPly_B_Rwd) {
    p.clearLvlPlyBRwd = true;
    return p;
  }
  p.scene = kClassicGameplayScene;
  p.switchToClassic = true;
  return p;
}

RestartPlan RestartPlanFor(int currentLevel, bool fromLevelEnd) {
  return {fromLevelEnd ? 6.0f : 4.0f, currentLevel == kTruckRestartLevel};
}

SkipPlan SkipLevelPlan(bool bossMode) {
  return {6.0f, !bossMode};
}

ObjectivePanelPlan ObjectivePanelFor(float ObjPanel_Close) {
  ObjectivePanelPlan p;
  // Exactly 0 moves to panel 0 at once, with the timer 0.2 later. A positive value such as 3 sets
  // closeAfter to 3, and a negative one leaves the plan at its defaults.
  if (ObjPanel_Close == 0) {
    p.panel = 0;
    p.timerAfter = 0.2f;
    return p;
  }
  if (ObjPanel_Close > 0) p.closeAfter = ObjPanel_Close;
  return p;
}

std::string ObjectiveText(std::string_view playerName, std::span<const std::string> objectives,
                          int levelNumber) {
  std::string text = "Hey ";
  text += playerName;
  text += "! \n";
  // levelNumber indexes from 0, so 0 picks the first objective. Outside the list the text is the
  // greeting alone.
  if (levelNumber >= 0 && levelNumber < static_cast<int>(objectives.size())) {
    text += objectives[levelNumber];
  }
  return text;
}

std::string_view MaxSpeedField(std::string_view vehicleName) {
  for (const SpeedRow& row : kSpeeds) {
    if (row.name == vehicleName) return row.field;
  }
  return {};
}

// The last vehicle with a known field decides: "la ferrari", then "cmero", then an unlisted name
// gives "Cmero_Maxspeed". If none is known the result is empty.
std::string_view CarsMaxSpeedField(std::span<const std::string_view> vehicleNamesInTaskOrder) {
  std::string_view field;
  for (std::string_view name : vehicleNamesInTaskOrder) {
    if (std::string_view f = MaxSpeedField(name); !f.empty()) field = f;
  }
  return field;
}

}  // namespace driving
