#pragma once
// Stand-in for the remote-configuration service (the analytics SDK's remote-config part). It
// serves one parameter, "Multi244", and is used as the real one is: settings, defaults, fetch,
// activate, get value.
//
// A fetch runs on its own thread and asks, in this order of precedence (platform::Settings):
//   remote.fail = 1     the fetch fails, as with no network
//   remote.text = TEXT  the fetch delivers TEXT (play scripts' `remote {...}`)
//   remote.file = PATH  the fetch delivers the file's contents
//   remote.url  = URL   HTTP GET of an http:// or https:// address; the body is the value
// and fails when none is set. remote.timeout (seconds, default 5) bounds a fetch when the game
// asks for no time-out of its own. A value larger than kMaxValueBytes is refused.
//
// Like a real service it keeps the last activated value for the next run: in
// "remote_config.json" in the data dir. get value answers the active value, else the
// registered default, else empty text.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace eng {
class Engine;
class EngineSystem;
}  // namespace eng

namespace platform {

// A pending request. Completion may happen on any thread; the game polls IsCompleted once per
// frame, or asks for a continuation on the main thread.
class RemoteConfigTask : public std::enable_shared_from_this<RemoteConfigTask> {
 public:
  bool IsCompleted() const { return state_.load(std::memory_order_acquire) != kPending; }
  bool IsFaulted() const { return state_.load(std::memory_order_acquire) == kFailed; }
  bool IsCompletedSuccessfully() const {
    return state_.load(std::memory_order_acquire) == kSucceeded;
  }
  std::string error() const;
  // What a successful fetch received.
  std::string value() const;
  // Runs `fn` on the main thread after completion (at the next frame, or later).
  void ContinueWithOnMainThread(std::function<void(const RemoteConfigTask&)> fn);
  // Blocks the calling thread until completion or until `wallSeconds` have passed.
  bool Wait(double wallSeconds) const;

  // Service side.
  void Complete(bool ok, std::string error = {}, std::string value = {});
  static std::shared_ptr<RemoteConfigTask> Done(bool ok, std::string error = {});

 private:
  static constexpr int kPending = 0, kSucceeded = 1, kFailed = 2;
  std::atomic<int> state_{kPending};
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  std::string error_;
  std::string value_;
  std::vector<std::function<void(const RemoteConfigTask&)>> continuations_;
};

struct ConfigSettings {
  uint64_t FetchTimeoutInMilliseconds = 0;  // 0: the service's own time-out
  uint64_t MinimumFetchInternalInMilliseconds = 0;
};

enum class ValueSource { StaticValue, DefaultValue, RemoteValue };

struct ConfigValue {
  std::string StringValue;
  ValueSource Source = ValueSource::StaticValue;
};

class RemoteConfig {
 public:
  static constexpr std::string_view kParameter = "Multi244";
  static constexpr size_t kMaxValueBytes = 256 * 1024;
  static constexpr double kDefaultTimeoutSeconds = 5.0;
  static constexpr double kMaxTimeoutSeconds = 120.0;

  // The time-out of a fetch, the one rule for the fetch and for whoever waits on it: the
  // requested milliseconds when not 0, else setting remote.timeout; anything but a positive
  // number gives kDefaultTimeoutSeconds, and no value gives more than kMaxTimeoutSeconds.
  static double FetchTimeoutSeconds(uint64_t requestedMilliseconds = 0);
  // The same for this service's config settings.
  double fetchTimeoutSeconds() const {
    return FetchTimeoutSeconds(settings_.FetchTimeoutInMilliseconds);
  }

  // The running engine's service (created on first use), or null without an engine.
  static RemoteConfig* DefaultInstance();

  // `dataDir` empty: nothing is kept between runs.
  explicit RemoteConfig(std::string dataDir);
  ~RemoteConfig();  // waits for a fetch in flight, which its time-out bounds
  RemoteConfig(const RemoteConfig&) = delete;
  RemoteConfig& operator=(const RemoteConfig&) = delete;

  std::shared_ptr<RemoteConfigTask> SetConfigSettingsAsync(const ConfigSettings& settings);
  std::shared_ptr<RemoteConfigTask> SetDefaultsAsync(std::map<std::string, std::string> defaults);
  std::shared_ptr<RemoteConfigTask> FetchAsync(std::chrono::milliseconds cacheExpiration);
  // Makes the last successfully fetched value active (and keeps it for the next run).
  std::shared_ptr<RemoteConfigTask> ActivateAsync();
  ConfigValue GetValue(std::string_view key) const;

  // Where the active value is kept between runs (empty without a data dir).
  const std::string& stateFile() const { return stateFile_; }

 private:
  struct Job;
  static void RunFetch(const Job& job, const std::shared_ptr<RemoteConfigTask>& task);
  void LoadState();
  void SaveState() const;

  std::string stateFile_;
  ConfigSettings settings_;
  std::map<std::string, std::string, std::less<>> defaults_;
  std::map<std::string, std::string, std::less<>> active_;
  std::shared_ptr<RemoteConfigTask> lastFetch_;
  bool lastFetchActivated_ = false;
  std::vector<std::thread> threads_;
};

// Splits an http(s) address into "scheme://host[:port]" and the path with its query. Returns
// false for any other scheme, a missing host, or user info in the address.
bool SplitHttpUrl(std::string_view url, std::string* origin, std::string* path);

// The engine system that holds the run's remote-config service (app/wiring.h lists it).
std::unique_ptr<eng::EngineSystem> MakeRemoteConfigSystem(eng::Engine& engine);

}  // namespace platform
