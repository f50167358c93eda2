/*
 * Forwards the game's ad requests to the live ads wrapper and does nothing, or answers false, when
 * there is none. Some calls first consult the remote record or the wrapper's static flags.
 * InterstitialPlacement adds flow control on top: it shows an interstitial when the switches allow
 * it and sees that the caller's next step runs, at once or after a delay.
 */
#include "services/veldrin_ads_helper_class.h"

#include "engine/component.h"
#include "services/ads_manager_wrapper.h"
#include "state/quillon_data_manager.h"

namespace {
AdsManagerWrapper* W() {
  return AdsManagerWrapper::Instance;
}
}  // namespace

void VeldrinAdsHelperClass::ShowBanner() {
  if (!W()) return;
  // The top banner needs the call flag clear as well as the remote switch at 1; ShowDownBanner
  // checks the switch alone.
  if (!AdsManagerWrapper::isBannerAdCall && QuillonDataManager::Data().ShowBanner == 1)
    W()->ShowBanner(platform::AdViewPosition::TopCenter);
}

void VeldrinAdsHelperClass::ShowDownBanner() {
  if (!W()) return;
  if (QuillonDataManager::Data().ShowBanner == 1)
    W()->ShowBanner(platform::AdViewPosition::BottomCenter);
}

void VeldrinAdsHelperClass::CreateBanner() {
  if (W()) W()->CreateBanner(platform::AdViewPosition::TopCenter);
}

void VeldrinAdsHelperClass::HideBanner() {
  if (W()) W()->HideBanner();
}

void VeldrinAdsHelperClass::UnHideBanner(bool isTop) {
  if (W()) W()->UnHideBanner(isTop);
}

void VeldrinAdsHelperClass::ChangeBannerPosition(bool isTop) {
  if (W()) W()->ChangeBannerPosition(isTop);
}

void VeldrinAdsHelperClass::CreateRectBanner() {
  if (W()) W()->CreateRectBanner();
}

void VeldrinAdsHelperClass::ShowRectBanner() {
  if (W() && !AdsManagerWrapper::isMRectAdCall) W()->ShowRectBanner();
}

void VeldrinAdsHelperClass::HideRectBanner() {
  if (W()) W()->HideRectBanner();
}

void VeldrinAdsHelperClass::DestoryRectBanner() {
  if (W()) W()->DestroyRectBanner();
}

void VeldrinAdsHelperClass::ShowOpenAd() {
  if (W()) W()->ShowAppOpen();
}

bool VeldrinAdsHelperClass::IsInterstitialAvailable() {
  return W() && W()->IsInterstitialAvailable();
}

void VeldrinAdsHelperClass::ShowInterstitial() {
  if (W()) W()->ShowInterstitial(false);
}

void VeldrinAdsHelperClass::ShowInterstitialWithRectBanner() {
  if (W()) W()->ShowInterstitial(true);
}

bool VeldrinAdsHelperClass::isRewardedAvailable() {
  return W() && W()->IsRewardedVideoAvailable();
}

void VeldrinAdsHelperClass::ShowRewardedVideo(std::function<void()> reward,
                                              std::function<void()> noReward) {
  // The callbacks are moved into the wrapper. Without a wrapper neither one is run here, so a
  // caller cannot count on noReward as its signal.
  if (W()) W()->ShowRewardedVideo(std::move(reward), std::move(noReward));
}

void VeldrinAdsHelperClass::initialize() {
  if (W()) W()->initialize(true);
}

// Returns true when an interstitial was requested, false when the placement was skipped. A skipped
// placement runs the follow-up before returning, so callers must not run it again on false.
bool VeldrinAdsHelperClass::InterstitialPlacement(eng::Component* owner, int placementSwitch,
                                                  std::function<void()> followUp,
                                                  float extraDelay) {
  const ServerGameData& d = QuillonDataManager::Data();
  // Both values must be exactly 1. Availability is asked last, so a placement that is switched off
  // never queries the wrapper.
  if (placementSwitch == 1 && d.IntAdsOffDuringTest == 1 && IsInterstitialAvailable()) {
    ShowInterstitial();
    if (owner) {
      // Real time: the interstitial may be shown while the game is paused (time scale 0), and
      // its follow-up (the next screen, a scene load) must come all the same.
      owner->InvokeRealtime("InterstitialFollowUp", d.TimeOfIntAdLoading + extraDelay,
                            std::move(followUp));
    } else if (followUp) {
      // With no owner there is nothing to schedule the delay on, so the follow-up runs
      // immediately.
      followUp();
    }
    return true;
  }
  if (followUp) followUp();
  return false;
}
