/*
 * Runs the game's ads by turning SDK callbacks into work on the main thread. Awake fills the
 * identifiers and finds the widgets, initialize starts the SDK, and a later Update sees the
 * initialized flag and runs OnInitSucceeded, which loads the first ads and registers the remaining
 * callbacks except the reward one. Until then the show, hide and banner calls return without
 * effect. Callbacks write only to the shared SdkFlags, and Update drains those into reloads,
 * reward actions and revenue reports. Interstitials alternate between two units and pass through
 * LoadingRoutine, which holds the loading panel up before the ad.
 */
#include "services/ads_manager_wrapper.h"

#include <algorithm>

#include "engine/fresh_run.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/time.h"
#include "engine/ui.h"
#include "engine/ui_layout.h"
#include "platform/analytics_sdk.h"
#include "platform/attribution.h"
#include "platform/settings.h"
#include "services/fb_analytics.h"
#include "state/global_prefs.h"
#include "state/quillon_data_manager.h"

bool AdsManagerWrapper::isBannerAdCall = false;
bool AdsManagerWrapper::isMRectAdCall = false;

namespace {

// A stale true in isMRectAdCall would make BringUpRect skip showing the rectangle, so both statics
// go back to false here.
eng::FreshRun reset_([] {
  AdsManagerWrapper::isBannerAdCall = false;
  AdsManagerWrapper::isMRectAdCall = false;
});

// The ads' canvas draws above every screen.
constexpr int kAdsCanvasOrder = 1000;

using platform::AdFormat;
using platform::AdViewPosition;

// The SDK key and unit identifiers: settings, with these defaults for development builds.
struct IdSetting {
  const char* key;
  const char* fallback;
  // A pointer to member, so one loop in ReadSettings can fill a different string field for each
  // row.
  std::string AdsManagerWrapper::*field;
};
const IdSetting kIdSettings[] = {
    {"ads.sdk_key", "tightspot-development-key", &AdsManagerWrapper::SdkKey},
    {"ads.unit.interstitial", "tightspot-inter-1", &AdsManagerWrapper::InterID},
    {"ads.unit.interstitial2", "tightspot-inter-2", &AdsManagerWrapper::SecondInterID},
    {"ads.unit.rewarded", "tightspot-rewarded", &AdsManagerWrapper::RewardedID},
    {"ads.unit.banner", "tightspot-banner", &AdsManagerWrapper::BannerID},
    {"ads.unit.rect", "tightspot-mrec", &AdsManagerWrapper::RectBannerID},
    {"ads.unit.appopen", "tightspot-appopen", &AdsManagerWrapper::AppOpenID},
};

// Looked up afresh by each caller and not cached; the result can be null, so callers test it
// before use.
platform::AdNetwork* Net() {
  return platform::AdNetwork::Current();
}

}  // namespace

// ---------------------------------------------------------------- revenue queue

bool AdsManagerWrapper::RevenueQueue::Push(Revenue r) {
  // The producer alone writes head_, so its own relaxed read is enough; tail_ needs acquire so
  // that a slot counts as free only after Pop has finished moving out of it.
  size_t h = head_.load(std::memory_order_relaxed);
  size_t t = tail_.load(std::memory_order_acquire);
  // Both counters only grow and are reduced modulo the capacity on access. With head 64 and tail 0
  // the queue is full and the push is refused; with head 70 and tail 10 the item goes into slot 6.
  if (h - t >= kCapacity) return false;
  slots_[h % kCapacity] = std::move(r);
  // Release publishes the slot written above; storing head_ before filling the slot would let Pop
  // read a half-written record.
  head_.store(h + 1, std::memory_order_release);
  return true;
}

bool AdsManagerWrapper::RevenueQueue::Pop(Revenue& out) {
  size_t t = tail_.load(std::memory_order_relaxed);
  // Acquire pairs with the release store in Push, so the contents of the slot are visible once the
  // new head is seen.
  size_t h = head_.load(std::memory_order_acquire);
  if (t == h) return false;
  out = std::move(slots_[t % kCapacity]);
  // Advanced only after the move, because this store hands the slot back to the producer.
  tail_.store(t + 1, std::memory_order_release);
  return true;
}

// ---------------------------------------------------------------- lifecycle

void AdsManagerWrapper::Awake() {
  // A second wrapper stays inert: it reads no settings and builds no widgets, and both initialize
  // and Update return at once on this flag.
  duplicate_ = !Instance.KeepFirstAcrossLoads(this);
  if (duplicate_) return;
  ReadSettings();
  // Skipped when a loading panel is already assigned, so existing widget references are kept.
  if (!adLoadingPanel) BuildWidgets();
}

