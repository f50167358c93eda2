#pragma once
// The rules of the boss levels and of the revive offer that need no object.
//
// A boss level follows each odd pro-plaza level (indices 1, 3, 5, 7, 9). BossModeManager picks
// the boss level from the level number with BossLevelFor when the boss group opens, names its
// events with BossEventName, raises the boss progress key with RaisedBossProgress when a boss
// level is completed and shows the panel BossCompletionPanel names. ReviveRewarded names its
// events with ReviveEventName and asks ReviveDeclinePlan whether an interstitial comes before
// the failure.

#include <string>
#include <string_view>

namespace driving {

// The boss level played for LevelSelection.levelNumber: 2 plays 0, 3 and 4 play 1, ... 9 and 10
// play 4. A number of 1 or less, or above 10, keeps `current` (the manager's initial value: the
// first boss level follows level index 1, whose number is kept when Next runs the boss level).
int BossLevelFor(int levelNumber, int current);

// The level number that plays boss level `bossLevel` (0..4), as a level selection would leave it
// after the pro-plaza level before it: 1, 3, 5, 7, 9.
int LevelNumberForBossLevel(int bossLevel);

// "CurrentbossLvlPrefs" after boss level `completed` (0-based) is finished: one more when the
// completed level is the one stored and is not the last of `bossLevels`; otherwise unchanged
// (an earlier boss level played again raises nothing).
int RaisedBossProgress(int stored, int completed, int bossLevels);

// The completion panel of a boss level: 5 (the last-level panel) after boss level 4, else 2.
int BossCompletionPanel(int currentBossLevel);

// The boss level number (currentBossLevel + 1) followed by the suffix: (0, "_Completed") is
// "1_Completed". The started event has its own form ("BossLevel_1_Started").
std::string BossEventName(int currentBossLevel, std::string_view suffix);

// The interstitial before a boss level's completion routine: shown when the remote's master
// switch and LvlComplete_Int are 1 and one is ready; the routine then waits TimeOfIntAdLoading
// + 0.1 s, else it runs at once.
struct BossCompletionAd {
  bool show = false;
  float delay = 0;
};
BossCompletionAd BossCompletionInterstitial(int IntAdsOffDuringTest, int LvlComplete_Int,
                                            float TimeOfIntAdLoading, bool adReady);

// Seconds from a boss level's completion to the completion interstitial's test, and from there
// (without an ad) to the completion panel.
inline constexpr float kBossCompletionWait = 3.0f;
inline constexpr float kBossCompletionPanelWait = 1.0f;
// How long the boss panel stays up when a boss level opens.
inline constexpr float kBossPanelSeconds = 2.0f;

// ---------------------------------------------------------------- the revive offer

// The revive offer's events: in a boss level the boss level number + suffix ("1_Revive"),
// otherwise modeName + the 1-based level number + suffix ("proPlaza_L2_Revive"); empty for a
// driving level whose mode name is not known yet.
std::string ReviveEventName(bool bossLevel, int currentBossLevel, std::string_view modeName,
                            int currentLevel, std::string_view suffix);

// A declined revive: the failure follows an interstitial (TimeOfIntAdLoading + 0.15 s of real
// time later, the game may be frozen) when the master switch and LvlFail_Int are 1 and one is
// ready; otherwise at once.
struct ReviveDecline {
  bool show = false;
  float delay = 0;
};
ReviveDecline ReviveDeclinePlan(int IntAdsOffDuringTest, int LvlFail_Int, float TimeOfIntAdLoading,
                                bool adReady);

}  // namespace driving
