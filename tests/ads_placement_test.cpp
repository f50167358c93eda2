// The ad facade's common interstitial placement and its banner operations: when a placement
// shows an interstitial and when its follow-up runs, the ad-loading panel's length taken from
// the remote record, and where the banner and its top background go.
#include <gtest/gtest.h>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/time.h"
#include "platform/ad_network.h"
#include "services/ads_manager_wrapper.h"
#include "services/services_bring_up.h"
#include "services/veldrin_ads_helper_class.h"
#include "state/quillon_data_manager.h"
#include "support/ads_test_support.h"
#include "support/services_test_support.h"

namespace {

using platform::AdFormat;
using platform::AdViewPosition;
using svctest::Frames;
using Ads = VeldrinAdsHelperClass;

// An empty component, there only so that a placement has an owner for its follow-up.
class Owner : public eng::Behaviour {};

class AdsPlacementTest : public adstest::AdsFixture {
 protected:
  eng::GameObject* TopBar() { return Widget("TopBar"); }
};

// placementSwitch is passed with the call and masterSwitch is written into the remote record.
// Despite the record field's name, 1 there lets interstitials through and 0 stops them. name
// becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct PlacementCase {
  const char* name;
  int placementSwitch;
  int masterSwitch;  // IntAdsOffDuringTest
  bool adReady;
  bool shows;
};

// Kept apart from AdsPlacementTest because a fixture with a parameter cannot serve plain TEST_F
// tests.
class AdsPlacementCases : public AdsPlacementTest,
                          public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(AdsPlacementCases, ShowsOnlyWithBothSwitchesOnAndAnAdReadyAndDelaysTheFollowUpThen) {
  const PlacementCase& c = GetParam();
  Up(R"({"TimeOfIntAdLoading":1.0,"IntAdsOffDuringTest":)" + std::to_string(c.masterSwitch) + "}");
  if (!c.adReady) Net()->SetAvailability(AdFormat::Interstitial, false);
  Owner* owner = eng::GameObject::Create("Screen")->AddComponent<Owner>();
  int followUps = 0;
  const int before = W()->interCount;
  bool started = Ads::InterstitialPlacement(
      owner, c.placementSwitch, [&] { ++followUps; }, 0.15f);
  EXPECT_EQ(started, c.shows);
  // A request is made only when the placement shows one: the unit choice moves on only then.
  EXPECT_EQ(W()->interCount, before + (c.shows ? 1 : 0));
  if (!c.shows) {
    EXPECT_EQ(followUps, 1);  // at once
    // Runs on so that a second, late follow-up would be caught.
    Frames(*engine, 120);
    EXPECT_EQ(followUps, 1);
    return;
  }
  EXPECT_EQ(followUps, 0);
  engine->Advance(1.1f);  // TimeOfIntAdLoading + 0.15 s has not passed yet
  EXPECT_EQ(followUps, 0);
  // 1.1 + 0.1 = 1.2 s, just past the wait of 1.0 + 0.15.
  engine->Advance(0.1f);
  EXPECT_EQ(followUps, 1);
  Frames(*engine, 120);
  EXPECT_EQ(followUps, 1);
}

