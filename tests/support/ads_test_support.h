#pragma once
// The fixture of the ad tests: the services up on a running engine with the stand-in network,
// every full-screen format quick to load, and the wrapper, the network and the wrapper's
// widgets at hand.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "platform/ad_network.h"
#include "platform/settings.h"
#include "services/ads_manager_wrapper.h"
#include "services/services_bring_up.h"
#include "services_test_support.h"

namespace adstest {

class AdsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Log::ClearRecent();
    for (const char* f : {"interstitial", "rewarded", "appopen"})
      platform::Settings::SetNumber(std::string("ads.") + f + ".latency", 0.1);
    platform::Settings::SetNumber("ads.interstitial.duration", 1.0);
    platform::Settings::SetNumber("ads.rewarded.duration", 2.0);
    platform::Settings::SetNumber("ads.rewarded.payout", 1.0);
  }
  void TearDown() override { engine.reset(); }
  // The services up as for a direct launch, with every unit loaded; a non-empty `remote` is the
  // remote record's text.
  void Up(const std::string& remote = {}) {
    if (!remote.empty()) platform::Settings::Set("remote.text", remote);
    engine = svctest::MakeEngine(dir.path);
    ASSERT_EQ(services::BringUpForDirectLaunch(), "");
    ASSERT_TRUE(W() && W()->InitSucceded);
    svctest::Frames(*engine, 10);
  }
  AdsManagerWrapper* W() { return AdsManagerWrapper::Instance; }
  platform::AdNetwork* Net() { return platform::AdNetwork::Current(); }
  void Real(float seconds) { engine->Advance(seconds, true); }
  std::string ShowingUnit() {
    auto s = Net()->Showing();
    return s ? s->adUnit : std::string();
  }
  eng::GameObject* Widget(const char* name) { return W()->gameObject()->FindDeep(name); }

  svctest::SettingsGuard settings;
  svctest::TempDir dir;
  std::unique_ptr<eng::Engine> engine;
};

}  // namespace adstest