void AdsManagerWrapper::ReadSettings() {
  // Only empty fields are filled, so an identifier set beforehand wins over the setting and its
  // default.
  for (const auto& s : kIdSettings)
    if ((this->*(s.field)).empty())
      this->*(s.field) = platform::Settings::GetString(s.key, s.fallback);
  if (TestDevices.empty()) {
    std::string list = platform::Settings::GetString("ads.test_devices");
    size_t start = 0;
    while (start < list.size()) {
      size_t comma = list.find(',', start);
      // Without a further comma the count is npos, which takes the rest of the string.
      std::string id = list.substr(start, comma == std::string::npos ? comma : comma - start);
      // Trims spaces at both ends. For an entry of spaces only, the search gives npos and the
      // erase empties it, so it is dropped below: "a, b, ,c" yields a, b and c.
      id.erase(0, id.find_first_not_of(' '));
      id.erase(id.find_last_not_of(' ') + 1);
      if (!id.empty()) TestDevices.push_back(id);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  // The setting can switch the debugger on but cannot switch off a flag that is already true.
  isDebugger = isDebugger || platform::Settings::GetBool("ads.debugger");
}

void AdsManagerWrapper::BuildWidgets() {
  // The canvas is content/ui/ads.json. A refused file shows its error above every screen (it
  // takes no touches) and the ads run without their panels.
  std::string error;
  auto layout = eng::LoadUiLayout("ads", &error);
  if (!layout) {
    eng::BuildLayoutErrorPanel(gameObject(), error, kAdsCanvasOrder);
    return;
  }
  eng::GameObject* canvasGo = layout->Build(gameObject());
  // Each lookup may leave its pointer null, which is why every later use of these widgets tests it
  // first.
  topBar = eng::FindWidget(canvasGo, "TopBar");
  rectBg = eng::FindWidget(canvasGo, "RectBg");
  adLoadingPanel = eng::FindWidget(canvasGo, "AdLoadingPanel");
  adLoadingFiller = eng::FindWidget<eng::Image>(canvasGo, "AdLoadingPanel/AdLoadingFiller");
  _log = eng::FindWidget<eng::Text>(canvasGo, "AdLog");
  // The on-screen ad log is for testers; players see it only with the setting on.
  if (_log) _log->gameObject()->SetActive(platform::Settings::GetBool("ads.showLog", false));
}

void AdsManagerWrapper::SetLog(const std::string& line) {
  if (_log) _log->text = line;
}

// True from the SDK's reward callback until the next Update takes the flag.
bool AdsManagerWrapper::isRewarded() const {
  return flags_->isRewarded.load();
}

// ---------------------------------------------------------------- initialisation

void AdsManagerWrapper::initialize(bool /*consent: the SDK is always told the user agreed*/) {
  if (duplicate_ || initCalled_) return;
  platform::AdNetwork* net = Net();
  if (!net) return;
  // Set only once a network exists, so a call made without one can be repeated later; after this
  // point further calls do nothing.
  initCalled_ = true;
  net->SetHasUserConsent(true);
  eng::Log::Info("InitCalled");
  SetLog("InitCalled");
  isAppOpenTrue = true;
  std::shared_ptr<SdkFlags> flags = flags_;
  // Registered before InitializeSdk so that the completion cannot be missed. The lambda holds a
  // copy of the shared pointer and not this, which keeps the flags alive even if the wrapper is
  // gone.
  net->OnSdkInitialized([flags](const platform::SdkConfiguration&) { flags->initialized = true; });
  net->SetSdkKey(SdkKey);
  net->SetTestDeviceAdvertisingIdentifiers(TestDevices);
  net->InitializeSdk();
  if (isDebugger) net->ShowMediationDebugger();
}

void AdsManagerWrapper::OnInitSucceeded() {
  platform::AdNetwork* net = Net();
  // Set before the network test, so Update does not enter here again even when there is no network
  // to load from.
  InitSucceded = true;
  eng::Log::Info("InitSuccess");
  SetLog("InitSuccess");
  if (!net) return;
  // Kept for the country parameter of every later revenue report.
  countryCode_ = net->GetSdkConfiguration().countryCode;
  net->LoadAd(AdFormat::Interstitial, InterID);
  net->LoadAd(AdFormat::Interstitial, SecondInterID);
  net->LoadAd(AdFormat::Rewarded, RewardedID);
  net->LoadAd(AdFormat::AppOpen, AppOpenID);
  std::shared_ptr<SdkFlags> flags = flags_;
  // A count and not a flag, so two ads hidden between two frames still give two reloads.
  net->OnInterstitialHidden([flags](const std::string&, const platform::AdInfo&) {
    flags->interstitialHidden.fetch_add(1);
  });
  net->OnRewardedAdHidden(
      [flags](const std::string&, const platform::AdInfo&) { flags->rewardedHidden.fetch_add(1); });
  for (AdFormat f : {AdFormat::Rewarded, AdFormat::Banner, AdFormat::Rect, AdFormat::Interstitial,
                     AdFormat::AppOpen}) {
    // Runs on the SDK's thread, so it only queues the record; a full queue is counted here and
    // logged later by Update.
    net->OnAdRevenuePaid(f, [flags, f](const std::string&, const platform::AdInfo& info) {
      if (!flags->revenue.Push(Revenue{f, info})) flags->revenueDropped.fetch_add(1);
    });
  }
}

// ---------------------------------------------------------------- the frame

void AdsManagerWrapper::Update() {
  if (duplicate_) return;
  if (!InitSucceded) {
    // Polled each frame until the SDK's callback has set it; the rest of Update waits for that.
    if (!flags_->initialized.load(std::memory_order_acquire)) return;
    OnInitSucceeded();
  }
  platform::AdNetwork* net = Net();
  // The exchange takes the count and clears it in one step, so a callback arriving meanwhile is
  // kept for the next frame.
  for (int n = flags_->interstitialHidden.exchange(0); n > 0; --n) {
    // The hidden callback passes on no unit, so firstAdCalled decides which one to reload. If both
    // flags are set, the first unit is taken first and the next report goes to the second.
    if (firstAdCalled) {
      firstAdCalled = false;
      if (net) net->LoadAd(AdFormat::Interstitial, InterID);
    } else {
      secondAdCalled = false;
      if (net) net->LoadAd(AdFormat::Interstitial, SecondInterID);
    }
  }
  for (int n = flags_->rewardedHidden.exchange(0); n > 0; --n)
    if (net) net->LoadAd(AdFormat::Rewarded, RewardedID);
  // The exchange comes first, so the reward flag is consumed even when no action is set.
  if (flags_->isRewarded.exchange(false) && RewardHandle) RewardHandle();
  // Strictly later than the request: a request in frame 100 is answered in frame 101 at the
  // earliest, never inside the frame that asked.
  if (noRewardHandle && eng::Time::frameCount() > noRewardFrame_) {
    // Moved out and cleared before the call, so the action may itself call ShowRewardedVideo and
    // store a new handler without it being wiped afterwards.
    std::function<void()> fn = std::move(noRewardHandle);
    noRewardHandle = nullptr;
    fn();
  }
  Revenue r;
  while (flags_->revenue.Pop(r)) Report(r);
  if (int lost = flags_->revenueDropped.exchange(0); lost > 0)
    eng::Log::Warn(
        "[AdsManagerWrapper] {} revenue report(s) arrived faster than they were read "
        "and were lost",
        lost);
}

void AdsManagerWrapper::Report(const Revenue& r) {
  const platform::AdInfo& info = r.info;
  // Only the analytics event depends on this service being ready; the attribution report below is
  // sent either way.
  if (FbAnalytics::Instance && FbAnalytics::Instance->firebaseInitialized) {
    platform::AnalyticsSdk::LogEvent("ad_impression", {{"ad_platform", std::string("AppLovin")},
                                                       {"ad_source", info.networkName},
                                                       {"ad_unit_name", info.adUnitIdentifier},
                                                       {"ad_format", info.adFormat},
                                                       {"value", info.revenue},
                                                       {"currency", std::string("USD")}});
  }
  platform::AttributionReport report;
  report.network = info.networkName;
  report.mediation = std::string(platform::Attribution::kMediationApplovinMax);
  report.revenue = info.revenue;
  report.currency = "USD";
  report.parameters = {{"country", countryCode_},
                       {"ad_unit", info.adUnitIdentifier},
                       {"ad_type", info.adFormat},
                       {"placement", info.placement},
                       {"ecpm_payload", "encrypt"}};
  platform::Attribution::LogAdRevenue(report);
}

// ---------------------------------------------------------------- interstitials

bool AdsManagerWrapper::IsInterstitialAvailable() const {
  platform::AdNetwork* net = Net();
  if (!InitSucceded || !net) return false;
  // Uses the same parity as ShowInterstitial but leaves interCount alone, so it answers for the
  // unit the next show would pick.
  return net->IsAdReady(AdFormat::Interstitial, interCount % 2 == 0 ? InterID : SecondInterID);
}

void AdsManagerWrapper::ShowInterstitial(bool showRect) {
  platform::AdNetwork* net = Net();
  if (!InitSucceded || !net) return;
  bool first = interCount % 2 == 0;
  const std::string unit = first ? InterID : SecondInterID;
  // Advanced even when the unit is not ready, so the next call tries the other one: count 0 picks
  // InterID, and if that is not loaded it is requested and count 1 picks SecondInterID.
  ++interCount;
  if (!net->IsAdReady(AdFormat::Interstitial, unit)) {
    net->LoadAd(AdFormat::Interstitial, unit);
    return;
  }
  StartRoutine(LoadingRoutine(unit, showRect));
  // Reached only when the ad was ready, so failed attempts do not raise it.
  GlobalPrefs::Raise("InterCount");
  (first ? firstAdCalled : secondAdCalled) = true;
}

void AdsManagerWrapper::BringUpRect() {
  // Unless the data allows both with the value 1, the banner gives way to the rectangle.
  if (QuillonDataManager::Data().ShowDoublebanner != 1) HideBanner();
  if (!isMRectAdCall) ShowRectBanner();
}

// The unit is taken by value because the coroutine outlives the call that started it; a reference
// to the caller's local string would dangle after the first wait.
eng::Routine AdsManagerWrapper::LoadingRoutine(std::string unit, bool showRect) {
  if (adLoadingFiller) adLoadingFiller->fillAmount = 0.0f;
  // Read once, so the hide after the loop matches the show here even if the data changes while the
  // panel is up.
  bool rectDuringPanel = QuillonDataManager::Data().ShowMrectAdOnAdLoading == 1;
  if (rectDuringPanel) BringUpRect();
  if (adLoadingPanel) adLoadingPanel->SetActive(true);
  // Real time: the panel runs its course while the game is paused.
  const double length = std::max(0.0f, loadingAdTime);
  const double start = eng::Time::unscaledTimeAsDouble();
  while (true) {
    // With a length of 4 seconds, t = 1 gives a fill of 0.25. A length of 0 fills the bar at once
    // and leaves on the first pass without waiting a frame, which also avoids dividing by zero.
    double t = eng::Time::unscaledTimeAsDouble() - start;
    if (adLoadingFiller)
      adLoadingFiller->fillAmount =
          length > 0.0 ? static_cast<float>(std::min(1.0, t / length)) : 1.0f;
    // The small tolerance keeps floating-point rounding from costing one more frame at the very
    // end.
    if (t >= length - 1e-9) break;
    co_await eng::NextFrame();
  }
  if (rectDuringPanel) HideRectBanner();
  if (adLoadingPanel) adLoadingPanel->SetActive(false);
  platform::AdNetwork* net = Net();
  // Checked again because readiness was last tested before the panel's wait.
  if (net && net->IsAdReady(AdFormat::Interstitial, unit)) {
    net->ShowAd(AdFormat::Interstitial, unit);
  } else {
    // The ad went away while the panel ran: no hidden report will come for it.
    (unit == InterID ? firstAdCalled : secondAdCalled) = false;
    if (net) net->LoadAd(AdFormat::Interstitial, unit);
  }
  // Runs whether or not the interstitial could be shown.
  if (showRect) BringUpRect();
}

// ---------------------------------------------------------------- rewarded

bool AdsManagerWrapper::IsRewardedVideoAvailable() const {
  platform::AdNetwork* net = Net();
  return InitSucceded && net && net->IsAdReady(AdFormat::Rewarded, RewardedID);
}

void AdsManagerWrapper::ShowRewardedVideo(std::function<void()> reward,
                                          std::function<void()> noReward) {
  platform::AdNetwork* net = Net();
  if (!InitSucceded || !net) return;
  // Registered on the first request and only once, since the callback merely sets a flag and
  // serves every later rewarded ad.
  if (!rewardCallbackRegistered_) {
    rewardCallbackRegistered_ = true;
    std::shared_ptr<SdkFlags> flags = flags_;
    net->OnRewardedAdReceivedReward([flags](const std::string&, const platform::AdReward&,
                                            const platform::AdInfo&) { flags->isRewarded = true; });
  }
  if (net->IsAdReady(AdFormat::Rewarded, RewardedID)) {
    // Stored before ShowAd so that the action is in place when the reward flag arrives. The
    // noReward action is not kept on this path; closing the ad early does not run it.
    RewardHandle = std::move(reward);
    net->ShowAd(AdFormat::Rewarded, RewardedID);
    return;
  }
  // Nothing is ready: the reward action is dropped, Update runs this one in a later frame, and the
  // load prepares a later request.
  noRewardHandle = std::move(noReward);
  noRewardFrame_ = eng::Time::frameCount();
  net->LoadAd(AdFormat::Rewarded, RewardedID);
}

// ---------------------------------------------------------------- app-open

void AdsManagerWrapper::ShowAppOpen() {
  platform::AdNetwork* net = Net();
  if (!InitSucceded || !net) return;
  if (net->IsAdReady(AdFormat::AppOpen, AppOpenID)) net->ShowAd(AdFormat::AppOpen, AppOpenID);
  // Requested on both paths, so a call that finds nothing ready still prepares a later one.
  net->LoadAd(AdFormat::AppOpen, AppOpenID);
}

void AdsManagerWrapper::loadingAdtime() {
  // LoadingRoutine copies the length when it starts, so a change here applies from the next panel
  // and not to one already running.
  loadingAdTime = QuillonDataManager::Data().TimeOfIntAdLoading;
}

// ---------------------------------------------------------------- banner and rectangle

void AdsManagerWrapper::CreateBanner(AdViewPosition position) {
  platform::AdNetwork* net = Net();
  if (!InitSucceded || !net) return;
  // Creates the view without marking it shown; isBannerAdCall changes only when the banner is
  // shown, hidden or destroyed.
  net->CreateAdView(AdFormat::Banner, BannerID, position);
  net->SetAdViewExtraParameter(AdFormat::Banner, BannerID, "adaptive_banner", "true");
}

void AdsManagerWrapper::ShowBanner(AdViewPosition position) {
  platform::AdNetwork* net = Net();
  if (!InitSucceded || !net) return;
  net->UpdateAdViewPosition(AdFormat::Banner, BannerID, position);
  net->ShowAdView(AdFormat::Banner, BannerID);
  isBannerAdCall = true;
  // The background belongs to the top position only, so any other position switches it off.
  if (topBar) topBar->SetActive(position == AdViewPosition::TopCenter);
}

void AdsManagerWrapper::HideBanner() {
  platform::AdNetwork* net = Net();
  if (!InitSucceded || !net) return;
  // The view itself survives, so UnHideBanner can show it again without CreateBanner.
  net->HideAdView(AdFormat::Banner, BannerID);
  isBannerAdCall = false;
  if (topBar) topBar->SetActive(false);
}

void AdsManagerWrapper::UnHideBanner(bool isTop) {
  platform::AdNetwork* net = Net();
  if (!InitSucceded || !net) return;
  net->ShowAdView(AdFormat::Banner, BannerID);
  isBannerAdCall = true;
  // The view is not moved here; isTop only chooses the background, so it has to match the banner's
  // current position.
  if (topBar) topBar->SetActive(isTop);
}

void AdsManagerWrapper::ChangeBannerPosition(bool isTop) {
  platform::AdNetwork* net = Net();
  if (!InitSucceded || !net) return;
  // Moves the view only; the top background and isBannerAdCall stay as they were.
  net->UpdateAdViewPosition(AdFormat::Banner, BannerID,
                            isTop ? AdViewPosition::TopCenter : AdViewPosition::BottomCenter);
}

void AdsManagerWrapper::DestroyBanner() {
  platform::AdNetwork* net = Net();
  if (!InitSucceded || !net) return;
  net->DestroyAdView(AdFormat::Banner, BannerID);
  isBannerAdCall = false;
  if (topBar) topBar->SetActive(false);
}

void AdsManagerWrapper::CreateRectBanner() {
  platform::AdNetwork* net = Net();
  if (!InitSucceded || !net) return;
  net->CreateAdView(AdFormat::Rect, RectBannerID, AdViewPosition::BottomRight);
}

void AdsManagerWrapper::ShowRectBanner() {
  platform::AdNetwork* net = Net();
  if (!InitSucceded || !net) return;
  net->ShowAdView(AdFormat::Rect, RectBannerID);
  // BringUpRect reads this flag to avoid showing the rectangle twice.
  isMRectAdCall = true;
  if (rectBg) rectBg->SetActive(true);
}

void AdsManagerWrapper::HideRectBanner() {
  platform::AdNetwork* net = Net();
  if (!InitSucceded || !net) return;
  net->HideAdView(AdFormat::Rect, RectBannerID);
  isMRectAdCall = false;
  if (rectBg) rectBg->SetActive(false);
}

void AdsManagerWrapper::DestroyRectBanner() {
  platform::AdNetwork* net = Net();
  if (!InitSucceded || !net) return;
  net->DestroyAdView(AdFormat::Rect, RectBannerID);
  isMRectAdCall = false;
  if (rectBg) rectBg->SetActive(false);
}
