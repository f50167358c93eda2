#include "services/services_bring_up.h"

#include <algorithm>
#include <chrono>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "platform/ad_network.h"
#include "platform/analytics_sdk.h"
#include "platform/remote_config.h"
#include "platform/settings.h"
#include "services/ads_manager_wrapper.h"
#include "services/fb_analytics.h"
#include "services/sound_manager.h"
#include "state/quillon_data_manager.h"

namespace services {
namespace {

// The bring-up runs frames of no time: the start scene begins at time 0, as it would after a
// launch without services, while starts, main-thread answers and end-of-frame routines run.
constexpr float kFrame = 0.0f;

// Runs frames until `done` or `maxFrames`; true when done.
template <class Done>
bool StepUntil(eng::Engine& e, int maxFrames, Done done) {
  for (int i = 0; i < maxFrames; ++i) {
    if (done()) return true;
    e.Step(kFrame);
  }
  return done();
}

}  // namespace

PersistentObjects CreatePersistentObjects() {
  PersistentObjects o;
  o.analytics = eng::GameObject::Create("FbAnalytics");
  if (!o.analytics) return o;
  o.analytics->AddComponent<FbAnalytics>();
  o.ads = eng::GameObject::Create("AdsManagerWrapper");
  o.ads->AddComponent<AdsManagerWrapper>();
  o.sound = SoundManager::Create();
  o.remoteData = eng::GameObject::Create("QuillonDataManager");
  o.remoteData->SetActive(false);
  o.remoteData->AddComponent<QuillonDataManager>()->analyticsInitialized = [] {
    return FbAnalytics::Instance && FbAnalytics::Instance->firebaseInitialized;
  };
  return o;
}

std::string BringUpForDirectLaunch() {
  eng::Engine* e = eng::Engine::Current();
  if (!e) return "no engine is running";
  if (QuillonDataManager::Instance && FbAnalytics::Instance && AdsManagerWrapper::Instance &&
      SoundManager::instance)
    return {};
  PersistentObjects o = CreatePersistentObjects();
  if (AdsManagerWrapper::Instance) AdsManagerWrapper::Instance->initialize(true);
  // The consent scene gives the ad SDK many seconds to start; a direct launch does not wait.
  if (platform::AdNetwork* net = platform::AdNetwork::Current()) net->CompleteInitializationNow();
  platform::ProgressionSdk::Initialize();

  std::string problems;
  auto note = [&](const std::string& what) {
    eng::Log::Warn("[Services] {}", what);
    problems += problems.empty() ? what : "; " + what;
  };

  // Frame 1 starts the analytics wrapper; its answer comes on the next frame.
  if (!StepUntil(*e, 120, [] {
        return !FbAnalytics::Instance || FbAnalytics::Instance->dependencyCheckAnswered();
      }))
    note("the analytics check did not answer");

  if (o.remoteData) o.remoteData->SetActive(true);
  QuillonDataManager* qdm = QuillonDataManager::Instance;
  if (qdm) {
    // The fetch's own time-out, by the same rule the fetch uses, and a little more.
    platform::RemoteConfig* rc = platform::RemoteConfig::DefaultInstance();
    double timeout = rc ? rc->fetchTimeoutSeconds() : platform::RemoteConfig::FetchTimeoutSeconds();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout + 2.0);
    for (int frames = 0; frames < 600 && !qdm->fetchSettled(); ++frames) {
      // A fetch over the network takes real time; wait for it rather than run idle frames.
      if (qdm->fetchTask && !qdm->fetchTask->IsCompleted()) {
        double left =
            std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0.0) break;
        qdm->fetchTask->Wait(left);
      }
      e->Step(kFrame);
      qdm = QuillonDataManager::Instance;
      if (!qdm) break;
    }
    if (!qdm || !qdm->fetchSettled()) note("the remote configuration fetch did not settle");
  }

  if (!StepUntil(*e, 10, [] {
        return !AdsManagerWrapper::Instance || AdsManagerWrapper::Instance->InitSucceded;
      }))
    note("the ad SDK did not report itself initialised");
  return problems;
}

}  // namespace services
