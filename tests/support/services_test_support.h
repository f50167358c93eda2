#pragma once
// Helpers for the tests of the run-long services: a temporary data dir, an engine on it, the
// stand-ins' settings put back after each test, and the services brought up by hand.

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "temp_dir.h"
#include "engine/game_object.h"
#include "platform/settings.h"

namespace svctest {

using test_support::TempDir;

// The settings the services read; erased before and after each test that uses them.
inline void ClearServiceSettings() {
  for (const char* k : {"remote.fail",           "remote.text",
                        "remote.file",           "remote.url",
                        "remote.timeout",        "analytics.dependencies",
                        "ads.init.latency",      "ads.country",
                        "ads.network",           "ads.seed",
                        "ads.rewarded.payout",   "ads.sdk_key",
                        "ads.unit.interstitial", "ads.unit.interstitial2",
                        "ads.unit.rewarded",     "ads.unit.banner",
                        "ads.unit.rect",         "ads.unit.appopen",
                        "ads.test_devices",      "ads.debugger"})
    platform::Settings::Erase(k);
  for (const char* f : {"banner", "rect", "interstitial", "rewarded", "appopen"})
    for (const char* w : {"latency", "fill", "duration", "revenue"})
      platform::Settings::Erase(std::string("ads.") + f + "." + w);
}

struct SettingsGuard {
  SettingsGuard() { ClearServiceSettings(); }
  ~SettingsGuard() { ClearServiceSettings(); }
};

// An engine whose files (events, remote state) go to `dir`, with an in-memory store.
inline std::unique_ptr<eng::Engine> MakeEngine(const std::string& dir,
                                               std::unique_ptr<eng::PrefsBackend> prefs = {}) {
  eng::EngineOptions o;
  o.dataDir = dir;
  o.prefsBackend = std::move(prefs);
  return std::make_unique<eng::Engine>(std::move(o));
}

inline void Frames(eng::Engine& e, int n, float dt = 1.0f / 60.0f) {
  for (int i = 0; i < n; ++i) e.Step(dt);
}

}  // namespace svctest
