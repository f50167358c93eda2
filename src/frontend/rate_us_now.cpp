#include "frontend/rate_us_now.h"

#include <algorithm>
#include <string>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "services/fb_analytics.h"
#include "state/quillon_data_manager.h"

namespace {
constexpr float kReviewDelay = 0.5f;  // seconds between the stars lighting up and the request
}

void RateUsNow::Awake() {
  Instance.Register(this);
}

void RateUsNow::InAppReviewRequest(int stars) {
  if (pending_) return;  // the review service is answering the last rating
  const int count = std::clamp(stars, 1, static_cast<int>(std::max<size_t>(Stars.size(), 1)));
  for (size_t i = 0; i < Stars.size(); ++i)
    if (auto* s = Stars[i].get()) s->SetActive(static_cast<int>(i) < count);
  if (count < QuillonDataManager::Data().NoOfStarsForRateusCall) {
    ShowDataAfterRateus();
    HidePanel();
    eng::PlayerPrefs::SetInt("rateus", 1);
  } else {
    pending_ = true;
    // Real time: the level-end screens may have stopped the game clock.
    InvokeRealtime("ShowGoogleReviewPanal", kReviewDelay, [this] { ShowGoogleReviewPanal(); });
  }
  FbAnalytics::Send("RateUs" + std::to_string(count));
}

void RateUsNow::ShowGoogleReviewPanal() {
  pending_ = true;
  StartRoutine(ReviewRoutine());
}

eng::Routine RateUsNow::ReviewRoutine() {
  // The tasks live in members: a routine's waits capture nothing but `this`.
  _reviewManager = platform::InAppReview::RequestReviewFlow();
  co_await eng::WaitUntil([this] { return !_reviewManager || _reviewManager->IsDone(); });
  if (!_reviewManager || !_reviewManager->ok()) {
    // The panel stays open and nothing is stored: the player may rate again or close it.
    eng::Log::Warn("[RateUsNow] no review prompt: {}",
                   _reviewManager ? _reviewManager->error() : std::string("no answer"));
    pending_ = false;
    co_return;
  }
  _playReviewInfo = std::make_unique<platform::ReviewInfo>(_reviewManager->info());
  ShowDataAfterRateus();
  HidePanel();
  eng::PlayerPrefs::SetInt("rateus", 1);
  FbAnalytics::Send("GoogleRatingShow");
  launch_ = platform::InAppReview::LaunchReviewFlow(*_playReviewInfo);
  co_await eng::WaitUntil([this] { return launch_->IsDone(); });
  _playReviewInfo.reset();
  if (launch_->ok()) {
    eng::PlayerPrefs::SetInt("ShowGoogleRating", 1);
  } else {
    eng::Log::Warn("[RateUsNow] the review prompt ended with an error: {}", launch_->error());
  }
  launch_.reset();
  pending_ = false;
}

void RateUsNow::close() {
  for (auto& s : Stars)
    if (auto* go = s.get()) go->SetActive(false);
  ShowDataAfterRateus();
  HidePanel();
  FbAnalytics::Send("RateUsClose");
}

void RateUsNow::ShowDataAfterRateus() {
  if (showLevelEnd) showLevelEnd();
}

void RateUsNow::HidePanel() {
  if (auto* p = panel.get()) p->SetActive(false);
}
