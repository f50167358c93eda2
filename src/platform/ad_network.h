#pragma once
// Stand-in for the advertising mediation SDK: banner, rectangle (MREC), interstitial, rewarded
// and app-open units with load latency, fill, show duration and payout. Its callbacks arrive on
// its own worker thread, as a real SDK's do, so the game may only set flags in them.
//
// The network's clock is the engine's real (unscaled) clock: headless runs on simulated real
// time, the desktop on the wall clock. At the end of every frame the network delivers, on its
// worker, every callback that is due by then (the frame waits for that), so a callback due in
// frame N is seen by the game in frame N + 1 and runs are reproducible.
//
// Settings (platform::Settings; FORMAT is banner, rect, interstitial, rewarded or appopen):
//   ads.init.latency    seconds until the SDK reports itself initialised (0.2)
//   ads.country         country code of the SDK configuration ("US")
//   ads.network         network name in the ad information ("StandInNetwork")
//   ads.FORMAT.latency  seconds a load takes (banner and rect 0.5, others 1)
//   ads.FORMAT.fill     chance that a load fills, 0 to 1 (1)
//   ads.FORMAT.duration seconds a full-screen ad shows (interstitial 3, rewarded 5, appopen 2)
//   ads.rewarded.payout seconds into a rewarded show when the reward is earned (its duration);
//                       a payout later than the duration never comes
//   ads.FORMAT.revenue  revenue of one impression in USD
//   ads.seed            seed of the fill draws (1)

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <queue>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace eng {
class Engine;
class EngineSystem;
}  // namespace eng

namespace platform {

enum class AdFormat { Banner, Rect, Interstitial, Rewarded, AppOpen };
constexpr int kAdFormatCount = 5;
// The SDK's own format text ("BANNER", "MREC", "INTER", "REWARDED", "APPOPEN").
std::string_view AdFormatName(AdFormat f);
// The settings and script word ("banner", "rect", "interstitial", "rewarded", "appopen").
std::string_view AdFormatKey(AdFormat f);
std::optional<AdFormat> AdFormatFromKey(std::string_view key);

enum class AdViewPosition { TopCenter, BottomCenter, BottomRight, TopLeft, TopRight, BottomLeft };

struct AdInfo {
  std::string adUnitIdentifier;
  std::string adFormat;
  std::string networkName;
  std::string placement;
  double revenue = 0.0;
};

struct SdkConfiguration {
  std::string countryCode;
};

struct AdReward {
  std::string label = "coins";
  int amount = 1;
};

// The full-screen ad on screen (for the desktop's placeholder and for tests).
struct ShowingAd {
  AdFormat format = AdFormat::Interstitial;
  std::string adUnit;
  double remaining = 0.0;  // seconds of real time until it closes by itself
};

// A banner or rectangle view.
struct AdViewState {
  bool created = false;
  bool visible = false;
  bool loaded = false;
  AdViewPosition position = AdViewPosition::TopCenter;
  std::string adUnit;
};

class AdNetwork {
 public:
  using InitializedFn = std::function<void(const SdkConfiguration&)>;
  using AdFn = std::function<void(const std::string& adUnit, const AdInfo& info)>;
  using RewardFn =
      std::function<void(const std::string& adUnit, const AdReward& reward, const AdInfo& info)>;

  // The running engine's network (made on first use), or null without an engine.
  static AdNetwork* Current();
  // For the desktop's placeholder: the full-screen ad on screen now, the banner or rectangle
  // view, and the player closing the ad (its close button).
  static std::optional<ShowingAd> ShowingNow();
  static AdViewState AdViewNow(AdFormat format);
  static void CloseShowingNow();

  // `clock` gives the time of calls made from outside the worker; without one the network
  // counts from the last Pump (tests drive it that way).
  explicit AdNetwork(std::function<double()> clock = {});
  ~AdNetwork();
  AdNetwork(const AdNetwork&) = delete;
  AdNetwork& operator=(const AdNetwork&) = delete;

  // Delivers every callback due by `now` on the worker and returns when they have run.
  void Pump(double now);

  // --- the SDK's calls (from the game's main thread) ---
  void SetHasUserConsent(bool consent);
  void SetSdkKey(std::string_view key);  // kept, never written anywhere
  void SetTestDeviceAdvertisingIdentifiers(std::vector<std::string> ids);
  void InitializeSdk();
  // A run that starts past the consent scene starts where its wait would have ended: an
  // initialisation under way reports itself done now instead of after its latency.
  void CompleteInitializationNow();
  bool IsInitialized() const;
  SdkConfiguration GetSdkConfiguration() const;
  void ShowMediationDebugger();

