// The stand-in ad network on its own clock: initialisation, load latency and fill, a show's
// duration, payout and early close, banner views, availability, and callbacks on its worker.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/ad_network.h"
#include "support/services_test_support.h"

namespace {

using platform::AdFormat;
using platform::AdNetwork;

// Fixture around one network whose callbacks run on its worker thread. Pump takes a time on the
// network's clock, not a step, so a test works through rising times, and repeating a time delivers
// what has fallen due since.
class AdNetworkTest : public ::testing::Test {
 protected:
  // Initialised at time 0.2 (the default latency).
  void Init() {
    net.OnSdkInitialized([this](const platform::SdkConfiguration& c) {
      initThread = std::this_thread::get_id();
      country = c.countryCode;
    });
    net.InitializeSdk();
    net.Pump(0.2);
    ASSERT_TRUE(net.IsInitialized());
  }
  // Records what the network reports, as text.
  void Listen() {
    net.OnRewardedAdReceivedReward([this](const std::string& u, const platform::AdReward&,
                                          const platform::AdInfo&) { Add("reward " + u); });
    net.OnRewardedAdHidden(
        [this](const std::string& u, const platform::AdInfo&) { Add("hidden " + u); });
    // Writes the same text as a rewarded ad's close; the unit name, "r" or "i", tells the two
    // apart.
    net.OnInterstitialHidden(
        [this](const std::string& u, const platform::AdInfo&) { Add("hidden " + u); });
    for (AdFormat f : {AdFormat::Rewarded, AdFormat::Interstitial, AdFormat::Banner})
      net.OnAdRevenuePaid(f, [this](const std::string& u, const platform::AdInfo& i) {
        Add("revenue " + i.adFormat + " " + u);
      });
  }
  // Runs on the worker while the test thread calls Seen, hence the lock.
  void Add(const std::string& s) {
    std::lock_guard lock(mu);
    seen.push_back(s);
  }
  std::vector<std::string> Seen() {
    std::lock_guard lock(mu);
    return seen;
  }

