#pragma once
// The puzzle's calls into the rest of the game: the remote switches it reads, the ads facade,
// analytics and sound. Kept in one place so the board, the lists and the screens stay free of
// the services' headers.

#include <functional>
#include <string>

namespace puzzle::services {

// Remote values the puzzle reads, live at the moment of use.
int CP_OnOff();
int DepthLevel();
int RectBanner_OnOff();
int ShowDoublebanner();
int IntAdsOffDuringTest();

// Ads facade.
bool IsInterstitialAvailable();
void ShowInterstitial();
// A rewarded ad: `reward` runs on the main thread after the payout, `noReward` when no ad was
// ready; either may be empty.
void ShowRewardedVideo(std::function<void()> reward, std::function<void()> noReward);
void ShowRectBanner();
void HideRectBanner();
void HideBanner();

// Analytics: a named event, and the second SDK's progression events.
void LogEvent(const std::string& name);
void ProgressionStarted(const std::string& group, const std::string& name);
void ProgressionCompleted(const std::string& group, const std::string& name);

// Sound: the button click and the gameplay music.
void ButtonSound();
void GameplayMusic();

}  // namespace puzzle::services
