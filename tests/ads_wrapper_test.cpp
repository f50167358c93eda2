// The ad wrapper and facade on a running engine with the stand-in network: initialisation,
// interstitial units alternating, the loading panel on real time, rewards handed back on the
// main thread a frame after the payout, banner switches, app-open and revenue reports.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <thread>

#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/time.h"
#include "engine/ui.h"
#include "platform/ad_network.h"
#include "platform/analytics_sdk.h"
#include "platform/attribution.h"
#include "services/admob.h"
#include "services/ads_manager_wrapper.h"
#include "services/fb_analytics.h"
#include "services/services_bring_up.h"
#include "services/veldrin_ads_helper_class.h"
#include "state/quillon_data_manager.h"
#include "support/ads_test_support.h"
#include "support/services_test_support.h"

namespace {

using platform::AdFormat;
using svctest::Frames;
using Ads = VeldrinAdsHelperClass;

// Gives the tests here a suite name of their own and a base that AdsBannerTest extends with a
// parameter.
class AdsTest : public adstest::AdsFixture {};

TEST_F(AdsTest, InitialisationLoadsTheFullScreenUnits) {
  Up();
  EXPECT_TRUE(eng::Log::RecentContains("InitCalled"));
  EXPECT_TRUE(eng::Log::RecentContains("InitSuccess"));
  EXPECT_TRUE(W()->isAppOpenTrue);
  EXPECT_TRUE(Net()->consent());
  // The banner and rectangle ads are left out of this list because the tests that use them create
  // them explicitly.
  for (auto [f, unit] : {std::pair{AdFormat::Interstitial, W()->InterID},
                         std::pair{AdFormat::Interstitial, W()->SecondInterID},
                         std::pair{AdFormat::Rewarded, W()->RewardedID},
                         std::pair{AdFormat::AppOpen, W()->AppOpenID}})
    EXPECT_TRUE(Net()->IsAdReady(f, unit)) << unit;
  // The alternation test tells the two interstitials apart by unit id alone, so equal ids would
  // let it pass without any alternation.
  EXPECT_NE(W()->InterID, W()->SecondInterID);
}

TEST_F(AdsTest, TheSdkKeyComesFromTheSettingsAndIsNeverWrittenOut) {
  // Both settings go in before Up(), because the wrapper is expected to hold them once bring-up is
  // done. The key is a distinctive text that can be searched for afterwards.
  platform::Settings::Set("ads.sdk_key", "SECRET-KEY-4711");
  platform::Settings::Set("ads.unit.rewarded", "unit-from-settings");
  Up();
  EXPECT_EQ(W()->SdkKey, "SECRET-KEY-4711");
  EXPECT_EQ(W()->RewardedID, "unit-from-settings");
  W()->ShowInterstitial(false);
  // Six seconds cover the four-second loading panel and the ad of about one second after it, so
  // the log and the files are searched after a whole showing.
  Real(6.0);
  for (const auto& line : eng::Log::Recent())
    EXPECT_EQ(line.find("SECRET-KEY-4711"), std::string::npos) << line;
  // A file that cannot be opened reads as empty text, which does not contain the key.
  for (const char* file : {"analytics.jsonl", "attribution.jsonl", "remote_config.json"}) {
    std::ifstream f(dir.File(file));
    std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all.find("SECRET-KEY-4711"), std::string::npos) << file;
  }
}

