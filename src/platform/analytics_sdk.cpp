/*
 * Records analytics and progression events as JSON lines appended to a file in the engine's data
 * directory, and reads them back. Analytics events are dropped until CheckAndFixDependenciesAsync
 * has reported Available on the main thread, and while collection is off; progression events need
 * only ProgressionSdk::Initialize. A fresh run resets these switches and notes the file's length,
 * from which EventsSinceLaunch starts reading. The switches and the launch record have separate
 * mutexes that are never held together.
 */
#include "platform/analytics_sdk.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>

#include "engine/engine.h"
#include "engine/fresh_run.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "platform/main_thread.h"
#include "platform/settings.h"
#include "util/json_read.h"

namespace platform {
namespace {

constexpr const char* kEventFile = "analytics.jsonl";

struct State {
  std::mutex mu;
  bool dependenciesAvailable = false;
  bool collectionEnabled = true;
  bool progressionInitialized = false;
  std::vector<std::string> topics;
  bool warnedNoFile = false;
};
// Built on first use, so it exists whichever static initialiser or caller asks first.
State& S() {
  static State s;
  return s;
}

// Where the last started engine writes, and how long the file was when it started. Kept after
// that engine ends, so a script can still read what its run sent.
struct Launch {
  std::mutex mu;
  std::string path;
  uintmax_t offset = 0;
};
Launch& L() {
  static Launch l;
  return l;
}

// Empty without a running engine or without a data directory; AppendLine then drops the event.
std::string CurrentEventFile() {
  eng::Engine* e = eng::Engine::Current();
  if (!e || e->dataDir().empty()) return {};
  return eng::DataFile(e->dataDir(), kEventFile);
}

// Returns the switches to their starting values and marks where this run's events begin. If the
// file already holds 1200 bytes, reading later starts at byte 1200.
eng::FreshRun reset_([] {
  {
    std::lock_guard lock(S().mu);
    S().dependenciesAvailable = false;
    S().collectionEnabled = true;
    S().progressionInitialized = false;
    S().topics.clear();
    S().warnedNoFile = false;
  }
  std::string path = CurrentEventFile();
  if (path.empty()) return;  // a fresh run without an engine (unit tests of plain state)
  std::error_code ec;
  uintmax_t size = std::filesystem::file_size(path, ec);
  std::lock_guard lock(L().mu);
  L().path = path;
  // An error here usually means that the file does not exist yet, so the run's events start at 0.
  L().offset = ec ? 0 : size;
});

// UTC with milliseconds. tm_year counts from 1900 and tm_mon from 0, so 124 and 0 give "2024-01";
// 7 ms is written as ".007Z".
std::string NowIso() {
  auto now = std::chrono::system_clock::now();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  gmtime_r(&t, &tm);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", tm.tm_year + 1900, tm.tm_mon + 1,
                     tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms.count()));
}

// Writes without checking whether events are wanted; callers do that first. The lock is held
// through the write so that lines from different threads do not mix. The file is opened and closed
// for each event, so a reader finds every line written so far.
void AppendLine(const char* service, std::string_view name, nlohmann::json parameters) {
  std::string path = CurrentEventFile();
  std::lock_guard lock(S().mu);
  if (path.empty()) {
    // Logged once per run rather than for each event.
    if (!S().warnedNoFile) {
      eng::Log::Info("[Analytics] no data dir: events are not kept");
      S().warnedNoFile = true;
    }
    return;
  }
  nlohmann::json line = {{"time", NowIso()},
                         {"service", service},
                         {"name", std::string(name)},
                         {"parameters", std::move(parameters)}};
  // Without indentation a record stays on one line, as line breaks inside strings are escaped; the
  // reader depends on this. Invalid UTF-8 is replaced, where the default handler would throw.
  std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::FILE* f = std::fopen(path.c_str(), "a");
  if (!f) {
    eng::Log::Error("[Analytics] cannot append to '{}': event '{}' lost", path, name);
    return;
  }
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// Tells whether an analytics event may be written and logs why not. It releases the lock on
// return, which it must, because AppendLine takes the same non-recursive mutex.
bool Accepting(std::string_view name) {
  std::lock_guard lock(S().mu);
  if (!S().dependenciesAvailable) {
    eng::Log::Debug("[Analytics] '{}' dropped: dependencies not available", name);
    return false;
  }
  if (!S().collectionEnabled) {
    eng::Log::Debug("[Analytics] '{}' dropped: collection is off", name);
    return false;
  }
  return true;
}

// An unset value counts as available. An unknown word gives UnavailableOther with a warning;
// "other" gives the same without one.
DependencyStatus StatusFromSetting(const std::string& v) {
  if (v.empty() || v == "available") return DependencyStatus::Available;
  if (v == "disabled") return DependencyStatus::UnavailableDisabled;
  if (v == "invalid") return DependencyStatus::UnavailableInvalid;
  if (v == "missing") return DependencyStatus::UnavailableMissing;
  if (v == "permission") return DependencyStatus::UnavailablePermission;
  if (v == "update-required") return DependencyStatus::UnavailableUpdaterequired;
  if (v == "updating") return DependencyStatus::UnavailableUpdating;
  if (v != "other")
    eng::Log::Warn(
        "[Analytics] setting analytics.dependencies = '{}' is not known; answering other", v);
  return DependencyStatus::UnavailableOther;
}

}  // namespace

