#pragma once
// The boss manager's side of the contacts, the check points and the bays. A boss level's
// controller fills these when it comes up; an empty hook skips its step, so a boss level with
// no boss manager in the scene takes contacts and bays without failing or advancing anything.

#include <functional>

namespace eng {
class GameObject;
}

namespace driving {

struct BossLink {
  std::function<void()> levelFail;                   // the boss level's fail sequence
  std::function<eng::GameObject*()> currentParking;  // the boss task's bay
  std::function<int()> currentBossLevel;             // 0-based
  std::function<bool()> BossAgainHitNo;              // the boss level has failed already
  std::function<void()> nextTask;  // currentBossTask + 1, then BosslevelTaskCheck()
  // The empty bar opens the revive offer: the boss clock stops and the vehicle is silenced
  // until the revive or its refusal.
  std::function<void()> stopClockAndAudio;

  // The one link of the run (cleared when a fresh run starts).
  static BossLink& Get();
};

// The preference "bossMode" is 1: the scene plays a boss level.
bool BossLevel();

}  // namespace driving