TEST_F(AdsTest, InterstitialsAlternateUnitsAlsoAcrossARequestWhoseUnitWasNotLoaded) {
  Up();
  ASSERT_TRUE(Ads::IsInterstitialAvailable());
  // The turn follows interCount: requests 1 and 3 belong to InterID, 2 and 4 to SecondInterID. The
  // stored "InterCount" is a separate number that counts the ads that started.
  Ads::ShowInterstitial();
  EXPECT_TRUE(W()->firstAdCalled);
  EXPECT_EQ(eng::PlayerPrefs::GetInt("InterCount"), 1);
  // The panel lasts 4 s, so 4.1 s lands just after the ad has opened. The further 1.1 s sees it
  // end.
  Real(4.1);
  EXPECT_EQ(ShowingUnit(), W()->InterID);
  Real(1.1);
  EXPECT_EQ(ShowingUnit(), "");
  EXPECT_FALSE(W()->firstAdCalled);  // its hidden report arrived and the unit reloads

  Ads::ShowInterstitial();
  EXPECT_TRUE(W()->secondAdCalled);
  Real(4.1);
  EXPECT_EQ(ShowingUnit(), W()->SecondInterID);
  Real(1.1);

  // Nothing loaded: the request asks for a load, shows nothing and still moves the choice on.
  Net()->SetAvailability(AdFormat::Interstitial, false);
  // This is the third request, so it is InterID's turn. The counter is read first, so that the one
  // extra load can be told from the loads made earlier.
  int loads = Net()->loadRequests(AdFormat::Interstitial, W()->InterID);
  EXPECT_FALSE(Ads::IsInterstitialAvailable());
  Ads::ShowInterstitial();
  EXPECT_EQ(W()->interCount, 3);
  EXPECT_EQ(Net()->loadRequests(AdFormat::Interstitial, W()->InterID), loads + 1);
  Real(4.1);
  EXPECT_EQ(ShowingUnit(), "");
  EXPECT_FALSE(Widget("AdLoadingPanel")->activeSelf());
  EXPECT_EQ(eng::PlayerPrefs::GetInt("InterCount"), 2);  // raised only when one starts

  Net()->SetAvailability(AdFormat::Interstitial, true);
  Ads::ShowInterstitial();
  Real(4.1);
  // Fourth request: had the failed third one not moved the choice on, InterID would be showing
  // here.
  EXPECT_EQ(ShowingUnit(), W()->SecondInterID);
  // Four requests but three started ads, so the stored count is one behind interCount.
  EXPECT_EQ(eng::PlayerPrefs::GetInt("InterCount"), 3);
}

TEST_F(AdsTest, TheLoadingPanelWaitsInRealTimeEvenAtTimeScaleZero) {
  Up();
  // At scale zero game time stands still, so a panel timed by it would stay open for good and the
  // ad would not start.
  eng::Time::SetTimeScale(0.0f);
  float gameTime = eng::Time::time();
  Ads::ShowInterstitial();
  eng::GameObject* panel = Widget("AdLoadingPanel");
  auto* filler = Widget("AdLoadingFiller")->GetComponent<eng::Image>();
  ASSERT_TRUE(panel && filler);
  EXPECT_TRUE(panel->activeInHierarchy());
  EXPECT_FLOAT_EQ(filler->fillAmount, 0.0f);
  // Two of the panel's four seconds give a fill of 2 / 4 = 0.5. The tolerance of 0.02 stands for
  // 0.08 s, about five frames at 60 per second.
  Real(2.0);
  EXPECT_TRUE(panel->activeInHierarchy());
  EXPECT_NEAR(filler->fillAmount, 0.5f, 0.02f);
  EXPECT_EQ(ShowingUnit(), "");
  // 4.05 s in total, just past the end of the panel.
  Real(2.05);
  EXPECT_FALSE(panel->activeInHierarchy());
  EXPECT_EQ(ShowingUnit(), W()->InterID);
  // Shows that game time really was frozen during the wait, so it was real time that closed the
  // panel.
  EXPECT_FLOAT_EQ(eng::Time::time(), gameTime);
}

TEST_F(AdsTest, TheRectangleAdShowsDuringThePanelWhenTheRemoteSaysSo) {
  platform::Settings::Set("remote.text",
                          R"({"ShowMrectAdOnAdLoading":1,"ShowDoublebanner":0,"ShowBanner":1})");
  Up();
  Ads::CreateBanner();
  Ads::CreateRectBanner();
  Ads::ShowBanner();
  // The banner has to be up at this point, otherwise finding it gone after the request would prove
  // nothing.
  ASSERT_TRUE(AdsManagerWrapper::isBannerAdCall);
  Ads::ShowInterstitialWithRectBanner();
  // The banner goes first (no double banner) and the rectangle ad shows with the panel.
  EXPECT_TRUE(AdsManagerWrapper::isMRectAdCall);
  EXPECT_FALSE(AdsManagerWrapper::isBannerAdCall);
  EXPECT_TRUE(Net()->AdView(AdFormat::Rect).visible);
  EXPECT_TRUE(Widget("RectBg")->activeSelf());
  Real(4.1);
  // After the panel: the interstitial, and the rectangle ad again (showRect).
  EXPECT_EQ(ShowingUnit(), W()->InterID);
  EXPECT_TRUE(AdsManagerWrapper::isMRectAdCall);
  EXPECT_TRUE(Net()->AdView(AdFormat::Rect).visible);
}

