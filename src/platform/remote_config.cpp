/*
 * Fetches one text value from a configured source, and serves it once activated, with registered
 * defaults behind it. FetchAsync turns the settings into a Job, and RunFetch carries it out and
 * completes a shared task, on a separate thread only for an address. ActivateAsync then copies the
 * last fetch's value into the active map and saves it, so GetValue does not see a fetched value
 * before that call. The task's mutex guards what the fetching thread hands over; the service's own
 * maps have no lock and are left alone by that thread.
 */
#include "platform/remote_config.h"

#include <httplib.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "platform/main_thread.h"
#include "platform/settings.h"
#include "util/json_read.h"
#include "util/file_write.h"

namespace platform {

// ---------------------------------------------------------------- task

std::string RemoteConfigTask::error() const {
  std::lock_guard lock(mu_);
  return error_;
}

std::string RemoteConfigTask::value() const {
  std::lock_guard lock(mu_);
  return value_;
}

// The state is tested under the mutex that Complete holds while changing it, so `fn` is either
// queued before completion or posted here, and cannot fall between the two.
void RemoteConfigTask::ContinueWithOnMainThread(std::function<void(const RemoteConfigTask&)> fn) {
  if (!fn) return;
  std::unique_lock lock(mu_);
  if (!IsCompleted()) {
    continuations_.push_back(std::move(fn));
    return;
  }
  lock.unlock();
  // Capturing `self` keeps the task alive until the continuation has run, even if the caller has
  // dropped it. It also means the task must be owned by a shared_ptr.
  MainThread::Post([self = shared_from_this(), fn = std::move(fn)] { fn(*self); });
}

// A negative time is taken as 0, which just reports the present state. The predicate makes a
// spurious wake-up go back to waiting.
bool RemoteConfigTask::Wait(double wallSeconds) const {
  std::unique_lock lock(mu_);
  return cv_.wait_for(lock, std::chrono::duration<double>(std::max(0.0, wallSeconds)),
                      [this] { return IsCompleted(); });
}

// The first completion wins; a later call changes nothing. Continuations are moved out under the
// lock and posted after it is released, so the two mutexes are never held together here.
void RemoteConfigTask::Complete(bool ok, std::string error, std::string value) {
  std::vector<std::function<void(const RemoteConfigTask&)>> run;
  {
    std::lock_guard lock(mu_);
    if (IsCompleted()) return;
    error_ = std::move(error);
    value_ = std::move(value);
    // Set after the error and the value, so whoever sees the task completed also finds its result.
    // Changing it under the mutex keeps Wait from missing the notification between its test and
    // its sleep.
    state_.store(ok ? kSucceeded : kFailed, std::memory_order_release);
    run.swap(continuations_);
  }
  cv_.notify_all();
  for (auto& fn : run)
    MainThread::Post([self = shared_from_this(), fn = std::move(fn)] { fn(*self); });
}

std::shared_ptr<RemoteConfigTask> RemoteConfigTask::Done(bool ok, std::string error) {
  auto t = std::make_shared<RemoteConfigTask>();
  t->Complete(ok, std::move(error));
  return t;
}

// ---------------------------------------------------------------- addresses

bool SplitHttpUrl(std::string_view url, std::string* origin, std::string* path) {
  auto sep = url.find("://");
  if (sep == std::string_view::npos) return false;
  std::string scheme(url.substr(0, sep));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (scheme != "http" && scheme != "https") return false;
  // The host ends at the first '/', '?' or '#', so a port stays with it. Both outputs are written
  // only once every check has passed.
  std::string_view rest = url.substr(sep + 3);
  auto hostEnd = rest.find_first_of("/?#");
  std::string_view host = rest.substr(0, hostEnd);
  if (host.empty() || host.find('@') != std::string_view::npos) return false;
  for (char c : host)
    if (std::isspace(static_cast<unsigned char>(c)) || std::iscntrl(static_cast<unsigned char>(c)))
      return false;
  // The fragment is cut off, as it is not part of an HTTP request, and a path is supplied where
  // there is none: a tail of "?x=1#top" becomes "/?x=1", and an empty tail becomes "/".
  std::string_view tail = hostEnd == std::string_view::npos ? "" : rest.substr(hostEnd);
  if (auto hash = tail.find('#'); hash != std::string_view::npos) tail = tail.substr(0, hash);
  for (char c : tail)
    if (std::iscntrl(static_cast<unsigned char>(c)) || c == ' ') return false;
  *origin = scheme + "://" + std::string(host);
  *path = tail.empty() || tail.front() == '?' ? "/" + std::string(tail) : std::string(tail);
  return true;
}

// ---------------------------------------------------------------- service

namespace {

// Ties the service to the engine's lifetime. It is built on the first Get, so a run that never
// asks for it does not read the saved state.
class RemoteConfigSystem : public eng::EngineSystem {
 public:
  explicit RemoteConfigSystem(eng::Engine& e) : engine_(e) {}
  RemoteConfig& Get() {
    if (!service_) service_ = std::make_unique<RemoteConfig>(engine_.dataDir());
    return *service_;
  }

