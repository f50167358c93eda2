// The HUD's button rules: names, interstitial placements, where the leaving buttons go, the
// objective panel at the start and the remote top speeds.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "driving/model/hud_rules.h"

namespace {

using driving::DrivingMode;
using driving::HudAction;
using driving::HudPlacement;

// Looks each button up by its name and checks the rule that comes back. Names that map to a simple
// action are checked directly, the panel-opening ones go through a table, and the whole rule list
// is then scanned for repeated names.
TEST(DrivingHudButtons, NamesToActions) {
  EXPECT_EQ(driving::btnEventRule("Pause").action, HudAction::Pause);
  EXPECT_EQ(driving::btnEventRule("TaskNext_btn").action, HudAction::TaskNext);
  EXPECT_EQ(driving::btnEventRule("UnlockGdgtPanelOff").action, HudAction::UnlockGadgetsOff);
  // Each row is a button whose action is OpenPanel, so only the panel index and the two flags
  // differ. NosUnlockNo and CamUnlockNo lead to panel 0, while NosLock and CamLock lead to 16 and
  // 17.
  const struct {
    const char* name;
    int panel;
    bool banners;
    bool hideNotRewarded;
  } panels[] = {
      {"GetCoins", 14, false, false},
      {"profile_yesBtn", 14, false, false},
      {"RwdNotAvailableGC", 14, false, true},
      {"NosLock", 16, false, false},
      {"NosUnlockNo", 0, false, false},
      {"CamLock", 17, false, false},
      {"CamUnlockNo", 0, false, false},
      {"RateUsNo", 2, true, false},
      {"Later", 2, false, false},
      {"MsgDialogueNo_btn", 2, true, false},
  };
  for (const auto& p : panels) {
    driving::ButtonRule r = driving::btnEventRule(p.name);
    // The name is streamed into each check because all rows share these lines, and a failure would
    // not otherwise tell which button broke.
    EXPECT_EQ(r.action, HudAction::OpenPanel) << p.name;
    EXPECT_EQ(r.panel, p.panel) << p.name;
    EXPECT_EQ(r.showRectBanners, p.banners) << p.name;
    EXPECT_EQ(r.hideNotRewardedVideo, p.hideNotRewarded) << p.name;
  }
  // Names are exact: another case or an unknown name only plays the button sound.
  EXPECT_EQ(driving::btnEventRule("pause").action, HudAction::SoundOnly);
  // An empty name must take the same fallback as an unknown one, not match a row by accident.
  EXPECT_EQ(driving::btnEventRule("").action, HudAction::SoundOnly);
  std::set<std::string_view> names;
  // insert().second is false when the name is already in the set, so a repeated name fails here.
  // Names must be unique for a lookup by name to have one answer.
  for (const auto& r : driving::ButtonRules()) EXPECT_TRUE(names.insert(r.name).second) << r.name;
}

// Each row runs twice: with the last argument true it expects the row's result, and with it false
// no placement may show an ad, not even those that ignore the master switch.
TEST(DrivingHudInterstitial, SwitchesByPlacementAndMode) {
  const driving::HudAdRemote on;
  driving::HudAdRemote trickyOff;
  // Only the three in-play button switches are cleared. The rows show that they count in Tricky
  // mode alone: Restart is refused there but still shown in Plaza, and LevelEndHome does not look
  // at them.
  trickyOff.TM_PauseBtn_Int = trickyOff.TM_RestartBtn_Int = trickyOff.TM_HomeBtn_Int = 0;
  driving::HudAdRemote masterOff;
  // Zero is the value that holds ads back here, although the name could be read the other way
  // round.
  masterOff.IntAdsOffDuringTest = 0;
  driving::HudAdRemote placementsOff;
  placementsOff.LvlEndRestartBtn_Int = placementsOff.LevelCompleteNextBtn_Int =
      placementsOff.TDReturnBtn_Int = 0;
  const struct {
    HudPlacement placement;
    // A reference, so the rows share the settings objects declared above, which must outlive the
    // table.
    const driving::HudAdRemote& remote;
    DrivingMode mode;
    bool show;
  } cases[] = {
      {HudPlacement::Restart, trickyOff, DrivingMode::Tricky, false},
      {HudPlacement::Restart, trickyOff, DrivingMode::Plaza, true},
      {HudPlacement::Pause, trickyOff, DrivingMode::Tricky, false},
      {HudPlacement::Home, trickyOff, DrivingMode::Tricky, false},
      {HudPlacement::LevelEndHome, trickyOff, DrivingMode::Tricky, true},
      {HudPlacement::Home, masterOff, DrivingMode::Plaza, false},
      {HudPlacement::LevelEndHome, masterOff, DrivingMode::Plaza, false},
      {HudPlacement::BossRestart, masterOff, DrivingMode::ProPlaza, false},
      {HudPlacement::Next, masterOff, DrivingMode::Plaza, true},  // ignores the master switch
      {HudPlacement::ReturnToVS, masterOff, DrivingMode::None, true},
      {HudPlacement::Next, placementsOff, DrivingMode::Plaza, false},
      {HudPlacement::ReturnToVS, placementsOff, DrivingMode::None, false},
      {HudPlacement::LevelEndRestart, placementsOff, DrivingMode::Plaza, false},
      {HudPlacement::LevelEndRestart, on, DrivingMode::Plaza, true},
  };
  for (const auto& c : cases) {
    // The enum is cast to int to print it. Several rows share a placement, so the trace narrows a
    // failure down without naming the exact row.
    SCOPED_TRACE(static_cast<int>(c.placement));
    EXPECT_EQ(driving::HudInterstitialFor(c.placement, c.remote, c.mode, true).show, c.show);
    EXPECT_FALSE(driving::HudInterstitialFor(c.placement, c.remote, c.mode, false).show);
  }
}

TEST(DrivingHudInterstitial, FollowUpsAndDelays) {
  driving::HudAdRemote remote;
  // A round loading time makes fixed extras visible: Pause expects 2.0 + 0.15 = 2.15, while
  // LevelEndRestart expects exactly 2.0.
  remote.TimeOfIntAdLoading = 2.0f;
  auto pause = driving::HudInterstitialFor(HudPlacement::Pause, remote, DrivingMode::Plaza, true);
  EXPECT_EQ(pause.followUp, "ShowRectBanners");
  // Pausing has two separate steps: PauseData belongs to the moment of the press, and the banners
  // come as the follow-up after the delay.
  EXPECT_EQ(pause.atOnce, "PauseData");
  EXPECT_FLOAT_EQ(pause.delay, 2.15f);
  auto restart =
      driving::HudInterstitialFor(HudPlacement::LevelEndRestart, remote, DrivingMode::Plaza, true);
  EXPECT_EQ(restart.followUp, "LevelEndRestartData");
  EXPECT_FLOAT_EQ(restart.delay, 2.0f);
  auto boss =
      driving::HudInterstitialFor(HudPlacement::BossRestart, remote, DrivingMode::ProPlaza, true);
  // The boss restart also waits before the ad. This wait is a field of its own and is not added
  // into delay.
  EXPECT_FLOAT_EQ(boss.waitBefore, 0.5f);
  EXPECT_EQ(driving::HudInterstitialFor(HudPlacement::ReturnToVS, remote, DrivingMode::None, true)
                .followUp,
            "DriveDone");
  // Without the ad the follow-up runs at once.
  auto none = driving::HudInterstitialFor(HudPlacement::Home, remote, DrivingMode::Plaza, false);
  EXPECT_EQ(none.followUp, "HomeBtnData");
  // The configured 2.0 seconds must not leak into the plan when no ad is shown, or the player
  // would wait for nothing.
  EXPECT_EQ(none.delay, 0.0f);
}

// The arguments are, in order, a rewarded play, a boss level, a boss level won and an earlier
// press. Each branch must give one complete plan, since load, scene, delay and stored changes are
// carried out together.
TEST(DrivingHudNext, EachBranchLoadsOnce) {
  auto normal = driving::NextBtnPlan(false, false, false, false);
  EXPECT_TRUE(normal.load && normal.raiseLevelNumber && normal.clearBossLevelComplete);
  EXPECT_EQ(normal.scene, driving::kReloadScene);
  EXPECT_FLOAT_EQ(normal.delay, 4.0f);
  EXPECT_EQ(normal.event, driving::EventKind::Level);

  // A rewarded play clears its own marker and returns to level selection after 6 seconds instead
  // of reloading after 4. The level number stays, so the play does not count as progress.
  auto rewarded = driving::NextBtnPlan(true, false, false, false);
  EXPECT_TRUE(rewarded.load && rewarded.clearLvlPlyBRwd);
  EXPECT_FALSE(rewarded.raiseLevelNumber);
  EXPECT_EQ(rewarded.scene, driving::kLevelSelectionScene);
  EXPECT_FLOAT_EQ(rewarded.delay, 6.0f);

  // Compared with bossLost below, only the third argument differs. Winning turns the stored boss
  // mode off and raises the level number; losing does neither and sends no event.
  auto bossWon = driving::NextBtnPlan(false, true, true, false);
  EXPECT_TRUE(bossWon.storeBossModeOff && bossWon.raiseLevelNumber);
  EXPECT_EQ(bossWon.event, driving::EventKind::Boss);
  auto bossLost = driving::NextBtnPlan(false, true, false, false);
  EXPECT_TRUE(bossLost.load);  // played again
  EXPECT_FALSE(bossLost.raiseLevelNumber || bossLost.storeBossModeOff);
  EXPECT_EQ(bossLost.event, driving::EventKind::None);

  // A second press, whatever the first one changed, adds nothing and loads nothing.
  for (bool rwd : {false, true}) {
    for (bool boss : {false, true}) {
      // The third argument stays true, the value that would raise the level number after a boss
      // win, so the last argument alone has to stop all four combinations.
      auto again = driving::NextBtnPlan(rwd, boss, true, true);
      EXPECT_FALSE(again.load || again.raiseLevelNumber || again.storeBossModeOff);
    }
  }
}

TEST(DrivingHudNext, NextModeRestartAndSkip) {
  auto rewarded = driving::NextModePlanFor(true);
  EXPECT_TRUE(rewarded.clearLvlPlyBRwd);
  EXPECT_FALSE(rewarded.switchToClassic);
  EXPECT_EQ(rewarded.scene, driving::kLevelSelectionScene);
  auto classic = driving::NextModePlanFor(false);
  EXPECT_TRUE(classic.switchToClassic);
  EXPECT_EQ(classic.scene, driving::kClassicGameplayScene);
  EXPECT_FLOAT_EQ(classic.delay, 6.0f);

  // The first argument decides the restart flag (2 sets it, 3 does not), and the second only
  // lengthens the delay from 4 to 6 seconds.
  EXPECT_TRUE(driving::RestartPlanFor(2, false).setStartedFromRestart);
  EXPECT_FALSE(driving::RestartPlanFor(3, false).setStartedFromRestart);
  EXPECT_FLOAT_EQ(driving::RestartPlanFor(2, false).delay, 4.0f);
  EXPECT_FLOAT_EQ(driving::RestartPlanFor(2, true).delay, 6.0f);

  EXPECT_TRUE(driving::SkipLevelPlan(false).raiseLevelNumber);
  EXPECT_FALSE(driving::SkipLevelPlan(true).raiseLevelNumber);
}

// The remote value has three meanings: 0 opens no panel and starts the timer after 0.2 seconds, a
// positive value closes panel 7 after that many seconds, and a negative one leaves it open with no
// automatic close.
TEST(DrivingHudObjective, PanelByTheRemoteValueAndText) {
  auto none = driving::ObjectivePanelFor(0);
  EXPECT_EQ(none.panel, 0);
  EXPECT_FLOAT_EQ(none.timerAfter, 0.2f);
  // A negative time means the step is not scheduled. Only the sign is checked, so zero must not be
  // used for this: it would read as "at once".
  EXPECT_LT(none.closeAfter, 0);
  auto timed = driving::ObjectivePanelFor(3);
  EXPECT_EQ(timed.panel, 7);
  EXPECT_FLOAT_EQ(timed.closeAfter, 3.0f);
  EXPECT_LT(timed.timerAfter, 0);
  auto waits = driving::ObjectivePanelFor(-1);
  EXPECT_EQ(waits.panel, 7);
  EXPECT_LT(waits.closeAfter, 0);

  const std::vector<std::string> objectives{"Park it.", "Load the truck."};
  EXPECT_EQ(driving::ObjectiveText("Ana", objectives, 1), "Hey Ana! \nLoad the truck.");
  // Index 5 is past the two objectives, so the text ends after the greeting. An empty name is not
  // replaced either, which leaves the space before the exclamation mark.
  EXPECT_EQ(driving::ObjectiveText("", objectives, 5), "Hey ! \n");
  EXPECT_EQ(driving::ObjectiveText("Ana", objectives, -1), "Hey Ana! \n");
}

TEST(DrivingHudSpeeds, LastMatchingTaskVehicleWins) {
  EXPECT_EQ(driving::MaxSpeedField("cmero sport"), "Cmero_Maxspeed");
  EXPECT_EQ(driving::MaxSpeedField("Lykan hyper police"), "Lykan_Hyper_Maxspeed");
  // The field name is compared letter for letter, so its spelling has to stay the same wherever it
  // is used as a key.
  EXPECT_EQ(driving::MaxSpeedField("lamborghini aventador"), "Lambrghni_avntador_Maxspeed");
  EXPECT_EQ(driving::MaxSpeedField("LAMBORGHINI sport"), "Lamborghini_Maxspeed");
  EXPECT_EQ(driving::MaxSpeedField("lamborghini"), "");  // names are exact
  const std::vector<std::string_view> tasks{"la ferrari", "pugani huayra", "bus", "truck"};
  // Both of the first two names have a field, and the later one wins. The bus and truck after them
  // have none and must not reset the result to empty.
  EXPECT_EQ(driving::CarsMaxSpeedField(tasks), "Pugani_Huayra_Maxspeed");
  const std::vector<std::string_view> none{"bus", "truck"};
  EXPECT_EQ(driving::CarsMaxSpeedField(none), "");
}

}  // namespace
