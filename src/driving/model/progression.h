#pragma once
// What finishing or leaving a driving level writes into the preference store: the mode's
// progress key, the boss level after odd pro-plaza levels, and the reward-car stages that home
// and next settle.
//
// The rules work on the small IntPrefs interface; the gameplay controller and the HUD hand them
// an adapter over the engine's store (the tests a map), so the rules never see the engine.

#include <cstdint>
#include <string_view>

#include "driving/model/modes.h"

namespace driving {

// The integer side of the preference store; an absent key reads 0.
class IntPrefs {
 public:
  virtual ~IntPrefs() = default;
  virtual int32_t GetInt(std::string_view key) const = 0;
  virtual void SetInt(std::string_view key, int32_t value) = 0;
};

// "Mission_1_Levels" (crane) to "Mission_5_Levels" (tricky); "" with no mode.
std::string_view ProgressKey(DrivingMode mode);

// LevelProgession(): opens the next level of the mode when the finished level is the frontier
// (its index equals the stored value) and not the last of `recordCount`; a replayed older level,
// the last level and a level opened for one play by a rewarded video open nothing. After an odd
// pro-plaza level, "bossMode" = 1 (the next play is a boss level). Without a mode nothing is
// written (there is no key to raise).
void LevelProgession(IntPrefs& prefs, DrivingMode mode, int currentLevel, int recordCount);

// Home from gameplay (HomeBtnData): outside crane mode the first return home arms the main
// menu's reward-car offer ("HomeRwdP" 0 -> 1); then the pending reward cars are cleared as
// ClearPendingRewardCars does.
void HomeBtnPrefs(IntPrefs& prefs, DrivingMode mode);

// Next level or next mode: a reward car granted by an offer that has been shown ("HomeRwdP" or
// "RwdPAfterCS" at 2) is lent for one play only, so "NewCar2" / "NewCar3" go back to 0.
void ClearPendingRewardCars(IntPrefs& prefs);

}  // namespace driving