std::string_view DependencyStatusName(DependencyStatus s) {
  switch (s) {
    case DependencyStatus::Available:
      return "Available";
    case DependencyStatus::UnavailableDisabled:
      return "UnavailableDisabled";
    case DependencyStatus::UnavailableInvalid:
      return "UnavailableInvalid";
    case DependencyStatus::UnavailableMissing:
      return "UnavailableMissing";
    case DependencyStatus::UnavailablePermission:
      return "UnavailablePermission";
    case DependencyStatus::UnavailableUpdaterequired:
      return "UnavailableUpdaterequired";
    case DependencyStatus::UnavailableUpdating:
      return "UnavailableUpdating";
    case DependencyStatus::UnavailableOther:
      return "UnavailableOther";
  }
  // Reached only by a value outside the enumeration. The switch has no default, so a compiler can
  // warn when a new status is not handled.
  return "UnavailableOther";
}

// The setting is read at the call, but the status takes effect when the main thread runs the
// posted task. Events logged before that are dropped.
void AnalyticsSdk::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) {
  DependencyStatus status = StatusFromSetting(Settings::GetString("analytics.dependencies"));
  MainThread::Post([status, done = std::move(done)] {
    {
      // Set before `done` runs, so the callback can already log events, and unlocked before it,
      // since logging takes this mutex again.
      std::lock_guard lock(S().mu);
      S().dependenciesAvailable = status == DependencyStatus::Available;
    }
    if (done) done(status);
  });
}

void AnalyticsSdk::SetAnalyticsCollectionEnabled(bool on) {
  std::lock_guard lock(S().mu);
  S().collectionEnabled = on;
}

bool AnalyticsSdk::accepting() {
  std::lock_guard lock(S().mu);
  return S().dependenciesAvailable && S().collectionEnabled;
}

void AnalyticsSdk::LogEvent(std::string_view name) {
  if (!Accepting(name)) return;
  AppendLine("analytics", name, nlohmann::json::object());
}

// The nested braces build an object with one member, such as {"level":3}. This overload keeps
// whole numbers whole; the double one writes 3.0.
void AnalyticsSdk::LogEvent(std::string_view name, std::string_view parameter, int64_t value) {
  if (!Accepting(name)) return;
  AppendLine("analytics", name, {{std::string(parameter), value}});
}

void AnalyticsSdk::LogEvent(std::string_view name, std::string_view parameter, double value) {
  if (!Accepting(name)) return;
  AppendLine("analytics", name, {{std::string(parameter), value}});
}

void AnalyticsSdk::LogEvent(std::string_view name,
                            const std::vector<AnalyticsParameter>& parameters) {
  if (!Accepting(name)) return;
  nlohmann::json p = nlohmann::json::object();
  // Each value keeps the type it has in the variant. If a name occurs twice, the last value wins.
  for (const auto& a : parameters) std::visit([&](const auto& v) { p[a.name] = v; }, a.value);
  AppendLine("analytics", name, std::move(p));
}

void AnalyticsSdk::ResetAnalyticsData() {
  eng::Log::Info("[Analytics] analytics data reset");
}