  void LoadAd(AdFormat format, const std::string& adUnit);  // interstitial, rewarded, app-open
  bool IsAdReady(AdFormat format, const std::string& adUnit) const;
  void ShowAd(AdFormat format, const std::string& adUnit, const std::string& placement = {});

  // Banner (AdFormat::Banner) and rectangle (AdFormat::Rect) views; created hidden.
  void CreateAdView(AdFormat format, const std::string& adUnit, AdViewPosition position);
  void SetAdViewExtraParameter(AdFormat format, const std::string& adUnit, const std::string& key,
                               const std::string& value);
  void ShowAdView(AdFormat format, const std::string& adUnit);
  void HideAdView(AdFormat format, const std::string& adUnit);
  void UpdateAdViewPosition(AdFormat format, const std::string& adUnit, AdViewPosition position);
  void DestroyAdView(AdFormat format, const std::string& adUnit);

  // --- callbacks (they run on the worker thread) ---
  void OnSdkInitialized(InitializedFn fn);
  void OnInterstitialHidden(AdFn fn);
  void OnRewardedAdHidden(AdFn fn);
  void OnAppOpenHidden(AdFn fn);
  void OnRewardedAdReceivedReward(RewardFn fn);
  void OnAdRevenuePaid(AdFormat format, AdFn fn);

  // --- what the front ends and tests look at ---
  std::optional<ShowingAd> Showing() const;
  AdViewState AdView(AdFormat format) const;  // the last created view of that format
  std::string adViewExtraParameter(AdFormat format, const std::string& key) const;
  // The player closes the full-screen ad now (before its payout, a rewarded ad pays nothing).
  void CloseShowing();
  // Makes a format's ads available (fill 1, and every unit asked for so far is ready at once)
  // or unavailable (fill 0, loaded ads are dropped). Also stored in the settings.
  void SetAvailability(AdFormat format, bool ready);
  bool consent() const;
  int loadRequests(AdFormat format, const std::string& adUnit) const;
  bool workerStarted() const;

 private:
  enum class UnitState { Idle, Loading, Ready, Showing };
  struct Unit {
    UnitState state = UnitState::Idle;
    uint64_t generation = 0;
    bool reloadAfterShow = false;
    int loadRequests = 0;
  };
  struct View {
    AdViewState state;
    uint64_t generation = 0;
    std::map<std::string, std::string> extras;
  };
  struct Event {
    double due = 0.0;
    uint64_t seq = 0;
    std::function<void()> run;  // state change under the lock; queues callbacks in `out_`
  };
  struct Later {
    bool operator()(const Event& a, const Event& b) const {
      return a.due != b.due ? a.due > b.due : a.seq > b.seq;
    }
  };
  struct Showing_ {
    AdFormat format;
    std::string adUnit;
    double start = 0.0, end = 0.0;
    uint64_t generation = 0;
  };

  double NowLocked() const;
  void ScheduleInitLocked(double due);
  void ScheduleLocked(double due, std::function<void()> run);
  void StartLoadLocked(AdFormat format, const std::string& adUnit, Unit& u);
  AdInfo InfoLocked(AdFormat format, const std::string& adUnit, const std::string& placement) const;
  void RevenueLocked(AdFormat format, const std::string& adUnit, const std::string& placement);
  void EndShowLocked(uint64_t generation);
  bool FillsLocked(AdFormat format);
  void WorkerLoop();
  static double Number(AdFormat f, const char* what, double def);

  std::function<double()> clock_;
  mutable std::mutex mu_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::thread worker_;
  bool stop_ = false;
  bool busy_ = false;
  double pumpedUntil_ = 0.0;
  uint64_t seq_ = 0;
  std::priority_queue<Event, std::vector<Event>, Later> events_;
  std::vector<std::function<void()>> out_;  // callbacks of the event being processed
  std::thread::id workerId_;

  bool consent_ = false;
  std::string sdkKey_;
  std::vector<std::string> testDevices_;
  bool initStarted_ = false;
  bool initialized_ = false;
  uint64_t initGeneration_ = 0;
  std::mt19937 rng_;
  std::map<std::pair<int, std::string>, Unit> units_;
  View views_[kAdFormatCount];
  std::optional<Showing_> showing_;
  uint64_t showGeneration_ = 0;

  std::vector<InitializedFn> onInitialized_;
  std::vector<AdFn> onInterHidden_, onRewardedHidden_, onAppOpenHidden_;
  std::vector<RewardFn> onReward_;
  std::vector<AdFn> onRevenue_[kAdFormatCount];
};

// The engine system that holds the run's ad network and pumps its answers at the end of each
// frame (app/wiring.h lists it).
std::unique_ptr<eng::EngineSystem> MakeAdNetworkSystem(eng::Engine& engine);

}  // namespace platform
