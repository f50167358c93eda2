#pragma once
// Stand-in for the store's in-app review service. A request for a review flow answers after a
// short latency with review information or an error; launching the flow with that information
// completes with or without an error. The answers come from settings, so that both ways are
// played: "review.request" and "review.launch" ("ok", the default, or "fail"), and
// "review.latency" (seconds of real time, default 0.3). Each step is logged.

#include <memory>
#include <string>

namespace platform {

struct ReviewInfo {
  int id = 0;  // one per granted request
};

// One step of the review service; done once its latency has passed on the engine's real clock.
class ReviewTask {
 public:
  bool IsDone() const;
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  const ReviewInfo& info() const { return info_; }

 private:
  friend class InAppReview;
  double doneAt_ = 0.0;
  bool ok_ = false;
  std::string error_;
  ReviewInfo info_;
};

class InAppReview {
 public:
  InAppReview() = delete;

  static std::shared_ptr<ReviewTask> RequestReviewFlow();
  // A flow launched without granted information fails at once.
  static std::shared_ptr<ReviewTask> LaunchReviewFlow(const ReviewInfo& info);

  // Flows launched without error in this process (what a test reads back).
  static int launchedCount();

 private:
  static std::shared_ptr<ReviewTask> Make(bool ok, std::string error, ReviewInfo info,
                                          double latency);
};

}  // namespace platform
