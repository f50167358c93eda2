#pragma once
// The analytics wrapper: one object for the run, kept across scene loads. It starts the
// analytics service (a dependency check whose answer arrives on the main thread) and sends the
// game's named events. Until the check has succeeded, and for the whole run when it fails,
// events are dropped, the remote configuration is not applied and ad revenue is not reported.
//
//   FbAnalytics::Send("MM_Open");   // the usual call; does nothing without a live wrapper

#include <string>
#include <string_view>

#include "engine/component.h"
#include "engine/instance_slot.h"
#include "platform/analytics_sdk.h"

class FbAnalytics : public eng::Behaviour {
 public:
  static inline eng::InstanceSlot<FbAnalytics> Instance;

  // The service's dependency-check result; "unavailable for other reasons" until it answers.
  platform::DependencyStatus dependencyStatus = platform::DependencyStatus::UnavailableOther;
  bool firebaseInitialized = false;  // events may be sent
  bool IsLogEnabled = false;         // echo each event to the error log, print progress lines

  // Sends `name` with no parameters, when it is not empty and analytics is initialised.
  void LogEvent(std::string_view name);
  // Sends `name` with one integer parameter (the service itself decides whether it can).
  void LogEvent(std::string_view name, std::string_view parameter, int value);
  void InitializeFirebase();
  void FirebaseNotIntiCallBack();
  void DebugLog(std::string_view text);
  void TestNotification();

  // The service's fixed sample events; nothing in the game calls them.
  void AnalyticsLogin();
  void AnalyticsProgress();
  void AnalyticsScore();
  void AnalyticsGroupJoin();
  void AnalyticsLevelUp();
  void ResetAnalyticsData();

  // Whether the dependency check has answered yet (the direct-launch bring-up waits for it).
  bool dependencyCheckAnswered() const { return answered_; }

  // Instance->LogEvent(name) when a wrapper lives.
  static void Send(std::string_view name);

 protected:
  void Awake() override;
  void Start() override;

 private:
  void OnDependencies(platform::DependencyStatus status);
  bool answered_ = false;
  bool duplicate_ = false;
};
