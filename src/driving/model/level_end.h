#pragma once
// The decisions of a level's end: the interstitial before the completion panel, which
// completion panel opens, the rate-us prompt, and the bookkeeping of a failed level.
//
// The gameplay controller's level-complete sequence asks CompletionInterstitial 3 s (game time)
// after the level completes, then CompletionPanelFor for the panel to open, and ShowRateUs 1.8 s
// later; its fail paths apply FailOutcomeFor. The remote values come in as plain numbers, read
// from the live remote record at the moment of the call.

#include <string_view>
#include <vector>

#include "driving/model/modes.h"

namespace driving {

// An interstitial placement: whether the ad is shown and, when it is, how long the follow-up
// waits after it. Without the ad the follow-up runs at once.
struct InterstitialPlan {
  bool show = false;
  float delay = 0;
};

// Game seconds between the level's completion and the completion interstitial.
inline constexpr float kCompletionInterstitialWait = 3.0f;
// Seconds between the completion panel and the rate-us test.
inline constexpr float kRateUsWait = 1.8f;

struct CompletionRemote {
  int DepthLevel = 0;  // the first levels go without the interstitial
  int IntAdsOffDuringTest = 1;
  int LvlComplete_Int = 1;
  float TimeOfIntAdLoading = 4.0f;
};

// Shown from level index DepthLevel on, when both switches are 1 and an ad is ready; the
// completion step (LevelComplete()) follows TimeOfIntAdLoading + 0.1 s later.
InterstitialPlan CompletionInterstitial(int currentLevel, const CompletionRemote& remote,
                                        bool adReady);

// Panel 5 (with isLastLevel) for the last record of the scene, unless the level was opened by a
// rewarded video or the mode is pro-plaza (where a boss level may follow); else panel 2.
struct CompletionPanel {
  int panel = 2;
  bool isLastLevel = false;
};
CompletionPanel CompletionPanelFor(int recordCount, int currentLevel, bool LvlPly_B_Rwd,
                                   DrivingMode mode);

struct RateUsRemote {
  int ShowRateUsPanel = 1;
  int LevelNoForRateUs = 1;
  int Nt_LevelForShowRateUs = 1;
};
// `currentLevelRate` counts the completions of this app run, the one just made included;
// `rateus` is the preference (1 once the player rated). When true the HUD shows its rate-us
// prompt and hides the completion panel.
bool ShowRateUs(const RateUsRemote& remote, int rateus, int currentLevelRate);

// The three ways a level ends badly.
enum class FailKind {
  LevelFail,     // health ran out, or the revive was refused
  TimeUp,        // the revive panel's close: the fail panel only
  NoTimeReward,  // the player declined extra time
};
struct FailOutcome {
  int panel = 3;                                // the fail panel, after ShowRectBanners()
  bool AgainHitNo = false;                      // later contacts do not fail the level again
  bool FailRestart = false;                     // a restart from here hands the reward car back
  std::vector<std::string_view> eventSuffixes;  // level events, in order
};
FailOutcome FailOutcomeFor(FailKind kind);

}  // namespace driving