TEST_F(AdsTest, ARewardArrivesOnTheMainThreadOneFrameAfterThePayout) {
  Up();
  // -1 means the reward action has not run yet. Storing the frame number rather than a flag lets
  // the test check both when it ran and that it did not run again.
  int rewardFrame = -1, noReward = 0;
  std::thread::id rewardThread;
  ASSERT_TRUE(Ads::isRewardedAvailable());
  Ads::ShowRewardedVideo(
      [&] {
        rewardFrame = eng::Time::frameCount();
        rewardThread = std::this_thread::get_id();
      },
      [&] { ++noReward; });
  EXPECT_EQ(Net()->Showing()->format, AdFormat::Rewarded);
  int payoutFrame = -1;
  // The rewarded ad runs for 2 s, about 120 frames, so 200 frames leave a margin and still end the
  // loop if no payout comes.
  for (int i = 0; i < 200 && payoutFrame < 0; ++i) {
    engine->Step(1.0f / 60.0f);
    // The flag is read after each single step, so payoutFrame is the very frame in which the
    // payout was noted.
    if (W()->isRewarded()) payoutFrame = eng::Time::frameCount();
  }
  ASSERT_GT(payoutFrame, 0) << "no payout";
  EXPECT_EQ(rewardFrame, -1);  // the payout came at the end of a frame; the action waits
  engine->Step(1.0f / 60.0f);
  EXPECT_EQ(rewardFrame, payoutFrame + 1);
  // The test steps the engine from its own thread, which is therefore the main thread the action
  // must run on.
  EXPECT_EQ(rewardThread, std::this_thread::get_id());
  // Two more seconds take in the closing of the ad, where a wrong no-reward call or a second
  // reward would show up.
  Real(2.0);
  EXPECT_EQ(noReward, 0);
  EXPECT_EQ(rewardFrame, payoutFrame + 1);  // once
}

TEST_F(AdsTest, WithNoRewardedAdTheNoRewardActionRunsOnTheNextFrameAndNothingIsGranted) {
  Up();
  Net()->SetAvailability(AdFormat::Rewarded, false);
  int loads = Net()->loadRequests(AdFormat::Rewarded, W()->RewardedID);
  int reward = 0, noReward = 0;
  Ads::ShowRewardedVideo([&] { ++reward; }, [&] { ++noReward; });
  // The action must not run inside the call itself. It is queued, and the next step runs it.
  EXPECT_EQ(noReward, 0);
  engine->Step(1.0f / 60.0f);
  EXPECT_EQ(noReward, 1);
  Frames(*engine, 30);
  EXPECT_EQ(noReward, 1);
  EXPECT_EQ(reward, 0);
  EXPECT_EQ(Net()->loadRequests(AdFormat::Rewarded, W()->RewardedID), loads + 1);
  // An empty no-reward action is allowed.
  Ads::ShowRewardedVideo([&] { ++reward; }, {});
  // The queued action ran after one frame above, so two frames are enough to reach the empty one.
  Frames(*engine, 2);
  EXPECT_EQ(reward, 0);
}

TEST_F(AdsTest, ARewardedAdClosedBeforeThePayoutRunsNeitherAction) {
  Up();
  int reward = 0, noReward = 0;
  Ads::ShowRewardedVideo([&] { ++reward; }, [&] { ++noReward; });
  Real(0.5);
  auto showing = platform::AdNetwork::ShowingNow();
  ASSERT_TRUE(showing);
  EXPECT_EQ(showing->format, AdFormat::Rewarded);
  // 2 s minus the 0.5 s already played. The tolerance is a little more than one frame.
  EXPECT_NEAR(showing->remaining, 1.5, 0.02);
  platform::AdNetwork::CloseShowingNow();
  // Longer than the 1.5 s that were left, so a payout that still came after the early close would
  // be noticed. It also gives the reload time to finish.
  Real(3.0);
  EXPECT_EQ(reward, 0);
  EXPECT_EQ(noReward, 0);
  EXPECT_FALSE(W()->isRewarded());
  // The hidden report reloaded the unit.
  EXPECT_TRUE(Ads::isRewardedAvailable());
}

// The parameter is the value of the remote ShowBanner switch, and each value runs on a freshly set
// up fixture.
class AdsBannerTest : public AdsTest, public ::testing::WithParamInterface<int> {};

