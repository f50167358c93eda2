/*
 * Pure arithmetic and choices for boss levels and revives: everything comes in as arguments and
 * nothing is stored, so the caller applies each result.
 */
#include "driving/model/boss_rules.h"

#include "driving/model/modes.h"

namespace driving {

int BossLevelFor(int levelNumber, int current) {
  if (levelNumber <= 1 || levelNumber > 10) return current;
  return (levelNumber - 1) / 2;
}

int LevelNumberForBossLevel(int bossLevel) {
  // Number 1, for boss level 0, lies in the range where BossLevelFor keeps `current`; the way back
  // gives 0 only if `current` is 0.
  return bossLevel * 2 + 1;
}

int RaisedBossProgress(int stored, int completed, int bossLevels) {
  // With five boss levels, stored 3 and completed 3 give 4; stored 4 and completed 4 stay at 4.
  if (completed == stored && completed < bossLevels - 1) return stored + 1;
  return stored;
}

int BossCompletionPanel(int currentBossLevel) {
  return currentBossLevel > 3 ? 5 : 2;
}

std::string BossEventName(int currentBossLevel, std::string_view suffix) {
  return std::to_string(currentBossLevel + 1) + std::string(suffix);
}

BossCompletionAd BossCompletionInterstitial(int IntAdsOffDuringTest, int LvlComplete_Int,
                                            float TimeOfIntAdLoading, bool adReady) {
  BossCompletionAd a;
  // Despite its name, IntAdsOffDuringTest must be 1 for the ad to show.
  a.show = IntAdsOffDuringTest == 1 && LvlComplete_Int == 1 && adReady;
  if (a.show) a.delay = TimeOfIntAdLoading + 0.1f;
  return a;
}

std::string ReviveEventName(bool bossLevel, int currentBossLevel, std::string_view modeName,
                            int currentLevel, std::string_view suffix) {
  if (bossLevel) return BossEventName(currentBossLevel, suffix);
  return LevelEventName(modeName, currentLevel, suffix);
}

ReviveDecline ReviveDeclinePlan(int IntAdsOffDuringTest, int LvlFail_Int, float TimeOfIntAdLoading,
                                bool adReady) {
  ReviveDecline d;
  d.show = IntAdsOffDuringTest == 1 && LvlFail_Int == 1 && adReady;
  if (d.show) d.delay = TimeOfIntAdLoading + 0.15f;
  return d;
}

}  // namespace driving
