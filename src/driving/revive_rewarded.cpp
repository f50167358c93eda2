/*
 * Carries out the player's answer to the revive offer. ShowRewarded starts a video whose callbacks
 * lead to HealthReward, which restores play, or to NoHealthReward, which shows a notice; Cancel
 * fails the level, at once or after an interstitial. The answered_ flag ties these paths together:
 * OnEnable clears it, and the first reward or decline sets it. Boss levels go through
 * BossModeManager and BossLink, other levels through GameManager.
 */
#include "driving/revive_rewarded.h"

#include "driving/boss_link.h"
#include "driving/boss_mode_manager.h"
#include "driving/game_manager.h"
#include "driving/model/boss_rules.h"
#include "driving/player_collision.h"
#include "driving/ui_manager.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/time.h"
#include "platform/vehicle_kit.h"
#include "services/fb_analytics.h"
#include "services/veldrin_ads_helper_class.h"
#include "state/quillon_data_manager.h"

namespace driving {

namespace {

void SetActive(eng::GameObject* go, bool on) {
  if (go) go->SetActive(on);
}

// Builds the event name from the boss level or from the mode and level; a missing manager
// contributes 0 or an empty mode, and an empty name is not sent.
void Send(std::string_view suffix) {
  const bool boss = BossLevel();
  BossModeManager* bm = BossModeManager::Instance.get();
  GameManager* gm = GameManager::Instance.get();
  const std::string name =
      ReviveEventName(boss, bm ? bm->currentBossLevel : 0, gm ? gm->modeName() : std::string_view{},
                      gm ? gm->currentLevel : 0, suffix);
  if (name.empty()) return;
  if (auto* fb = FbAnalytics::Instance.get()) fb->LogEvent(name);
}

// Undoes the freeze that PlayerCollision::ArmFailure put on the car.
void CarMoves() {
  if (auto* car = platform::CarController::Current()) car->SetKinematic(false);
}

}  // namespace

void ReviveRewarded::Awake() {
  Instance.TakeLatest(this);
  Op("ShowRewarded", [this] { ShowRewarded(); });
  Op("Cancel", [this] { Cancel(); });
  Op("okbtn", [this] { okbtn(); });
}

void ReviveRewarded::OnEnable() {
  // Each showing of the offer takes one answer.
  answered_ = false;
  SetActive(NoRewardedPanel.get(), false);
}

// answered_ stays false while the video runs, so a video that pays nothing leaves the offer open
// for another try or a decline.
void ReviveRewarded::ShowRewarded() {
  if (answered_) return;
  if (!BossLevel())
    if (auto* gm = GameManager::Instance.get()) gm->ModeAnalytics();
  // The video can end after this component is gone, so the callbacks hold a Ref and test it
  // instead of using this.
  eng::Ref<ReviveRewarded> self(this);
  VeldrinAdsHelperClass::ShowRewardedVideo(
      [self] {
        if (auto* r = self.get()) r->HealthReward();
      },
      [self] {
        if (auto* r = self.get()) r->NoHealthReward();
      });
}

void ReviveRewarded::HealthReward() {
  if (answered_) return;
  // Set before the health is restored, so a second callback or a late Cancel finds the offer
  // already answered.
  answered_ = true;
  RegainHealth();
  Send("_Revive");
}

void ReviveRewarded::RegainHealth() {
  // A time-out leaves the time scale at 0, and the level would stay frozen without this.
  eng::Time::SetTimeScale(1.0f);
  PlayerCollision::SetHealth(1.0f);
  // SetHealth fills the bar even without a live vehicle component; Revived also drops a pending
  // failure, so an empty bar can fail the level again.
  if (auto* pc = PlayerCollision::instance.get()) pc->Revived();
  UIManager* ui = UIManager::Instance.get();
  GameManager* gm = GameManager::Instance.get();
  float shown = 0.0f;
  if (BossLevel()) {
    // The boss level plays on from its own whole timer (there is no driving level running
    // beside it to take one from).
    if (BossModeManager* bm = BossModeManager::Instance.get()) {
      // The full time goes in before StartTimer and is read back for the HUD. Without level
      // details the clock keeps the time it had.
      if (BMLevelDetails* l = bm->bosslevel()) bm->clock.gameplayTimer = l->timer;
      bm->disableVehicleAudioInBoss(true);
      bm->StartTimer();
      shown = bm->clock.gameplayTimer;
    }
  } else if (gm) {
    if (LevelDetailsObjects* l = gm->level()) gm->clock.gameplayTimer = l->timer;
    gm->disableVehicleAudio(true);
    gm->StartTimer();
    shown = gm->clock.gameplayTimer;
  }
  if (ui) {
    ui->setGamePlayTimer(shown);
    ui->activatingPanels(0);
    // Comes after the panel switch, so that the switch cannot undo it.
    if (gm && gm->isCraneLevel) SetActive(ui->MinimapCanvas.get(), true);
  }
  CarMoves();
}

// Does not count as an answer: the decline follows from okbtn, through Cancel.
void ReviveRewarded::NoHealthReward() {
  if (answered_) return;
  SetActive(NoRewardedPanel.get(), true);
}

void ReviveRewarded::okbtn() {
  SetActive(NoRewardedPanel.get(), false);
  SetActive(RewardedPanel.get(), false);
  Cancel();
}

void ReviveRewarded::Cancel() {
  if (answered_) return;
  answered_ = true;
  // The car is released on a decline as well, so it does not stay kinematic after the offer.
  CarMoves();
  const ServerGameData& r = QuillonDataManager::Data();
  const ReviveDecline plan =
      ReviveDeclinePlan(r.IntAdsOffDuringTest, r.LvlFail_Int, r.TimeOfIntAdLoading,
                        VeldrinAdsHelperClass::IsInterstitialAvailable());
  // With no interstitial to show, the level fails at once; otherwise the failure waits for the
  // planned delay.
  if (!plan.show) {
    LevelFail();
    return;
  }
  VeldrinAdsHelperClass::ShowInterstitial();
  // The game may be frozen (a time-out): the failure waits in real time.
  InvokeRealtime("LevelFail", plan.delay, [this] { LevelFail(); });
}

// Has no guard of its own: the level fails once per offer because Cancel checks answered_ before
// it calls or schedules this.
void ReviveRewarded::LevelFail() {
  if (BossLevel()) {
    if (const BossLink& link = BossLink::Get(); link.levelFail) link.levelFail();
  } else if (auto* gm = GameManager::Instance.get()) {
    gm->levelFail();
  }
  Send("_Failed_By_Health");
}

}  // namespace driving