TEST_P(AdsBannerTest, ShowBannerFollowsTheRemoteSwitch) {
  const int remote = GetParam();
  platform::Settings::Set("remote.text", "{\"ShowBanner\":" + std::to_string(remote) + "}");
  Up();
  // Confirms that the switch got from the settings into the game's data, so a failure further down
  // points at the banner code and not at the remote values.
  ASSERT_EQ(QuillonDataManager::Data().ShowBanner, remote);
  Ads::CreateBanner();
  // Set when the banner is created, so it is expected with the switch off as well.
  EXPECT_EQ(Net()->adViewExtraParameter(AdFormat::Banner, "adaptive_banner"), "true");
  Ads::ShowBanner();
  Ads::ShowBanner();  // a second call does not restack
  Frames(*engine, 40);
  EXPECT_EQ(AdsManagerWrapper::isBannerAdCall, remote == 1);
  EXPECT_EQ(Net()->AdView(AdFormat::Banner).visible, remote == 1);
  EXPECT_EQ(Widget("TopBar")->activeSelf(), remote == 1);
  // Two calls to ShowBanner with the switch on must still give one impression, since the second
  // finds the banner already up.
  int impressions = platform::AnalyticsSdk::CountSinceLaunch("ad_impression");
  EXPECT_EQ(impressions, remote == 1 ? 1 : 0);
  // With the switch at 0 this hides a banner that was not shown, which must leave everything off
  // just the same.
  Ads::HideBanner();
  EXPECT_FALSE(AdsManagerWrapper::isBannerAdCall);
  EXPECT_FALSE(Net()->AdView(AdFormat::Banner).visible);
  EXPECT_FALSE(Widget("TopBar")->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(RemoteShowBanner, AdsBannerTest, ::testing::Values(0, 1));

TEST_F(AdsTest, TheRectangleAdDoesNotRestackAndHidingClearsItsFlag) {
  Up();
  Ads::CreateRectBanner();
  Ads::ShowRectBanner();
  Ads::ShowRectBanner();
  Frames(*engine, 40);
  EXPECT_TRUE(AdsManagerWrapper::isMRectAdCall);
  EXPECT_EQ(Net()->AdView(AdFormat::Rect).position, platform::AdViewPosition::BottomRight);
  // One impression for two calls: the second call neither stacks another ad nor reports it again.
  EXPECT_EQ(platform::AnalyticsSdk::CountSinceLaunch("ad_impression"), 1);
  Ads::HideRectBanner();
  EXPECT_FALSE(AdsManagerWrapper::isMRectAdCall);
  EXPECT_FALSE(Widget("RectBg")->activeSelf());
  // Shown again so that the flag is set before destroying. Destroying must clear it and also
  // remove the ad view itself.
  Ads::ShowRectBanner();
  Ads::DestoryRectBanner();
  EXPECT_FALSE(AdsManagerWrapper::isMRectAdCall);
  EXPECT_FALSE(Net()->AdView(AdFormat::Rect).created);
}

TEST_F(AdsTest, RevenueIsReportedToAnalyticsAndToAttribution) {
  Up();
  Ads::ShowInterstitial();
  Real(4.1);
  Frames(*engine, 2);
  auto events = platform::AnalyticsSdk::EventsSinceLaunch();
  // Exactly one event is required here, so the loop below can keep the last match it finds without
  // mixing up two ads.
  ASSERT_EQ(platform::AnalyticsSdk::CountSinceLaunch("ad_impression"), 1);
  nlohmann::json p;
  for (const auto& e : events)
    if (e.name == "ad_impression") p = nlohmann::json::parse(e.parametersJson);
  // The mediation name is spelled differently in the analytics event and in the attribution
  // report. Each receiver gets its own spelling, so the two must not be merged.
  EXPECT_EQ(p["ad_platform"], "AppLovin");
  EXPECT_EQ(p["ad_source"], "StandInNetwork");
  EXPECT_EQ(p["ad_unit_name"], W()->InterID);
  EXPECT_EQ(p["ad_format"], "INTER");
  EXPECT_EQ(p["currency"], "USD");
  // Only the sign is checked, so the network may change what it pays without breaking the test.
  EXPECT_GT(p["value"].get<double>(), 0.0);
  auto reports = platform::Attribution::ReportsSinceLaunch();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].mediation, "ApplovinMax");
  EXPECT_EQ(reports[0].currency, "USD");
  EXPECT_EQ(reports[0].parameters.at("country"), "US");
  EXPECT_EQ(reports[0].parameters.at("ad_unit"), W()->InterID);
  EXPECT_EQ(reports[0].parameters.at("ad_type"), "INTER");
  EXPECT_EQ(reports[0].parameters.at("ecpm_payload"), "encrypt");
}

TEST_F(AdsTest, WithAnalyticsOffRevenueGoesOnlyToAttribution) {
  platform::Settings::Set("analytics.dependencies", "disabled");
  Up();
  Ads::ShowOpenAd();
  // The app-open ad has no loading panel before it, so two frames are enough where an interstitial
  // needs more than four seconds.
  Frames(*engine, 2);
  EXPECT_EQ(Net()->Showing()->format, AdFormat::AppOpen);
  EXPECT_EQ(platform::AnalyticsSdk::CountSinceLaunch("ad_impression"), 0);
  ASSERT_EQ(platform::Attribution::ReportsSinceLaunch().size(), 1u);
  EXPECT_EQ(platform::Attribution::ReportsSinceLaunch()[0].parameters.at("ad_type"), "APPOPEN");
}

