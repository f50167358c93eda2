/*
 * Runs the life of a lent reward car through preference keys and flags. RewardOfferFor decides
 * whether a car is offered, RewardCarVideoWatched counts videos and sets a pending key, and
 * RewardCarHandOver consumes that key when the car is given. On a restart RewardCarHandBack sets
 * the key again, so the next hand-over can lend the same car. FPRestartC links the last two: false
 * means a car was handed over.
 */
#include "driving/model/reward_rules.h"

#include <algorithm>

namespace driving {

bool LendsRewardCars(DrivingMode mode) {
  return RewardCountIndex(mode) >= 0;
}

// A negative result means the mode lends no cars, which is how LendsRewardCars tests it; check it
// before using it as an index.
int RewardCountIndex(DrivingMode mode) {
  switch (mode) {
    case DrivingMode::Plaza:
      return static_cast<int>(RewardCountSlot::Plaza);
    case DrivingMode::ProPlaza:
      return static_cast<int>(RewardCountSlot::ProPlaza);
    case DrivingMode::Classic:
      return static_cast<int>(RewardCountSlot::Classic);
    case DrivingMode::Tricky:
      return static_cast<int>(RewardCountSlot::Tricky);
    case DrivingMode::Crane:
    case DrivingMode::None:
      break;
  }
  return -1;
}

std::string_view OfferStageKey(DrivingMode mode) {
  switch (mode) {
    case DrivingMode::Plaza:
      return "plazeAd_Lvl_Count";
    case DrivingMode::ProPlaza:
      return "promodeAd_Lvl_Count";
    case DrivingMode::Classic:
      return "ClassicmodeAd_Lvl_Count";
    case DrivingMode::Tricky:
      return "TrickymodeAd_Lvl_Count";
    case DrivingMode::Crane:
    case DrivingMode::None:
      break;
  }
  return {};
}

// The remote counts apply only to the first two levels of a lending mode; everything else keeps
// the authored count.
int RewardVideosNeeded(DrivingMode mode, int currentLevel, const RewardCarRemote& remote,
                       int authored) {
  if (!LendsRewardCars(mode)) return authored;
  if (currentLevel == 0) return remote.car1Videos;
  if (currentLevel == 1) return remote.car2Videos;
  return authored;
}

// Consumes at most one pending key per call, the lowest numbered first, so with NewCar0 and
// NewCar2 both at 1 the second waits for a later call.
HandOver RewardCarHandOver(IntPrefs& prefs, int currentLevel, RewardFlags& flags) {
  HandOver h;
  if (prefs.GetInt("NewCar0") == 1) {
    h.rule = HandOverRule::NewCar0;
    flags.MMRwdCarH = flags.MMRwdCarCS = false;
    prefs.SetInt("NewCar0", 0);
    // The key is already spent here: on a level outside this range no entry is chosen and
    // FPRestartC keeps its earlier value.
    if (currentLevel == 0 || currentLevel == 1) {
      h.entry = kRewardCar1;
      flags.FPRestartC = false;
    }
    h.resetAdCount = true;
  } else if (prefs.GetInt("NewCar1") == 1) {
    h.rule = HandOverRule::NewCar1;
    flags.MMRwdCarH = flags.MMRwdCarCS = false;
    prefs.SetInt("NewCar1", 0);
    if (currentLevel == 1 || currentLevel == 2) {
      h.entry = kRewardCar2;
      flags.FPRestartC = false;
    }
    h.resetAdCount = true;
  } else if (prefs.GetInt("NewCar2") == 1) {
    h.rule = HandOverRule::NewCar2;
    prefs.SetInt("NewCar2", 0);
    // Remembers which offer the car came from, since RewardCarHandBack has no level or count to
    // tell it by.
    flags.MMRwdCarH = true;
    flags.MMRwdCarCS = false;
    h.entry = kHomeOfferCar;
    flags.FPRestartC = false;
    h.resetAdCount = true;
  } else if (prefs.GetInt("NewCar3") == 1) {
    h.rule = HandOverRule::NewCar3;
    prefs.SetInt("NewCar3", 0);
    flags.MMRwdCarH = false;
    flags.MMRwdCarCS = true;
    h.entry = kAfterConsentCar;
    flags.FPRestartC = false;
    h.resetAdCount = true;
  } else {
    // No car was lent, which shuts the first branch of RewardCarHandBack.
    flags.FPRestartC = true;
  }
  return h;
}

void ClearRestartFlags(RewardFlags& flags) {
  flags.FailRestart = flags.PauseRestart = false;
}

// The upper bounds let the second car be offered whether or not the first was taken: on level 1,
// NewCar of 0 or 1 both pass, 2 does not.
RewardOffer RewardOfferFor(DrivingMode mode, int currentLevel, int NewCar, int modeCount,
                           int offerStage, const RewardCarRemote& remote) {
  if (!LendsRewardCars(mode)) return RewardOffer::None;
  if (NewCar == 0 && currentLevel == 0 && modeCount == 0 && offerStage == 0 &&
      remote.car1Switch == 1)
    return RewardOffer::Car1;
  if (NewCar <= 1 && currentLevel == 1 && modeCount <= 1 && offerStage <= 1 &&
      remote.car2Switch == 1)
    return RewardOffer::Car2;
  return RewardOffer::None;
}

RewardCarWatch RewardCarVideoWatched(IntPrefs& prefs, int currentLevel, int& Ad_Count,
                                     int videosNeeded, int* modeCount) {
  RewardCarWatch w;
  Ad_Count += 1;
  // With two videos needed, the first watch returns here with nothing unlocked and the second goes
  // on.
  if (Ad_Count < videosNeeded) return w;
  w.unlocked = true;
  // Counts the unlock even on levels past 1, where neither grant below applies.
  prefs.SetInt("NewCar", prefs.GetInt("NewCar") + 1);
  if (prefs.GetInt("NewCar0") == 0 && currentLevel == 0) {
    prefs.SetInt("NewCar0", 1);
    w.granted = HandOverRule::NewCar0;
    w.eventSuffix = "_RwdCar1_Unlock";
    // The pointer is optional. A mode count of 1 rules out Car1 in RewardOfferFor but still allows
    // Car2; 2 rules out both.
    if (modeCount) *modeCount = 1;
  }
  if (prefs.GetInt("NewCar1") == 0 && currentLevel == 1) {
    prefs.SetInt("NewCar1", 1);
    w.granted = HandOverRule::NewCar1;
    w.eventSuffix = "_RwdCar2_Unlock";
    if (modeCount) *modeCount = 2;
  }
  return w;
}

// As offerStage in RewardOfferFor, 1 closes the first offer and 2 closes both. Later levels leave
// the stored stage alone.
void StoreOfferStage(IntPrefs& prefs, DrivingMode mode, int currentLevel) {
  const std::string_view key = OfferStageKey(mode);
  if (key.empty()) return;
  if (currentLevel == 1)
    prefs.SetInt(key, 2);
  else if (currentLevel == 0)
    prefs.SetInt(key, 1);
}

HandBack RewardCarHandBack(IntPrefs& prefs, int currentLevel, RewardFlags& flags,
                           const RewardCounts& counts, int mainMenuAdCounter, bool& CarSelection) {
  auto any = [&counts](int v) {
    return std::find(counts.begin(), counts.end(), v) != counts.end();
  };
  HandBack stored = HandBack::Nothing;
  // Both restart flags are cleared on entry, even if no case below matches, so one restart hands
  // back at most one car and the last block is skipped.
  if ((flags.FailRestart || flags.PauseRestart) && !flags.FPRestartC) {
    flags.FailRestart = flags.PauseRestart = false;
    // The order matters: on level 1 with both 1 and 2 among the counts, NewCar0 wins. On level 2 a
    // 1 no longer counts, but a 2 still gives NewCar1.
    if (currentLevel < 2 && any(1)) {
      prefs.SetInt("NewCar0", 1);
      stored = HandBack::NewCar0;
    } else if (currentLevel <= 2 && any(2)) {
      prefs.SetInt("NewCar1", 1);
      stored = HandBack::NewCar1;
    } else if (flags.MMRwdCarH) {
      prefs.SetInt("NewCar2", 1);
      flags.MMRwdCarH = false;
      stored = HandBack::NewCar2;
    } else if (flags.MMRwdCarCS) {
      prefs.SetInt("NewCar3", 1);
      flags.MMRwdCarCS = false;
      stored = HandBack::NewCar3;
    } else if (flags.CarFromStore) {
      CarSelection = true;
      stored = HandBack::PickedCar;
    }
  }
  // Reached with a restart flag still set only when FPRestartC is true, that is, when no car was
  // lent for the play.
  if ((flags.FailRestart || flags.PauseRestart) && mainMenuAdCounter >= 2) {
    flags.FailRestart = flags.PauseRestart = false;
    prefs.SetInt("NewCar2", 1);
    stored = HandBack::MainMenuCar;
  }
  return stored;
}

bool GodModeOfferShown(int GM_Panel) {
  return GM_Panel == 1;
}

// The count is raised before the comparison, so a requirement of 3 is met by the third video if
// the count began at 0.
bool GodModeVideoWatched(int& Ad_CountFG, int GM_QRV) {
  Ad_CountFG += 1;
  return Ad_CountFG >= GM_QRV;
}

}  // namespace driving
