/*
 * Decides what follows a level's end from plain values alone: no function here keeps state or
 * calls another, so order and waiting lie with the caller.
 */
#include "driving/model/level_end.h"

namespace driving {
namespace {

constexpr float kCompletionExtraDelay = 0.1f;
constexpr int kLevelCompletePanel = 2;
constexpr int kLastLevelCompletePanel = 5;

}  // namespace

InterstitialPlan CompletionInterstitial(int currentLevel, const CompletionRemote& remote,
                                        bool adReady) {
  if (currentLevel < remote.DepthLevel || remote.IntAdsOffDuringTest != 1 ||
      remote.LvlComplete_Int != 1 || !adReady) {
    return {};
  }
  return {true, remote.TimeOfIntAdLoading + kCompletionExtraDelay};
}

CompletionPanel CompletionPanelFor(int recordCount, int currentLevel, bool LvlPly_B_Rwd,
                                   DrivingMode mode) {
  // currentLevel counts from 0: with 10 records, index 9 is the last.
  if (recordCount == currentLevel + 1 && !LvlPly_B_Rwd && mode != DrivingMode::ProPlaza) {
    return {kLastLevelCompletePanel, true};
  }
  return {kLevelCompletePanel, false};
}

bool ShowRateUs(const RateUsRemote& remote, int rateus, int currentLevelRate) {
  if (remote.ShowRateUsPanel != 1 || rateus != 0) return false;
  if (currentLevelRate == remote.LevelNoForRateUs) return true;
  // The Nt_ switch matters just past the chosen completion. With the defaults the prompt comes at
  // completion 1 and at each later one while rateus is 0.
  return currentLevelRate > remote.LevelNoForRateUs && remote.Nt_LevelForShowRateUs == 1;
}

FailOutcome FailOutcomeFor(FailKind kind) {
  switch (kind) {
    case FailKind::LevelFail:
      return {3, true, true, {"_Failed"}};
    case FailKind::NoTimeReward:
      return {3, true, true, {"_Failed", "_Failed_By_Time"}};
    case FailKind::TimeUp:
      // Leaves the switch for the return below: the fail panel alone, no flags and no events.
      break;
  }
  return {3, false, false, {}};
}

}  // namespace driving