TEST_F(AdsTest, TheAppOpenAdAlwaysAsksForTheNextOne) {
  Up();
  int loads = Net()->loadRequests(AdFormat::AppOpen, W()->AppOpenID);
  Ads::ShowOpenAd();
  EXPECT_EQ(Net()->Showing()->format, AdFormat::AppOpen);
  EXPECT_EQ(Net()->loadRequests(AdFormat::AppOpen, W()->AppOpenID), loads + 1);
  Real(2.5);
  EXPECT_FALSE(Net()->Showing());
  Real(0.5);
  EXPECT_TRUE(Net()->IsAdReady(AdFormat::AppOpen, W()->AppOpenID));  // loaded after closing
  // Not loaded: nothing shows, a load is still asked for.
  Net()->SetAvailability(AdFormat::AppOpen, false);
  Ads::ShowOpenAd();
  EXPECT_FALSE(Net()->Showing());
  // One request for each of the two calls. Closing the first ad added none: the load asked for
  // while it was showing is the one that made the unit ready again.
  EXPECT_EQ(Net()->loadRequests(AdFormat::AppOpen, W()->AppOpenID), loads + 2);
}

TEST_F(AdsTest, BeforeInitialisationEveryOperationDoesNothing) {
  // Replaces the fixture's engine with one on which Up() was not called, so the static helpers
  // first meet no wrapper and then one that was not initialised.
  engine = svctest::MakeEngine(dir.path);
  Ads::ShowInterstitial();  // no wrapper at all
  EXPECT_FALSE(Ads::IsInterstitialAvailable());
  eng::GameObject::Create("AdsManagerWrapper")->AddComponent<AdsManagerWrapper>();
  ASSERT_NE(W(), nullptr);
  int reward = 0, noReward = 0;
  Ads::ShowRewardedVideo([&] { ++reward; }, [&] { ++noReward; });
  Ads::CreateBanner();
  Ads::ShowBanner();
  Ads::ShowInterstitial();
  // Two seconds of frames. A queued no-reward action would have run in the first of them.
  Frames(*engine, 120);
  EXPECT_FALSE(W()->InitSucceded);
  EXPECT_EQ(reward + noReward, 0);
  EXPECT_FALSE(AdsManagerWrapper::isBannerAdCall);
  // Unlike a request whose unit is not loaded, a request before initialisation does not use up a
  // turn.
  EXPECT_EQ(W()->interCount, 0);
  EXPECT_FALSE(Ads::isRewardedAvailable());
}

TEST_F(AdsTest, ALaterWrapperDestroysItself) {
  Up();
  AdsManagerWrapper* first = W();
  // The Ref turns false once its object is destroyed, which a plain pointer could not show.
  eng::Ref<eng::GameObject> copy = eng::GameObject::Create("AdsManagerWrapper");
  copy->AddComponent<AdsManagerWrapper>()->initialize(true);
  Frames(*engine, 2);
  EXPECT_EQ(W(), first);
  EXPECT_FALSE(copy);
  EXPECT_EQ(eng::GameObject::Find("AdsManagerWrapper"), first->gameObject());
  // Instance and the ad flags are static and would outlive the engine, so its teardown has to
  // reset them or the next engine would start with stale values.
  engine.reset();
  EXPECT_EQ(AdsManagerWrapper::Instance, nullptr);
  EXPECT_FALSE(AdsManagerWrapper::isBannerAdCall);
}

TEST(Admob, TheNativeAdPlaceholderNeverShows) {
  eng::Engine engine;
  auto* go = eng::GameObject::Create("NativeAd");
  // Kept inactive while the component is added and its fields are set, so that its activation code
  // first runs with both references in place.
  go->SetActive(false);
  auto* panel = eng::GameObject::Create("NativePanel", go);
  auto* text = eng::GameObject::Create("LoadingText", go);
  text->SetActive(false);
  auto* ad = go->AddComponent<Admob>();
  ad->nativeAdPanel = panel;
  ad->loadingText = text;
  // No frame is stepped, so the switch-off happens within SetActive itself. The text's own flag is
  // on afterwards although its parent is inactive.
  go->SetActive(true);
  EXPECT_FALSE(go->activeSelf());
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_TRUE(text->activeSelf());
  go->SetActive(true);
  EXPECT_FALSE(go->activeSelf());
}

}  // namespace
