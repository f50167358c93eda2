/*
 * Forwards the puzzle's calls to the game data, ads, analytics and sound classes through thin
 * functions. The switches are read from QuillonDataManager on each call and nothing is cached
 * here, so a changed value counts from the next call on. ShowInterstitial passes straight through
 * without asking IsInterstitialAvailable.
 */
#include "puzzle/game/puzzle_services.h"

#include "platform/analytics_sdk.h"
#include "services/fb_analytics.h"
#include "services/veldrin_ads_helper_class.h"
#include "services/sound_manager.h"
#include "state/quillon_data_manager.h"

namespace puzzle::services {

int CP_OnOff() {
  return QuillonDataManager::Data().CP_OnOff;
}
int DepthLevel() {
  return QuillonDataManager::Data().DepthLevel;
}
int RectBanner_OnOff() {
  return QuillonDataManager::Data().RectBanner_OnOff;
}
int ShowDoublebanner() {
  return QuillonDataManager::Data().ShowDoublebanner;
}
int IntAdsOffDuringTest() {
  return QuillonDataManager::Data().IntAdsOffDuringTest;
}

bool IsInterstitialAvailable() {
  return VeldrinAdsHelperClass::IsInterstitialAvailable();
}
void ShowInterstitial() {
  VeldrinAdsHelperClass::ShowInterstitial();
}
// Both callbacks are handed on by move; this layer calls neither.
void ShowRewardedVideo(std::function<void()> reward, std::function<void()> noReward) {
  VeldrinAdsHelperClass::ShowRewardedVideo(std::move(reward), std::move(noReward));
}
void ShowRectBanner() {
  VeldrinAdsHelperClass::ShowRectBanner();
}
void HideRectBanner() {
  VeldrinAdsHelperClass::HideRectBanner();
}
void HideBanner() {
  VeldrinAdsHelperClass::HideBanner();
}

void LogEvent(const std::string& name) {
  FbAnalytics::Send(name);
}
// The game manager passes the same group and shown level number here and to ProgressionCompleted,
// so the two events pair up.
void ProgressionStarted(const std::string& group, const std::string& name) {
  platform::ProgressionSdk::NewProgressionEvent(platform::ProgressionStatus::Started, group, name);
}
void ProgressionCompleted(const std::string& group, const std::string& name) {
  platform::ProgressionSdk::NewProgressionEvent(platform::ProgressionStatus::Completed, group,
                                                name);
}

void ButtonSound() {
  // Does nothing without a sound manager, so callers need no check of their own.
  if (SoundManager* sm = SoundManager::instance) sm->soundEffectPlay(sm->button);
}
void GameplayMusic() {
  if (SoundManager* sm = SoundManager::instance) sm->backMusicPlay(sm->GamePlay);
}

}  // namespace puzzle::services
