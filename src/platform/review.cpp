/*
 * Both flow calls settle their outcome at once from settings and hand back a task that already
 * holds it; only the finish time still lies ahead. Nothing runs in the background, since IsDone
 * just compares the clock with that time. The info of a granted request has to be passed on to the
 * launch.
 */
#include "platform/review.h"

#include <atomic>

#include "engine/log.h"
#include "engine/time.h"
#include "platform/settings.h"

namespace platform {
namespace {

// Starts at 1 because LaunchReviewFlow takes an id of 0 or below as no grant.
std::atomic<int> g_nextId{1};
std::atomic<int> g_launched{0};

double Now() {
  return eng::Time::unscaledTimeAsDouble();
}

bool SettingSaysOk(const char* key) {
  // A key that is set to empty text is not missing, so it warns and fails.
  std::string v = Settings::GetString(key, "ok");
  if (v == "ok") return true;
  if (v != "fail")
    eng::Log::Warn("[Review] setting '{}' is '{}', not ok or fail; taking fail", key, v);
  return false;
}

}  // namespace

std::shared_ptr<ReviewTask> InAppReview::Make(bool ok, std::string error, ReviewInfo info,
                                              double latency) {
  auto t = std::make_shared<ReviewTask>();
  t->ok_ = ok;
  t->error_ = std::move(error);
  t->info_ = info;
  t->doneAt_ = Now() + latency;
  return t;
}

bool ReviewTask::IsDone() const {
  return Now() >= doneAt_;
}

std::shared_ptr<ReviewTask> InAppReview::RequestReviewFlow() {
  bool ok = SettingSaysOk("review.request");
  ReviewInfo info;
  if (ok) info.id = g_nextId++;
  auto t = Make(ok, ok ? "" : "the review service refused the request (review.request)", info,
                Settings::GetNumber("review.latency", 0.3));
  eng::Log::Info("[Review] review flow requested: {}", ok ? "granted" : t->error());
  return t;
}

std::shared_ptr<ReviewTask> InAppReview::LaunchReviewFlow(const ReviewInfo& info) {
  if (info.id <= 0) {
    eng::Log::Warn("[Review] review flow launched without review information");
    return Make(false, "no review information", info, 0.0);
  }
  bool ok = SettingSaysOk("review.launch");
  auto t = Make(ok, ok ? "" : "the review flow ended with an error (review.launch)", info,
                Settings::GetNumber("review.latency", 0.3));
  // Counted at the launch itself, before the task's latency has passed.
  if (ok) ++g_launched;
  eng::Log::Info("[Review] review flow {} launched: {}", info.id, ok ? "ok" : t->error());
  return t;
}

int InAppReview::launchedCount() {
  return g_launched;
}

}  // namespace platform
