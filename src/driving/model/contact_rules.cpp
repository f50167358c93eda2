/*
 * Turns one contact of the vehicle into plain values that the caller applies: whether it counts,
 * what comes off the health bar and which failure follows at empty. The contact functions keep no
 * state, so health, guard and mode are passed in each time. ContactOutcomeFor decides first, then
 * HealthAfterLoss or HealthAfterPedestrian gives the new bar, and ArmsFailure tests that result.
 * CheckPointRun is separate and holds its own count, which Take advances and Current translates
 * into the next step.
 */
#include "driving/model/contact_rules.h"

#include <algorithm>
#include <cmath>

namespace driving {

float ContactLoss(float authoredReduceHealth, int hitsToEmpty) {
  if (!std::isfinite(authoredReduceHealth) || authoredReduceHealth < 0.0f) return 0.0f;
  if (hitsToEmpty < kMinHitsToEmpty || hitsToEmpty > kMaxHitsToEmpty) return authoredReduceHealth;
  // An authored loss of 0.25 with 5 hits gives 0.05 per contact.
  return authoredReduceHealth / static_cast<float>(hitsToEmpty);
}

int HitsToEmpty(bool bossLevel, int NOH, int BossLvlNOH) {
  return bossLevel ? BossLvlNOH : NOH;
}

float HealthAfterLoss(float health, float loss) {
  // Both values are made finite before the clamp, because a NaN would pass through std::clamp and
  // stay in the bar.
  if (!std::isfinite(health)) health = 0.0f;
  if (!std::isfinite(loss) || loss < 0.0f) loss = 0.0f;
  return std::clamp(health - loss, 0.0f, 1.0f);
}

float HealthAfterPedestrian(float health, float RPBCH) {
  if (std::isfinite(RPBCH) && RPBCH >= kMinPedestrianShare && RPBCH <= kMaxPedestrianShare)
    return HealthAfterLoss(health, RPBCH);
  return 0.0f;
}

ObstacleTag ObstacleTagOf(std::string_view tag) {
  if (tag == "TrafficCar") return ObstacleTag::TrafficCar;
  if (tag == "human") return ObstacleTag::Human;
  if (tag == "safePoint") return ObstacleTag::SafePoint;
  return ObstacleTag::Other;
}

ContactOutcome ContactOutcomeFor(const ContactInput& in) {
  ContactOutcome out;
  if (in.unlimitedPower || in.guardClosed) return out;
  // A speed that is no number counts as standing still.
  const float speed = std::isfinite(in.speed) ? std::abs(in.speed) : 0.0f;
  // Written as a negation so that a NaN threshold also ends here, with nothing counted.
  if (!(speed > in.minSpeedForCollision)) return out;
  switch (in.mode) {
    case DrivingMode::Crane:
      if (in.tag != ObstacleTag::TrafficCar) return out;
      out.counts = out.loseHealth = true;
      return out;
    case DrivingMode::Plaza:
    case DrivingMode::ProPlaza:
    case DrivingMode::Classic:
    case DrivingMode::Tricky:
      if (in.tag == ObstacleTag::SafePoint) return out;
      out.counts = true;
      out.pedestrian = in.tag == ObstacleTag::Human;
      // A pedestrian contact counts but leaves loseHealth false, so the caller doesn't take the
      // ordinary loss on top of the pedestrian's share.
      out.loseHealth = !out.pedestrian;
      return out;
    case DrivingMode::None:
      return out;
  }
  return out;
}

FailureKind FailureKindFor(DrivingMode mode, bool bossLevel) {
  // Crane is tested first, so the boss flag has no effect in that mode.
  if (mode == DrivingMode::Crane) return FailureKind::Crane;
  return bossLevel ? FailureKind::Boss : FailureKind::Driving;
}

HealthFailure HealthFailureFor(FailureKind kind, int ShowRevivePanel) {
  HealthFailure f;
  f.revivePanel = ShowRevivePanel == 1;
  f.levelFail = !f.revivePanel;
  switch (kind) {
    case FailureKind::Crane:
      f.stopClockAndAudio = true;
      // Follows levelFail, so no failure event is asked for while the revive panel is offered.
      f.failedByHealthEvent = f.levelFail;
      f.policeLightsOff = true;
      break;
    case FailureKind::Driving:
      f.stopClockAndAudio = true;
      break;
    case FailureKind::Boss:
      break;
  }
  return f;
}

bool ArmsFailure(float health, bool againHitNo) {
  return health <= 0.0f && !againHitNo;
}

std::string CheckPointEventName(bool bossLevel, std::string_view modeName, int currentLevel,
                                int currentBossLevel, int taken) {
  // Boss level index 0 with 2 points taken gives "1_CP_2_collect".
  const std::string k = "_CP_" + std::to_string(taken) + "_collect";
  if (bossLevel) return std::to_string(currentBossLevel + 1) + k;
  if (modeName.empty()) return {};
  return std::string(modeName) + std::to_string(currentLevel + 1) + k;
}

CheckPointRun::Step CheckPointRun::Current() const {
  Step s;
  if (currentCheckPoint > 0) s.event = currentCheckPoint;
  // A chain with no points opens the bay on the first call, without an event.
  if (currentCheckPoint >= totalCheckPoints)
    s.openBay = true;
  else
    s.show = currentCheckPoint;
  return s;
}

bool CheckPointRun::Take(int index) {
  // Entering the same child twice is harmless: the count has moved on, so the old index no longer
  // matches.
  if (done() || index != currentCheckPoint) return false;
  ++currentCheckPoint;
  return true;
}

}  // namespace driving