// Makes a new random token at every call and delivers it through the main thread's queue, not from
// within this call. Two 32-bit draws give 16 hex digits.
void AnalyticsSdk::OnTokenReceived(std::function<void(const std::string&)> fn) {
  if (!fn) return;
  std::random_device rd;
  std::string token = fmt::format("standin-{:08x}{:08x}", rd(), rd());
  MainThread::Post([fn = std::move(fn), token] { fn(token); });
}

void AnalyticsSdk::OnMessageReceived(std::function<void(const std::string&)> fn) {
  // Nothing ever sends this stand-in a message; the listener is accepted and kept silent.
  (void)fn;
}

void AnalyticsSdk::SubscribeToTopic(std::string_view topic) {
  std::lock_guard lock(S().mu);
  // Topics keep their order, and a topic subscribed twice is listed twice.
  S().topics.emplace_back(topic);
}

std::vector<std::string> AnalyticsSdk::subscribedTopics() {
  std::lock_guard lock(S().mu);
  return S().topics;
}

std::string AnalyticsSdk::EventFilePath() {
  return CurrentEventFile();
}

// Reads from the last launch's recorded path, so it still works after that engine has ended,
// unlike EventFilePath. The path and offset are copied under the lock and the file is read without
// it. A missing or unreadable file gives an empty list.
std::vector<SentEvent> AnalyticsSdk::EventsSinceLaunch() {
  std::string path;
  uintmax_t offset = 0;
  {
    std::lock_guard lock(L().mu);
    path = L().path;
    offset = L().offset;
  }
  std::vector<SentEvent> out;
  if (path.empty()) return out;
  std::error_code ec;
  uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return out;
  if (offset > size) offset = 0;  // the file was replaced since that launch
  // Binary mode keeps the byte offset exact.
  std::ifstream f(path, std::ios::binary);
  if (!f) return out;
  f.seekg(static_cast<std::streamoff>(offset));
  std::string line;
  while (std::getline(f, line)) {
    // Read back as outside input: a cut or edited line is skipped, a member of another kind
    // reads as absent.
    nlohmann::json j = util::ParseJson(line);
    if (j.is_discarded() || !j.is_object()) continue;
    SentEvent e;
    e.time = util::TextMember(j, "time");
    e.service = util::TextMember(j, "service");
    e.name = util::TextMember(j, "name");
    if (auto it = j.find("parameters"); it != j.end()) e.parametersJson = it->dump();
    out.push_back(std::move(e));
  }
  return out;
}

// Reads the file again at each call. Both services are counted, so a progression event is found by
// its full name, such as "Started:World:Level3".
int AnalyticsSdk::CountSinceLaunch(std::string_view name) {
  int n = 0;
  for (const auto& e : EventsSinceLaunch())
    if (e.name == name) ++n;
  return n;
}

void ProgressionSdk::Initialize() {
  std::lock_guard lock(S().mu);
  S().progressionInitialized = true;
}

bool ProgressionSdk::IsInitialized() {
  std::lock_guard lock(S().mu);
  return S().progressionInitialized;
}

// Joins the parts with colons: Started, "World" and "Level3" give "Started:World:Level3". A status
// other than Started reads as "Completed".
std::string ProgressionSdk::EventName(ProgressionStatus status, std::string_view group,
                                      std::string_view name) {
  return fmt::format("{}:{}:{}", status == ProgressionStatus::Started ? "Started" : "Completed",
                     group, name);
}

void ProgressionSdk::NewProgressionEvent(ProgressionStatus status, std::string_view group,
                                         std::string_view name) {
  std::string event = EventName(status, group, name);
  // The only condition here: the dependency and collection switches of AnalyticsSdk do not affect
  // progression events.
  if (!IsInitialized()) {
    eng::Log::Debug("[Progression] '{}' dropped: not initialised", event);
    return;
  }
  // The parts are stored separately as well as in the joined name, so a reader need not split a
  // name that itself contains colons.
  AppendLine("progression", event,
             {{"status", status == ProgressionStatus::Started ? "Started" : "Completed"},
              {"group", std::string(group)},
              {"progression", std::string(name)}});
}

}  // namespace platform