 private:
  eng::Engine& engine_;
  std::unique_ptr<RemoteConfig> service_;
};

constexpr const char* kStateFile = "remote_config.json";

// The size is checked before reading, so an oversized file is never loaded; exactly kMaxValueBytes
// is still accepted. RunFetch tests the size again, which covers a file that grew in between.
bool ReadCapped(const std::string& path, std::string* out, std::string* error) {
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    *error = "cannot read remote.file '" + path + "'";
    return false;
  }
  if (size > RemoteConfig::kMaxValueBytes) {
    *error = "remote.file '" + path + "' is larger than the service accepts";
    return false;
  }
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    *error = "cannot read remote.file '" + path + "'";
    return false;
  }
  out->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

// Everything a fetch needs, copied by value, so the thread reads neither the settings nor the
// service.
struct RemoteConfig::Job {
  enum class Source { None, Fail, Text, File, Url } source = Source::None;
  std::string what;  // the text, the path or the address
  double timeoutSeconds = kDefaultTimeoutSeconds;
};

RemoteConfig* RemoteConfig::DefaultInstance() {
  eng::Engine* e = eng::Engine::Current();
  if (!e) return nullptr;
  auto* sys = e->System<RemoteConfigSystem>();
  return sys ? &sys->Get() : nullptr;
}

RemoteConfig::RemoteConfig(std::string dataDir) {
  if (!dataDir.empty()) stateFile_ = eng::DataFile(dataDir, kStateFile);
  LoadState();
}

// Destroying a std::thread that is still joinable would end the process, so each one is joined
// first.
RemoteConfig::~RemoteConfig() {
  for (auto& t : threads_)
    if (t.joinable()) t.join();
}

void RemoteConfig::LoadState() {
  if (stateFile_.empty()) return;
  // Opened only to tell a missing file, which is normal, from one that is there but cannot be
  // parsed, which is worth a warning.
  std::ifstream f(stateFile_, std::ios::binary);
  if (!f) return;  // first run
  f.close();
  std::string why;
  nlohmann::json j = util::ParseJsonFile(stateFile_, &why);
  if (j.is_discarded()) {
    eng::Log::Warn("[RemoteConfig] {}; starting without saved values", why);
    return;
  }
  if (!j.is_object()) {
    eng::Log::Warn("[RemoteConfig] '{}' is not a JSON object; starting without saved values",
                   stateFile_);
    return;
  }
  // Entries that are not strings are skipped, and the rest still load.
  for (auto& [k, v] : j.items())
    if (v.is_string()) active_[k] = v.get<std::string>();
}

void RemoteConfig::SaveState() const {
  if (stateFile_.empty()) return;
  nlohmann::json j = nlohmann::json::object();
  for (auto& [k, v] : active_) j[k] = v;
  std::string why;
  // A fetched value can hold any bytes, and dump would by default throw on invalid UTF-8. With
  // `replace`, such bytes are saved as the replacement character, while the active value in memory
  // keeps them.
  if (!util::WriteFileReplacing(
          stateFile_, j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), &why))
    eng::Log::Error("[RemoteConfig] {}; the active value is not kept", why);
}

