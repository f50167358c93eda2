#pragma once
// What a solid contact of the player's vehicle costs, and what follows when the health bar is
// empty; the order of a task's check points.
//
// Health is the HUD bar's fill, 1 (full) down to 0. PlayerCollision on the vehicle keeps a
// ContactGuard and a Health, asks ContactOutcomeFor on every contact and applies what it gets:
// the loss, the pedestrian's death, the guard, and after a second the failure that
// HealthFailureFor names. CheckPointRun is the state of one CheckPointManager.

#include <string>
#include <string_view>

#include "driving/model/modes.h"

namespace driving {

// Authored defaults of PlayerCollision.
inline constexpr float kDefaultReduceHealth = 0.25f;
inline constexpr float kDefaultMinSpeedForCollision = 10.0f;  // km/h, the car controller's unit
// Contacts are ignored for this long after the vehicle starts and after each counted contact.
inline constexpr float kContactGuardSeconds = 4.0f;
// The failure follows the contact that emptied the bar after this many game seconds.
inline constexpr float kHealthFailDelay = 1.0f;

// The remote hit counts divide the authored loss only within 1..100.
inline constexpr int kMinHitsToEmpty = 1;
inline constexpr int kMaxHitsToEmpty = 100;
// A pedestrian costs the remote share only within 0.1..1; otherwise the bar empties.
inline constexpr float kMinPedestrianShare = 0.1f;
inline constexpr float kMaxPedestrianShare = 1.0f;

// The loss per counted contact: the authored loss divided by the hit count when the count lies
// in 1..100, else the authored loss. It is always taken from the authored value, so a vehicle
// enabled again (after a revive) keeps the same share. A loss that is no number or below 0
// counts as 0: a contact never refills the bar.
float ContactLoss(float authoredReduceHealth, int hitsToEmpty);

// The hit count in force: "BossLvlNOH" in a boss level, else "NOH".
int HitsToEmpty(bool bossLevel, int NOH, int BossLvlNOH);

// The health after a pedestrian: the remote share within 0.1..1 comes off, any other share
// (or no number) empties the bar.
float HealthAfterPedestrian(float health, float RPBCH);

// The health after a loss, kept within 0..1.
float HealthAfterLoss(float health, float loss);

// The guard of the contacts: closed for kContactGuardSeconds of game time from Close().
class ContactGuard {
 public:
  void Close(double now) { openAt_ = now + kContactGuardSeconds; }
  bool IsClosed(double now) const { return now < openAt_; }
  double openAt() const { return openAt_; }

 private:
  double openAt_ = 0.0;
};

enum class ObstacleTag { Other, TrafficCar, Human, SafePoint };
ObstacleTag ObstacleTagOf(std::string_view tag);

struct ContactInput {
  DrivingMode mode = DrivingMode::None;
  bool unlimitedPower = false;  // god mode
  bool guardClosed = false;
  float speed = 0.0f;  // km/h, either direction
  float minSpeedForCollision = kDefaultMinSpeedForCollision;
  ObstacleTag tag = ObstacleTag::Other;
};

struct ContactOutcome {
  bool counts = false;      // vibrate, close the guard, test the bar
  bool loseHealth = false;  // the contact loss comes off (a pedestrian costs its own share)
  bool pedestrian = false;  // the other side dies and goes away
};

// Crane mode counts only traffic cars; plaza, pro-plaza, classic and tricky count everything
// but safe points, and a pedestrian costs its own share. Nothing counts in god mode, while the
// guard is closed, or at minSpeedForCollision or slower.
ContactOutcome ContactOutcomeFor(const ContactInput& in);

enum class FailureKind { Crane, Driving, Boss };
FailureKind FailureKindFor(DrivingMode mode, bool bossLevel);

struct HealthFailure {
  bool stopClockAndAudio = false;    // the gameplay controller's vehicle audio off, clock stopped
  bool revivePanel = false;          // open the revive offer (panel 10) instead of failing
  bool levelFail = false;            // the controller's (or the boss manager's) levelFail()
  bool failedByHealthEvent = false;  // modeName + n + "_Failed_By_Health"
  bool policeLightsOff = false;      // the current car's, when it is not a truck
};
HealthFailure HealthFailureFor(FailureKind kind, int ShowRevivePanel);

// The failure is armed by a counted contact that leaves the bar at 0 while the level has not
// failed yet (AgainHitNo, or BossAgainHitNo in a boss level).
bool ArmsFailure(float health, bool againHitNo);

// "_CP_" events: modeName + n + "_CP_" + k + "_collect" in a driving level (n the 1-based level
// number), b + "_CP_" + k + "_collect" in a boss level (b the 1-based boss level).
std::string CheckPointEventName(bool bossLevel, std::string_view modeName, int currentLevel,
                                int currentBossLevel, int taken);

// The run of one check point chain, taken strictly in order.
class CheckPointRun {
 public:
  // The run starts with the chain's child count; `current` as authored (0).
  void Start(int total) { totalCheckPoints = total < 0 ? 0 : total; }

  struct Step {
    int event = 0;         // > 0: send the event for this many taken points
    bool openBay = false;  // every point is taken: show the bay and enable its Parking
    int show = -1;         // >= 0: show this child
  };
  // setCurrentCheckPoint(): what to do for the current count.
  Step Current() const;
  // A vehicle entered child `index`: only the shown one counts. Returns whether it was taken
  // (then call Current() for the next step).
  bool Take(int index);

  bool done() const { return currentCheckPoint >= totalCheckPoints; }

  int totalCheckPoints = 0;
  int currentCheckPoint = 0;
};

}  // namespace driving
