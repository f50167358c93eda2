/*
 * Keeps one process-wide record of the user, the listeners and whether the store is open, and
 * turns Open and Close into jobs posted to the main thread. A listener is looked up when the job
 * runs, not when it is posted, so one set in between is still called. Each job carries the number
 * of the run it was posted in and does nothing once another run has begun.
 */
#include "platform/rewards_store.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/fresh_run.h"
#include "engine/log.h"
#include "platform/main_thread.h"
#include "platform/settings.h"

namespace platform {

namespace {

struct State {
  std::string userId;
  std::function<void()> ready, exit;
  std::function<void(const std::string&)> exchanged;
  bool open = false;
};

State& S() {
  static State s;
  return s;
}

eng::FreshRun reset_([] { S() = State{}; });

}  // namespace

void RewardsStore::SetUserId(const std::string& id) {
  S().userId = id;
  eng::Log::Info("[RewardsStore] user id {}", id);
}

const std::string& RewardsStore::UserId() {
  return S().userId;
}

void RewardsStore::OnStoreReady(std::function<void()> fn) {
  S().ready = std::move(fn);
}
void RewardsStore::OnStoreExit(std::function<void()> fn) {
  S().exit = std::move(fn);
}
void RewardsStore::OnCurrencyExchanged(std::function<void(const std::string&)> fn) {
  S().exchanged = std::move(fn);
}

void RewardsStore::Open() {
  if (S().open) return;
  S().open = true;
  eng::Log::Info("[RewardsStore] opened for user {}", S().userId);
  const unsigned run = eng::FreshRun::Run();
  MainThread::Post([run] {
    if (run == eng::FreshRun::Run() && S().ready) S().ready();
  });
  std::string report = Settings::GetString("rewardsStore.report");
  const double earned = Settings::GetNumber("rewardsStore.currencyEarned", 0.0);
  // 2.7 earned is reported as 2, since the cast drops the fraction, and 0.5 sends nothing. The cap
  // of 1e15 keeps the cast within long long.
  if (report.empty() && earned >= 1.0 && std::isfinite(earned))
    report = fmt::format(R"({{"userId": "{}", "currencyEarned": {}}})", S().userId,
                         static_cast<long long>(std::min(earned, 1e15)));
  if (report.empty()) return;
  MainThread::Post([run, report] {
    if (run != eng::FreshRun::Run() || !S().exchanged) return;
    eng::Log::Info("[RewardsStore] currency exchanged");
    S().exchanged(report);
  });
}

void RewardsStore::Close() {
  if (!S().open) return;
  S().open = false;
  eng::Log::Info("[RewardsStore] closed");
  const unsigned run = eng::FreshRun::Run();
  MainThread::Post([run] {
    if (run == eng::FreshRun::Run() && S().exit) S().exit();
  });
}

bool RewardsStore::IsOpen() {
  return S().open;
}

}  // namespace platform
