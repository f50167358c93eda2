/*
 * Turns a vehicle's collisions into health loss and, once the health is used up, into a delayed
 * failure or revive offer. OnCollisionEnter gathers the speed, mode, tag and guard state, lets
 * ContactOutcomeFor judge them, applies the losses and then asks ArmsFailure whether to call
 * ArmFailure. That freezes the car and schedules RunFailure, which Revived can still cancel. The
 * health is shared static state, so AnimatorControl can take a pedestrian's share without knowing
 * the vehicle.
 */
#include "driving/scene_calls.h"
#include "driving/player_collision.h"

#include <algorithm>
#include <cmath>

#include "driving/boss_link.h"
#include "driving/direction_arrow.h"
#include "driving/game_manager.h"
#include "driving/ui_manager.h"
#include "engine/animator.h"
#include "engine/fresh_run.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/particles.h"
#include "engine/physics.h"
#include "engine/time.h"
#include "engine/tween.h"
#include "engine/ui.h"
#include "platform/follow_camera.h"
#include "platform/vehicle_kit.h"
#include "services/fb_analytics.h"
#include "state/quillon_data_manager.h"
#include "state/selection.h"

namespace driving {

namespace {

// Without a HUD (a vehicle on its own in a test scene) the health lives here.
float g_ownHealth = 1.0f;
// The value outlives the vehicles that use it, so this registers a callback that puts it back to
// full.
eng::FreshRun ownHealthReset_([] { g_ownHealth = 1.0f; });

// The live remote record, or its built-in values while no manager lives.
const ServerGameData& Remote() {
  return QuillonDataManager::Data();
}

// The live game manager decides; without one the mode is worked out from the menus' flags.
DrivingMode PlayedMode() {
  if (auto* gm = GameManager::Instance.get()) return gm->mode();
  return FirstMode(calls::CurrentModeFlags());
}

}  // namespace

float PlayerCollision::Health() {
  if (auto* ui = UIManager::Instance.get())
    if (eng::Image* bar = ui->healthFillImage.get()) return bar->fillAmount;
  return g_ownHealth;
}

// Writes both places, so the vehicle's own value still matches if the HUD bar goes away and
// Health() falls back to it.
void PlayerCollision::SetHealth(float health) {
  g_ownHealth = health;
  if (auto* ui = UIManager::Instance.get())
    if (eng::Image* bar = ui->healthFillImage.get()) bar->fillAmount = health;
}

// Without the cancel, a failure armed just before the revive would still run. The car stays
// kinematic here; ReviveRewarded releases it.
void PlayerCollision::Revived() {
  SetHealth(1.0f);
  failurePending_ = false;
  CancelInvoke("HealthFailure");
}

void PlayerCollision::Awake() {
  instance.TakeLatest(this);
}

void PlayerCollision::OnEnable() {
  // The share comes from the authored loss each time, so a vehicle enabled again (a revive)
  // keeps the share the remote asks for.
  const ServerGameData& r = Remote();
  // Boss levels have a hit count of their own in the remote record, so both counts are passed
  // along with the flag.
  const int hits = HitsToEmpty(BossLevel(), r.NOH, r.BossLvlNOH);
  loss_ = ContactLoss(reduceHealth, hits);
  if (auto* ui = UIManager::Instance.get()) ui->ResetHealth();
  g_ownHealth = 1.0f;
  failurePending_ = false;
}

void PlayerCollision::Start() {
  vehicleScript = GetComponent<platform::CarController>();
  if (ArrowOld.get() && ArrowNew.get()) {
    oldDirectionArrow = ArrowOld->GetComponent<DirectionArrow>();
    newDirectionArrow = ArrowNew->GetComponent<DirectionArrow>();
  }
  // The guard starts closed, so contacts in the first 4 seconds after Start cost nothing.
  CanCollids();
}

// True means the guard is closed and contacts are to be ignored, the reverse of how the name
// reads.
bool PlayerCollision::CanCollid() const {
  return guard_.IsClosed(eng::Time::time());
}

void PlayerCollision::CanCollids() {
  guard_.Close(eng::Time::time());
}

void PlayerCollision::FixedUpdate() {
  if (auto* car = vehicleScript.get()) lastSpeed_ = car->speed();
}

// A contact that does not count returns early and leaves the guard as it was. A pedestrian's loss
// comes from HumanDead, so the health is tested for failure after both kinds of loss have been
// applied.
void PlayerCollision::OnCollisionEnter(const eng::Collision& c) {
  eng::GameObject* other = c.gameObject;
  if (!other) return;
  platform::CarController* car = vehicleScript.get();
  ContactInput in;
  in.mode = PlayedMode();
  in.unlimitedPower = GameManager::UnlimitedPower;
  in.guardClosed = CanCollid();
  // The speed going into the contact: the impact itself may already have slowed the car.
  in.speed = car ? std::max(std::abs(lastSpeed_), std::abs(car->speed())) : 0.0f;
  in.minSpeedForCollision = minSpeedForCollision;
  in.tag = ObstacleTagOf(other->tag);
  const ContactOutcome out = ContactOutcomeFor(in);
  if (!out.counts) return;
  if (out.loseHealth) {
    // Read and written through the shared health, so losses from earlier contacts add up.
    SetHealth(HealthAfterLoss(Health(), loss_));
    Knock(c);
  }
  if (out.pedestrian) {
    if (auto* walker = other->GetComponent<AnimatorControl>()) walker->HumanDead();
    // Tweens are stopped before the object is switched off, so none goes on moving a walker that
    // was hit.
    eng::Tween::StopAll(other);
    if (auto* box = other->GetComponent<eng::BoxCollider>()) box->SetEnabled(false);
    other->SetActive(false);
  }
  // Each counted contact closes the guard again, so one crash touching several colliders costs
  // health once.
  CanCollids();
  // Crane mode is ruled out first, so a boss flag that is set there does not choose the boss
  // failure.
  const bool boss = in.mode != DrivingMode::Crane && BossLevel();
  const BossLink& link = BossLink::Get();
  const bool againHitNo =
      boss ? (link.BossAgainHitNo && link.BossAgainHitNo()) : GameManager::AgainHitNo;
  // failurePending_ keeps later contacts from arming a second failure while one waits or its
  // revive offer is open.
  if (failurePending_ || !ArmsFailure(Health(), againHitNo)) return;
  ArmFailure(FailureKindFor(in.mode, boss));
}

void PlayerCollision::Knock(const eng::Collision& c) {
  if (eng::ParticleSystem* fx = sparks.get()) {
    // Thrown back off what was hit, and up.
    glm::vec3 away = c.normal;
    // Turns the normal towards the car. With a normal of (0,0,1) and the car at (0,0,-2) from the
    // contact point the dot product is -2, so the sparks fly along (0,0,-1) plus the lift.
    if (glm::dot(away, transform().position() - c.point) < 0.0f) away = -away;
    fx->EmitAt(sparkCount, c.point, away + glm::vec3(0.0f, 0.9f, 0.0f));
  }
  if (platform::FollowCamera* cam = followCamera.get()) cam->Shake(shakeStrength, shakeSeconds);
}

// The kind is captured now, so a mode change during the delay does not alter which failure runs.
// The invoke name must match the one Revived cancels.
void PlayerCollision::ArmFailure(FailureKind kind) {
  failurePending_ = true;
  if (auto* car = vehicleScript.get()) car->SetKinematic(true);
  Invoke("HealthFailure", kHealthFailDelay, [this, kind] { RunFailure(kind); });
}

void PlayerCollision::RunFailure(FailureKind kind) {
  // ShowRevivePanel is read when the delay ends, not when the failure was armed.
  const HealthFailure f = HealthFailureFor(kind, Remote().ShowRevivePanel);
  GameManager* gm = GameManager::Instance.get();
  if (f.stopClockAndAudio && gm) {
    gm->disableVehicleAudio(false);
    gm->StopTimer();
  }
  // The revive offer takes precedence; the level is failed here when no offer is made.
  if (f.revivePanel) {
    if (kind == FailureKind::Boss)
      if (const BossLink& link = BossLink::Get(); link.stopClockAndAudio) link.stopClockAndAudio();
    if (auto* ui = UIManager::Instance.get()) ui->activatingPanels(kRevivePanel);
  } else if (f.levelFail) {
    if (kind == FailureKind::Boss) {
      if (const BossLink& link = BossLink::Get(); link.levelFail) link.levelFail();
    } else if (gm) {
      gm->levelFail();
    }
  }
  if (f.failedByHealthEvent && gm) gm->SendLevelEvent("_Failed_By_Health");
  if (f.policeLightsOff && gm)
    if (auto* ctl = gm->vehicleController.get())
      if (auto* cfg = ctl->cameraConfig(); cfg && !cfg->isTruck) cfg->PoliceLightsOff();
}

// The new arrow gets the old one's target before it is shown. If either object lacks its
// DirectionArrow the swap still happens, without the copy.
void PlayerCollision::SetArrowtransform() {
  if (!ArrowOld.get() || !ArrowNew.get()) return;
  DirectionArrow* o = oldDirectionArrow.get();
  DirectionArrow* n = newDirectionArrow.get();
  if (o && n) n->targetPoint = o->targetPoint;
  ArrowNew->SetActive(true);
  ArrowOld->SetActive(false);
}

void AnimatorControl::HumanDead() {
  PlayerCollision::SetHealth(HealthAfterPedestrian(PlayerCollision::Health(), Remote().RPBCH));
  dead_ = true;
  if (auto* a = anim.get()) a->SetTrigger("dead");
}

// Sets a bool parameter, which holds until SetAnimatorTriggerOff clears it, unlike the one-shot
// trigger in HumanDead.
void AnimatorControl::SetAnimatorTriggerOn(std::string_view flag) {
  if (auto* a = anim.get()) a->SetBool(flag, true);
}

void AnimatorControl::SetAnimatorTriggerOff(std::string_view flag) {
  if (auto* a = anim.get()) a->SetBool(flag, false);
}

}  // namespace driving