// The last four cases each break one condition and leave the others met, so a failure points at
// that condition. A placement switch of 2 counts as off, so the switch is compared with 1 and not
// just with zero.
INSTANTIATE_TEST_SUITE_P(Switches, AdsPlacementCases,
                         ::testing::Values(PlacementCase{"all_on", 1, 1, true, true},
                                           PlacementCase{"placement_off", 0, 1, true, false},
                                           PlacementCase{"placement_two_is_not_on", 2, 1, true,
                                                         false},
                                           PlacementCase{"master_off", 1, 0, true, false},
                                           PlacementCase{"no_ad_loaded", 1, 1, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The follow-up waits real seconds: a placement shown while the game is paused still moves on.
TEST_F(AdsPlacementTest, TheFollowUpWaitsRealSecondsAlsoWhilePaused) {
  // With a scale of 0 game time stands still, so a wait in game seconds would never end; 1 is the
  // ordinary case and must give the same counts.
  for (float scale : {0.0f, 1.0f}) {
    SCOPED_TRACE(scale);
    Up(R"({"TimeOfIntAdLoading":1.0,"IntAdsOffDuringTest":1})");
    eng::Time::SetTimeScale(scale);
    Owner* owner = eng::GameObject::Create("Screen")->AddComponent<Owner>();
    int followUps = 0;
    ASSERT_TRUE(Ads::InterstitialPlacement(
        owner, 1, [&] { ++followUps; }, 0.1f));
    // The wait is 1.0 + 0.1: nothing after 1.0 s, done by 1.15 s.
    Real(1.0f);
    EXPECT_EQ(followUps, 0);
    Real(0.15f);
    EXPECT_EQ(followUps, 1);
    // Kept while its owner is switched off, like any invoke.
    ASSERT_TRUE(Ads::InterstitialPlacement(owner, 1, [&] { ++followUps; }));
    // Switched off after the placement began; the count still goes from 1 to 2 within 1.1 s.
    owner->gameObject()->SetActive(false);
    Real(1.1f);
    EXPECT_EQ(followUps, 2);
    engine.reset();
  }
}

TEST_F(AdsPlacementTest, ThePanelLengthIsCopiedFromTheRemoteRecordOnlyWhenAsked) {
  Up(R"({"TimeOfIntAdLoading":1.5})");
  // The field starts at 4.0 although the record says 1.5; the method loadingAdtime, which differs
  // from the field only in one letter's case, copies it over.
  EXPECT_FLOAT_EQ(W()->loadingAdTime, 4.0f);
  W()->loadingAdtime();
  EXPECT_FLOAT_EQ(W()->loadingAdTime, 1.5f);
  Ads::ShowInterstitial();
  // 1.4 s falls short of the copied 1.5 s, and 1.4 + 0.15 = 1.55 s passes it.
  engine->Advance(1.4f, true);
  EXPECT_FALSE(Net()->Showing());
  engine->Advance(0.15f, true);
  ASSERT_TRUE(Net()->Showing());
  EXPECT_EQ(Net()->Showing()->adUnit, W()->InterID);
}

TEST_F(AdsPlacementTest, TheBottomBannerIgnoresAShowInEffectAndUnHideMovesTheTopBackground) {
  Up(R"({"ShowBanner":1})");
  Ads::CreateBanner();
  Ads::ShowBanner();
  ASSERT_TRUE(AdsManagerWrapper::isBannerAdCall);
  EXPECT_EQ(Net()->AdView(AdFormat::Banner).position, AdViewPosition::TopCenter);
  EXPECT_TRUE(TopBar()->activeSelf());
  // ShowBanner refuses while a show is in effect; ShowDownBanner does not.
  Ads::ShowDownBanner();
  EXPECT_EQ(Net()->AdView(AdFormat::Banner).position, AdViewPosition::BottomCenter);
  EXPECT_TRUE(AdsManagerWrapper::isBannerAdCall);
  // An accepted show would put the banner back at the top; it stays at the bottom because
  // ShowDownBanner left the show in effect.
  Ads::ShowBanner();
  EXPECT_EQ(Net()->AdView(AdFormat::Banner).position, AdViewPosition::BottomCenter);

  Ads::HideBanner();
  EXPECT_FALSE(AdsManagerWrapper::isBannerAdCall);
  EXPECT_FALSE(Net()->AdView(AdFormat::Banner).visible);
  // Goes there and back, so the background is seen both to disappear and to return.
  for (bool isTop : {true, false, true}) {
    Ads::UnHideBanner(isTop);
    EXPECT_TRUE(AdsManagerWrapper::isBannerAdCall);
    EXPECT_TRUE(Net()->AdView(AdFormat::Banner).visible);
    EXPECT_EQ(TopBar()->activeSelf(), isTop);
  }
  Ads::ChangeBannerPosition(false);
  EXPECT_EQ(Net()->AdView(AdFormat::Banner).position, AdViewPosition::BottomCenter);
  Ads::ChangeBannerPosition(true);
  EXPECT_EQ(Net()->AdView(AdFormat::Banner).position, AdViewPosition::TopCenter);
}

TEST_F(AdsPlacementTest, ShowDownBannerFollowsTheRemoteSwitchToo) {
  Up(R"({"ShowBanner":0})");
  Ads::CreateBanner();
  Ads::ShowDownBanner();
  // The view has been created, but the record's 0 keeps it hidden; the frames give a late show
  // time to appear.
  Frames(*engine, 2);
  EXPECT_FALSE(AdsManagerWrapper::isBannerAdCall);
  EXPECT_FALSE(Net()->AdView(AdFormat::Banner).visible);
}

}  // namespace
