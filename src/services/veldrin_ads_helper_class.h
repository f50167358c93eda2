#pragma once
// The static ad facade every screen calls. Each operation does nothing (or answers "not
// available") while no AdsManagerWrapper lives, and otherwise forwards to it, adding the remote
// switches that govern banners.

#include <functional>

namespace eng {
class Component;
}

class VeldrinAdsHelperClass {
 public:
  VeldrinAdsHelperClass() = delete;

  static void ShowBanner();      // top centre, unless a banner show is in effect or ShowBanner != 1
  static void ShowDownBanner();  // bottom centre, when ShowBanner == 1
  static void CreateBanner();
  static void HideBanner();
  static void UnHideBanner(bool isTop);
  static void ChangeBannerPosition(bool isTop);
  static void CreateRectBanner();
  static void ShowRectBanner();  // unless a rectangle ad is showing
  static void HideRectBanner();
  static void DestoryRectBanner();
  static void ShowOpenAd();
  static bool IsInterstitialAvailable();  // the unit the next ShowInterstitial picks is loaded
  static void ShowInterstitial();
  static void ShowInterstitialWithRectBanner();
  static bool isRewardedAvailable();
  // The reward action runs on the main thread one frame after the payout; the no-reward action
  // on the next frame when no rewarded ad is loaded. Either may be empty.
  static void ShowRewardedVideo(std::function<void()> reward, std::function<void()> noReward = {});
  static void initialize();

  // The common interstitial placement: when `placementSwitch` is 1, IntAdsOffDuringTest is 1
  // and an interstitial is ready, shows it and runs `followUp` TimeOfIntAdLoading + `extraDelay`
  // seconds of real time later (so also while paused), as an invoke named "InterstitialFollowUp"
  // on `owner` (kept while the owner is disabled, ended when it is destroyed); otherwise
  // runs `followUp` at once. Returns whether an interstitial was started.
  static bool InterstitialPlacement(eng::Component* owner, int placementSwitch,
                                    std::function<void()> followUp, float extraDelay = 0.0f);
};