  // Declared before net, so it is built first and still stands while net is destroyed.
  svctest::SettingsGuard settings;
  AdNetwork net;
  std::thread::id initThread;
  std::string country;
  std::mutex mu;
  std::vector<std::string> seen;
};

// Init registers a second listener and asks for initialisation again at 0.19. Both listeners are
// called at 0.2, so listeners add up and the repeated request does not restart the wait.
TEST_F(AdNetworkTest, InitialisationReportsAfterItsLatencyOnTheWorker) {
  bool called = false;
  net.OnSdkInitialized([&](const platform::SdkConfiguration&) { called = true; });
  net.InitializeSdk();
  net.Pump(0.19);
  EXPECT_FALSE(called);
  EXPECT_FALSE(net.IsInitialized());
  Init();
  EXPECT_TRUE(called);
  // A thread id never assigned would differ too; the country check shows that Init's callback
  // really ran.
  EXPECT_NE(initThread, std::this_thread::get_id());
  EXPECT_EQ(country, "US");
}

// The request comes before InitializeSdk and is dropped rather than queued, so even at 5.0 no
// worker has started.
TEST_F(AdNetworkTest, NothingLoadsBeforeInitialisation) {
  net.LoadAd(AdFormat::Rewarded, "r");
  net.Pump(5.0);
  EXPECT_FALSE(net.IsAdReady(AdFormat::Rewarded, "r"));
  EXPECT_FALSE(net.workerStarted());  // nothing was ever scheduled
}

TEST_F(AdNetworkTest, ALoadTakesItsLatencyAndFillsAsSet) {
  platform::Settings::SetNumber("ads.rewarded.latency", 0.5);
  platform::Settings::SetNumber("ads.interstitial.fill", 0);
  Init();
  net.LoadAd(AdFormat::Rewarded, "r");
  net.LoadAd(AdFormat::Interstitial, "i");
  net.LoadAd(AdFormat::Rewarded, "r");  // a load in flight is not repeated
  net.Pump(0.69);
  EXPECT_FALSE(net.IsAdReady(AdFormat::Rewarded, "r"));
  net.Pump(0.7);
  EXPECT_TRUE(net.IsAdReady(AdFormat::Rewarded, "r"));
  net.Pump(5.0);
  EXPECT_FALSE(net.IsAdReady(AdFormat::Interstitial, "i"));
  // Counts the requests made, including the one ignored while a load was in flight.
  EXPECT_EQ(net.loadRequests(AdFormat::Rewarded, "r"), 2);
}

// The show starts at 1.2. A payout of 3 falls due at 4.2 and a duration of 4 ends at 5.2, while at
// 2.2 one second has passed and 3 remain.
TEST_F(AdNetworkTest, ARewardedShowPaysAtItsPayoutThenCloses) {
  platform::Settings::SetNumber("ads.rewarded.duration", 4);
  platform::Settings::SetNumber("ads.rewarded.payout", 3);
  Init();
  Listen();
  net.LoadAd(AdFormat::Rewarded, "r");
  net.Pump(1.2);
  net.ShowAd(AdFormat::Rewarded, "r");
  EXPECT_FALSE(net.IsAdReady(AdFormat::Rewarded, "r"));
  net.Pump(1.2);
  EXPECT_EQ(Seen(), std::vector<std::string>{"revenue REWARDED r"});
  net.Pump(2.2);
  auto showing = net.Showing();
  ASSERT_TRUE(showing);
  EXPECT_EQ(showing->format, AdFormat::Rewarded);
  EXPECT_NEAR(showing->remaining, 3.0, 1e-9);
  net.Pump(4.2);
  EXPECT_EQ(Seen().back(), "reward r");
  net.Pump(5.2);
  EXPECT_EQ(Seen().back(), "hidden r");
  EXPECT_FALSE(net.Showing());
}

TEST_F(AdNetworkTest, AShowClosedBeforeThePayoutPaysNothing) {
  Init();
  Listen();
  net.LoadAd(AdFormat::Rewarded, "r");
  net.Pump(1.2);
  net.ShowAd(AdFormat::Rewarded, "r");
  net.Pump(2.0);
  net.CloseShowing();
  net.Pump(2.0);
  // Runs far past the close, so a reward still scheduled would turn up in the list.
  net.Pump(60.0);
  EXPECT_EQ(Seen(), (std::vector<std::string>{"revenue REWARDED r", "hidden r"}));
}

TEST_F(AdNetworkTest, OneFullScreenAdAtATimeAndOnlyALoadedOne) {
  Init();
  Listen();
  net.ShowAd(AdFormat::Interstitial, "i");  // never loaded
  net.LoadAd(AdFormat::Interstitial, "i");
  net.LoadAd(AdFormat::Rewarded, "r");
  net.Pump(1.2);
  net.ShowAd(AdFormat::Interstitial, "i");
  net.ShowAd(AdFormat::Rewarded, "r");  // refused: the interstitial is on screen
  net.Pump(1.2);
  EXPECT_EQ(net.Showing()->format, AdFormat::Interstitial);
  EXPECT_TRUE(net.IsAdReady(AdFormat::Rewarded, "r"));
  // A load asked for while its ad shows starts when it closes.
  net.LoadAd(AdFormat::Interstitial, "i");
  // Started at the request, at 1.2, the load would be ready by 2.2. It is still missing at 4.2,
  // when the show has closed, and ready at 5.2.
  net.Pump(4.2);
  EXPECT_EQ(Seen().back(), "hidden i");
  EXPECT_FALSE(net.IsAdReady(AdFormat::Interstitial, "i"));
  net.Pump(5.2);
  EXPECT_TRUE(net.IsAdReady(AdFormat::Interstitial, "i"));
}

TEST_F(AdNetworkTest, AvailabilityTurnsLoadedAdsOnAndOffAtOnce) {
  Init();
  net.LoadAd(AdFormat::Rewarded, "r");
  net.Pump(1.2);
  net.SetAvailability(AdFormat::Rewarded, false);
  EXPECT_FALSE(net.IsAdReady(AdFormat::Rewarded, "r"));
  // The default of -1 tells a stored 0 from a missing key.
  EXPECT_EQ(platform::Settings::GetNumber("ads.rewarded.fill", -1), 0);
  net.LoadAd(AdFormat::Rewarded, "r");
  net.Pump(10.0);
  EXPECT_FALSE(net.IsAdReady(AdFormat::Rewarded, "r"));
  net.SetAvailability(AdFormat::Rewarded, true);
  EXPECT_TRUE(net.IsAdReady(AdFormat::Rewarded, "r"));
}

TEST_F(AdNetworkTest, BannerViewsLoadShowMoveAndGo) {
  Init();
  Listen();
  net.CreateAdView(AdFormat::Banner, "b", platform::AdViewPosition::TopCenter);
  net.SetAdViewExtraParameter(AdFormat::Banner, "b", "adaptive_banner", "true");
  net.ShowAdView(AdFormat::Banner, "b");
  // Visible and loaded are separate: the view is shown at 0.2 while still empty, and is filled,
  // with its revenue reported, by 0.7.
  EXPECT_TRUE(net.AdView(AdFormat::Banner).visible);
  EXPECT_FALSE(net.AdView(AdFormat::Banner).loaded);
  net.Pump(0.7);
  EXPECT_TRUE(net.AdView(AdFormat::Banner).loaded);
  EXPECT_EQ(Seen(), std::vector<std::string>{"revenue BANNER b"});
  EXPECT_EQ(net.adViewExtraParameter(AdFormat::Banner, "adaptive_banner"), "true");
  net.UpdateAdViewPosition(AdFormat::Banner, "b", platform::AdViewPosition::BottomCenter);
  EXPECT_EQ(net.AdView(AdFormat::Banner).position, platform::AdViewPosition::BottomCenter);
  net.HideAdView(AdFormat::Banner, "b");
  EXPECT_FALSE(net.AdView(AdFormat::Banner).visible);
  net.DestroyAdView(AdFormat::Banner, "b");
  EXPECT_FALSE(net.AdView(AdFormat::Banner).created);
}

// Keys and SDK names are two sets of words: "rect" reads as the format that is named "MREC". An
// unknown key gives an empty result.
TEST(AdFormats, ScriptWordsAndSdkNames) {
  EXPECT_EQ(platform::AdFormatFromKey("rect"), AdFormat::Rect);
  EXPECT_EQ(platform::AdFormatFromKey("appopen"), AdFormat::AppOpen);
  EXPECT_FALSE(platform::AdFormatFromKey("video"));
  EXPECT_EQ(platform::AdFormatName(AdFormat::Interstitial), "INTER");
  EXPECT_EQ(platform::AdFormatName(AdFormat::Rect), "MREC");
}

}  // namespace
