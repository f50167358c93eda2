/*
 * Defines the reward-car counts and the restart flag, and clears them at every fresh run.
 */
#include "state/reward_car_state.h"

#include "engine/fresh_run.h"

int RewardCarState::plazeAd_Count = 0;
int RewardCarState::ProplazeAd_Count = 0;
int RewardCarState::ClassicAd_Count = 0;
int RewardCarState::TrickyAd_Count = 0;
int RewardCarState::MainMenuAd_Counter = 0;
bool RewardCarState::FPRestartC = false;

namespace {

// A new field needs a line here too, or its value would carry over into the next run.
eng::FreshRun reset_([] {
  RewardCarState::plazeAd_Count = RewardCarState::ProplazeAd_Count = 0;
  RewardCarState::ClassicAd_Count = RewardCarState::TrickyAd_Count = 0;
  RewardCarState::MainMenuAd_Counter = 0;
  RewardCarState::FPRestartC = false;
});

}  // namespace