// A request of 2500 ms gives 2.5 s, and one of 600000 ms is cut from 600 s to 120 s.
double RemoteConfig::FetchTimeoutSeconds(uint64_t requestedMilliseconds) {
  double t = requestedMilliseconds > 0
                 ? static_cast<double>(requestedMilliseconds) / 1000.0
                 : Settings::GetNumber("remote.timeout", kDefaultTimeoutSeconds);
  if (!(t > 0.0)) t = kDefaultTimeoutSeconds;  // also NaN
  return std::min(t, kMaxTimeoutSeconds);
}

std::shared_ptr<RemoteConfigTask> RemoteConfig::SetConfigSettingsAsync(const ConfigSettings& s) {
  settings_ = s;
  return RemoteConfigTask::Done(true);
}

std::shared_ptr<RemoteConfigTask> RemoteConfig::SetDefaultsAsync(
    std::map<std::string, std::string> defaults) {
  // The new set replaces the old one entirely; defaults registered earlier are not merged in.
  defaults_.clear();
  for (auto& [k, v] : defaults) defaults_[k] = std::move(v);
  return RemoteConfigTask::Done(true);
}

std::shared_ptr<RemoteConfigTask> RemoteConfig::FetchAsync(std::chrono::milliseconds) {
  // Each fetch asks its source: the stand-in has no cache to answer from.
  Job job;
  job.timeoutSeconds = fetchTimeoutSeconds();
  if (Settings::GetBool("remote.fail")) {
    job.source = Job::Source::Fail;
  } else if (Settings::Has("remote.text")) {
    job.source = Job::Source::Text;
    job.what = Settings::GetString("remote.text");
  } else if (Settings::Has("remote.file")) {
    job.source = Job::Source::File;
    job.what = Settings::GetString("remote.file");
  } else if (Settings::Has("remote.url")) {
    job.source = Job::Source::Url;
    job.what = Settings::GetString("remote.url");
  }
  auto task = std::make_shared<RemoteConfigTask>();
  // Only the newest fetch can be activated. An older one still in flight completes its own task,
  // but ActivateAsync no longer looks at it.
  lastFetch_ = task;
  lastFetchActivated_ = false;
  // Only an address is asked on a thread: a text, a file or no source answers at once, so a run
  // with one comes out the same however fast the frames go (headless, under a sanitizer).
  if (job.source == Job::Source::Url)
    threads_.emplace_back([job, task] { RunFetch(job, task); });
  else
    RunFetch(job, task);
  return task;
}

