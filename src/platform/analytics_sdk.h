#pragma once
// Stand-ins for the two analytics services.
//
// AnalyticsSdk is the event service with its dependency check and messaging part. Every event
// it accepts is appended as one JSON line to "analytics.jsonl" in the data dir:
//   {"time":"2024-05-01T10:00:00.123Z","service":"analytics","name":"MM_Open","parameters":{}}
// The dependency check answers on the main thread at the next frame; the setting
// "analytics.dependencies" gives the answer: "available" (the default) or one of "disabled",
// "invalid", "missing", "permission", "update-required", "updating", "other". Until the check
// has answered "available" the service drops events, as a real one cannot send them.
//
// ProgressionSdk is the second service: progression events (a status, a group and a name) go
// into the same file with "service":"progression" and the name "Started:GameFlow:UserConsent".

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

enum class DependencyStatus {
  Available,
  UnavailableDisabled,
  UnavailableInvalid,
  UnavailableMissing,
  UnavailablePermission,
  UnavailableUpdaterequired,
  UnavailableUpdating,
  UnavailableOther,
};
std::string_view DependencyStatusName(DependencyStatus s);

struct AnalyticsParameter {
  std::string name;
  std::variant<int64_t, double, std::string> value;
};

// One line of the event file.
struct SentEvent {
  std::string time;
  std::string service;  // "analytics" or "progression"
  std::string name;
  std::string parametersJson;  // the "parameters" object as JSON text
};

class AnalyticsSdk {
 public:
  // The service's standard event and parameter names.
  static constexpr std::string_view kEventLogin = "login";
  static constexpr std::string_view kEventPostScore = "post_score";
  static constexpr std::string_view kEventJoinGroup = "join_group";
  static constexpr std::string_view kEventLevelUp = "level_up";
  static constexpr std::string_view kParameterScore = "score";
  static constexpr std::string_view kParameterGroupId = "group_id";
  static constexpr std::string_view kParameterLevel = "level";
  static constexpr std::string_view kParameterCharacter = "character";

  // Asks the service to check and fix its dependencies; `done` runs on the main thread.
  static void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done);
  static void SetAnalyticsCollectionEnabled(bool on);
  static bool accepting();  // dependencies available and collection on

  static void LogEvent(std::string_view name);
  static void LogEvent(std::string_view name, std::string_view parameter, int64_t value);
  static void LogEvent(std::string_view name, std::string_view parameter, double value);
  static void LogEvent(std::string_view name, const std::vector<AnalyticsParameter>& parameters);
  static void ResetAnalyticsData();

  // Messaging: a registration token is handed out (on the main thread) once the token listener
  // is registered; a message arrives when a subscribed topic gets one (never, here).
  static void OnTokenReceived(std::function<void(const std::string& token)> fn);
  static void OnMessageReceived(std::function<void(const std::string& from)> fn);
  static void SubscribeToTopic(std::string_view topic);
  static std::vector<std::string> subscribedTopics();

  // The event file of the running engine (empty when it has no data dir).
  static std::string EventFilePath();
  // The events written to the file of the last started engine since it started. Readable also
  // after that engine has ended (a script checks events after a kill).
  static std::vector<SentEvent> EventsSinceLaunch();
  static int CountSinceLaunch(std::string_view name);
};

enum class ProgressionStatus { Started, Completed };

class ProgressionSdk {
 public:
  static void Initialize();
  static bool IsInitialized();
  // Dropped (with a debug line) before Initialize.
  static void NewProgressionEvent(ProgressionStatus status, std::string_view group,
                                  std::string_view name);
  static std::string EventName(ProgressionStatus status, std::string_view group,
                               std::string_view name);
};

}  // namespace platform
