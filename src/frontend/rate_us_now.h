#pragma once
// The rating panel after a completed level: one to five stars. A low rating closes it for good;
// a high one asks the store's review service for its prompt, and only once the service has
// granted it is the panel closed for good and the prompt launched. Closing without a rating
// lets the panel come back after a later level.
//
// The component sits on a holder that stays active (the panel is its child `RateUsPanel`), so
// that the review routine outlives the panel it hides. The level-end panel it shows again
// belongs to the gameplay HUD: the scene gives the way to show it as `showLevelEnd`.

#include <functional>
#include <memory>
#include <vector>

#include "engine/component.h"
#include "engine/instance_slot.h"
#include "engine/routine.h"
#include "platform/review.h"

class RateUsNow : public eng::Behaviour {
 public:
  static inline eng::InstanceSlot<RateUsNow> Instance;

  std::vector<eng::Ref<eng::GameObject>> Stars;  // the five lit stars, index 0 to 4
  eng::Ref<eng::GameObject> offstars;            // the unlit row under them
  eng::Ref<eng::GameObject> panel;               // the rating panel (hidden by the answers)
  // The review prompt's state: the service's answer, kept while its flow is launched.
  std::shared_ptr<platform::ReviewTask> _reviewManager;
  std::unique_ptr<platform::ReviewInfo> _playReviewInfo;
  // Shows the level-end panel again (5 after the mode's last level, else 2) and the rectangle
  // ads; set by the scene.
  std::function<void()> showLevelEnd;

  void InAppReviewRequest(int stars);
  void close();
  void ShowGoogleReviewPanal();
  void ShowDataAfterRateus();

  // A review request is under way (its taps are not taken again until it answers).
  bool reviewPending() const { return pending_; }

 protected:
  void Awake() override;

 private:
  eng::Routine ReviewRoutine();
  void HidePanel();
  std::shared_ptr<platform::ReviewTask> launch_;
  bool pending_ = false;
};