// Static, and confined to the job and the task, so it can run on either thread. Each way out
// completes the task once, through `fail` or the last line; otherwise a caller would poll it
// forever.
void RemoteConfig::RunFetch(const Job& job, const std::shared_ptr<RemoteConfigTask>& task) {
  auto fail = [&](const std::string& why) {
    eng::Log::Info("[RemoteConfig] fetch failed: {}", why);
    task->Complete(false, why);
  };
  std::string value;
  switch (job.source) {
    case Job::Source::None:
      return fail("no remote source is configured (remote.url, remote.file or remote.text)");
    case Job::Source::Fail:
      return fail("the service cannot be reached (remote.fail)");
    case Job::Source::Text:
      value = job.what;
      break;
    case Job::Source::File: {
      std::string error;
      if (!ReadCapped(job.what, &value, &error)) return fail(error);
      break;
    }
    case Job::Source::Url: {
      std::string origin, path;
      if (!SplitHttpUrl(job.what, &origin, &path))
        return fail("remote.url must be an http:// or https:// address with a host");
      httplib::Client cli(origin);
      if (!cli.is_valid()) return fail("remote.url cannot be used: " + origin);
      auto whole = std::chrono::duration<double>(job.timeoutSeconds);
      // The client takes whole seconds and the remaining microseconds: 2.5 s is 2500000 µs, passed
      // as 2 and 500000.
      auto usec = std::chrono::duration_cast<std::chrono::microseconds>(whole).count();
      cli.set_connection_timeout(static_cast<time_t>(usec / 1000000),
                                 static_cast<time_t>(usec % 1000000));
      cli.set_read_timeout(static_cast<time_t>(usec / 1000000),
                           static_cast<time_t>(usec % 1000000));
      cli.set_write_timeout(static_cast<time_t>(usec / 1000000),
                            static_cast<time_t>(usec % 1000000));
      // A redirect is not followed, so its 3xx status ends as a failure in the status test below.
      cli.set_follow_location(false);
      // The client's read time-out applies to each wait for data, so a body arriving in small
      // pieces could outlast it many times over. The deadline limits the whole transfer and is
      // tested as each piece arrives.
      auto deadline = std::chrono::steady_clock::now() +
                      std::chrono::duration_cast<std::chrono::steady_clock::duration>(whole);
      bool tooLarge = false, late = false;
      int status = 0;
      auto res = cli.Get(
          path,
          [&](const httplib::Response& r) {
            status = r.status;
            return true;
          },
          [&](const char* data, size_t len) {
            // Tested before appending, so the buffer never grows past the limit, whatever length
            // the server announced or left out.
            if (value.size() + len > kMaxValueBytes) {
              tooLarge = true;
              return false;
            }
            if (std::chrono::steady_clock::now() > deadline) {
              late = true;
              return false;
            }
            value.append(data, len);
            return true;
          });
      // Returning false from the receiver makes Get itself report an error. These flags are
      // therefore tested first, to name the real cause instead of a cancelled request.
      if (tooLarge) return fail("the response is larger than the service accepts");
      if (late) return fail("timed out");
      if (!res) {
        auto err = res.error();
        if (err == httplib::Error::Read || err == httplib::Error::Connection)
          return fail("no answer in time (" + httplib::to_string(err) + ")");
        return fail(httplib::to_string(err));
      }
      if (status < 200 || status > 299) return fail("HTTP status " + std::to_string(status));
      break;
    }
  }
  // The one size test for a value from remote.text, and the second for a file or a response.
  if (value.size() > kMaxValueBytes) return fail("the value is larger than the service accepts");
  // An empty value counts as a failure, so activation cannot replace a saved value with nothing.
  if (value.empty()) return fail("the source delivered no value");
  task->Complete(true, {}, std::move(value));
}

// Each fetch is activated at most once, which spares rewriting the file on repeated calls. With no
// fetch, a pending one or a failed one, the task still succeeds, so success does not mean that the
// value changed.
std::shared_ptr<RemoteConfigTask> RemoteConfig::ActivateAsync() {
  if (lastFetch_ && lastFetch_->IsCompletedSuccessfully() && !lastFetchActivated_) {
    active_[std::string(kParameter)] = lastFetch_->value();
    lastFetchActivated_ = true;
    SaveState();
    return RemoteConfigTask::Done(true);
  }
  // Nothing new to activate: the active values stay.
  return RemoteConfigTask::Done(true);
}

// An active value, including one loaded from an earlier run, wins over a default even when the
// default is registered later. A key found in neither map gives empty text marked StaticValue.
ConfigValue RemoteConfig::GetValue(std::string_view key) const {
  if (auto it = active_.find(key); it != active_.end())
    return {it->second, ValueSource::RemoteValue};
  if (auto it = defaults_.find(key); it != defaults_.end())
    return {it->second, ValueSource::DefaultValue};
  return {};
}

std::unique_ptr<eng::EngineSystem> MakeRemoteConfigSystem(eng::Engine& engine) {
  return eng::MakeSystem<RemoteConfigSystem>(engine);
}

}  // namespace platform
