/*
 * Gates named events behind the SDK's asynchronous dependency check. Awake decides whether this
 * object is the kept one, Start launches the check, and OnDependencies records the answer and
 * opens the gate through InitializeFirebase when the status is Available. The static Send goes
 * through the kept instance to the one-argument LogEvent, which reads that gate.
 */
#include "services/fb_analytics.h"

#include "engine/game_object.h"
#include "engine/log.h"

void FbAnalytics::Awake() {
  duplicate_ = !Instance.KeepFirstAcrossLoads(this);
  if (duplicate_) return;
}

void FbAnalytics::Start() {
  // Awake must have set the flag by now; without this test a second wrapper would launch its own
  // check and register the message handlers again.
  if (duplicate_) return;
  // The answer comes on the main thread; a wrapper destroyed before then must not be touched.
  eng::Ref<FbAnalytics> self(this);
  platform::AnalyticsSdk::CheckAndFixDependenciesAsync([self](platform::DependencyStatus s) {
    if (FbAnalytics* me = self.get()) me->OnDependencies(s);
  });
}

void FbAnalytics::OnDependencies(platform::DependencyStatus status) {
  // Set for a failed check as well as a successful one, so the bring-up's wait ends either way.
  answered_ = true;
  dependencyStatus = status;
  if (status == platform::DependencyStatus::Available) {
    // These handlers capture nothing, so they do not depend on this wrapper staying alive.
    platform::AnalyticsSdk::OnTokenReceived(
        [](const std::string& token) { eng::Log::Info("Received Registration Token: {}", token); });
    platform::AnalyticsSdk::OnMessageReceived(
        [](const std::string& from) { eng::Log::Info("Received a new message from: {}", from); });
    InitializeFirebase();
    return;
  }
  firebaseInitialized = false;
  eng::Log::Warn("Could not resolve all Firebase dependencies: {}",
                 platform::DependencyStatusName(status));
}

void FbAnalytics::InitializeFirebase() {
  DebugLog("Enabling data collection.");
  platform::AnalyticsSdk::SetAnalyticsCollectionEnabled(true);
  // Raised only after collection is enabled, because LogEvent(name) starts sending as soon as it
  // sees this flag.
  firebaseInitialized = true;
  DebugLog("Firebase initialised.");
}

void FbAnalytics::FirebaseNotIntiCallBack() {
  firebaseInitialized = false;
}

void FbAnalytics::DebugLog(std::string_view text) {
  if (IsLogEnabled) eng::Log::Info("[FbAnalytics] {}", text);
}

void FbAnalytics::LogEvent(std::string_view name) {
  // A dropped event leaves before the echo too, so an echoed line means the event was handed to
  // the SDK.
  if (name.empty() || !firebaseInitialized) return;
  platform::AnalyticsSdk::LogEvent(name);
  if (IsLogEnabled) eng::Log::Error("[FbAnalytics] event {}", name);
}

void FbAnalytics::LogEvent(std::string_view name, std::string_view parameter, int value) {
  platform::AnalyticsSdk::LogEvent(name, parameter, static_cast<int64_t>(value));
  if (IsLogEnabled) eng::Log::Error("[FbAnalytics] event {} {}={}", name, parameter, value);
}

void FbAnalytics::TestNotification() {
  platform::AnalyticsSdk::SubscribeToTopic("/Push/This is test");
}

void FbAnalytics::AnalyticsLogin() {
  platform::AnalyticsSdk::LogEvent(platform::AnalyticsSdk::kEventLogin);
}

void FbAnalytics::AnalyticsProgress() {
  platform::AnalyticsSdk::LogEvent("progress", "percent", 0.4);
}

void FbAnalytics::AnalyticsScore() {
  platform::AnalyticsSdk::LogEvent(platform::AnalyticsSdk::kEventPostScore,
                                   platform::AnalyticsSdk::kParameterScore, int64_t{42});
}

void FbAnalytics::AnalyticsGroupJoin() {
  platform::AnalyticsSdk::LogEvent(
      platform::AnalyticsSdk::kEventJoinGroup,
      {{std::string(platform::AnalyticsSdk::kParameterGroupId), std::string("spoon_welders")}});
}

void FbAnalytics::AnalyticsLevelUp() {
  platform::AnalyticsSdk::LogEvent(
      platform::AnalyticsSdk::kEventLevelUp,
      {{std::string(platform::AnalyticsSdk::kParameterLevel), int64_t{5}},
       {std::string(platform::AnalyticsSdk::kParameterCharacter), std::string("mrspoon")},
       {"hit_accuracy", 3.14}});
}

void FbAnalytics::ResetAnalyticsData() {
  platform::AnalyticsSdk::ResetAnalyticsData();
}

void FbAnalytics::Send(std::string_view name) {
  // With no live wrapper the event is dropped, not queued for later.
  if (Instance) Instance->LogEvent(name);
}
