#pragma once
// The advertising wrapper: one object for the run, kept across scene loads, that owns the ad
// SDK. It initialises it, keeps the units loaded, shows interstitial (with the short ad-loading
// panel first), rewarded, banner, rectangle and app-open ads, hands rewards back on the main
// thread and reports ad revenue. Screens call it through VeldrinAdsHelperClass.
//
// The SDK's callbacks arrive on its worker thread and only set the flags below; the wrapper
// acts on them in its Update, so rewards run on the main thread one frame after the payout.
// A reward action runs whatever scene is open by then: an action that touches objects of the
// requesting screen should hold them through eng::Ref.
//
// The SDK key and the unit identifiers come from settings (ads.sdk_key, ads.unit.interstitial,
// ads.unit.interstitial2, ads.unit.rewarded, ads.unit.banner, ads.unit.rect, ads.unit.appopen,
// ads.test_devices as a comma list, ads.debugger) with defaults in ads_manager_wrapper.cpp.
// The key is handed to the SDK and never written anywhere.
//
// Widgets (under "AdsCanvas" on the wrapper's object): "AdLoadingPanel" with "AdLoadingText"
// and the fill bar "AdLoadingFiller", the banner background "TopBar", the rectangle background
// "RectBg" and the log line "AdLog".

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/instance_slot.h"
#include "platform/ad_network.h"

namespace eng {
class GameObject;
class Image;
class Text;
}  // namespace eng

class AdsManagerWrapper : public eng::Behaviour {
 public:
  static inline eng::InstanceSlot<AdsManagerWrapper> Instance;
  static bool isBannerAdCall;  // a banner show is in effect
  static bool isMRectAdCall;   // a rectangle ad is showing

  std::string SdkKey, InterID, SecondInterID, RewardedID, BannerID, RectBannerID, AppOpenID;
  std::vector<std::string> TestDevices;
  bool isDebugger = false;
  bool InitSucceded = false;
  std::function<void()> RewardHandle;
  std::function<void()> noRewardHandle;
  bool isAppOpenTrue = false;  // the app-open ad of this run is still due
  float loadingAdTime = 4.0f;
  int interCount = 0;
  bool firstAdCalled = false, secondAdCalled = false;
  eng::GameObject* adLoadingPanel = nullptr;
  eng::Image* adLoadingFiller = nullptr;
  eng::GameObject* topBar = nullptr;
  eng::GameObject* rectBg = nullptr;
  eng::Text* _log = nullptr;

  // A reward arrived and its action has not run yet.
  bool isRewarded() const;

  void initialize(bool consent = true);
  void ShowInterstitial(bool showRect);
  bool IsInterstitialAvailable() const;
  void ShowRewardedVideo(std::function<void()> reward, std::function<void()> noReward);
  bool IsRewardedVideoAvailable() const;
  void ShowAppOpen();
  void loadingAdtime();

  void CreateBanner(platform::AdViewPosition position = platform::AdViewPosition::TopCenter);
  void ShowBanner(platform::AdViewPosition position);
  void HideBanner();
  void UnHideBanner(bool isTop);
  void ChangeBannerPosition(bool isTop);
  void DestroyBanner();
  void CreateRectBanner();
  void ShowRectBanner();
  void HideRectBanner();
  void DestroyRectBanner();

  // What the SDK callbacks leave for the main thread. Shared with the callbacks, so a late
  // callback never touches a destroyed wrapper.
  struct Revenue {
    platform::AdFormat format = platform::AdFormat::Banner;
    platform::AdInfo info;
  };
  class RevenueQueue {  // one producer (the SDK worker), one consumer (the main thread)
   public:
    static constexpr size_t kCapacity = 64;
    bool Push(Revenue r);
    bool Pop(Revenue& out);

   private:
    std::array<Revenue, kCapacity> slots_;
    std::atomic<size_t> head_{0};
    std::atomic<size_t> tail_{0};
  };
  struct SdkFlags {
    std::atomic<bool> initialized{false};
    std::atomic<bool> isRewarded{false};
    std::atomic<int> interstitialHidden{0};
    std::atomic<int> rewardedHidden{0};
    std::atomic<int> revenueDropped{0};
    RevenueQueue revenue;
  };

 protected:
  void Awake() override;
  void Update() override;

 private:
  void ReadSettings();
  void BuildWidgets();
  void OnInitSucceeded();
  void Report(const Revenue& r);
  void BringUpRect();
  void SetLog(const std::string& line);
  eng::Routine LoadingRoutine(std::string unit, bool showRect);

  std::shared_ptr<SdkFlags> flags_ = std::make_shared<SdkFlags>();
  bool duplicate_ = false;
  bool initCalled_ = false;
  bool rewardCallbackRegistered_ = false;
  int noRewardFrame_ = 0;
  std::string countryCode_;
};
