#pragma once
// The reward cars and god mode of the driving modes, as rules without objects.
//
// In plaza, pro-plaza, classic and tricky mode the end of level index 0 offers reward car 1 and
// the end of level index 1 reward car 2, each for a number of rewarded videos. An unlocked car
// ("NewCar0" / "NewCar1") is handed over by the next gameplay scene for the early levels; the
// main menu's two offers lend their cars ("NewCar2", "NewCar3") for the next level. A car that
// was handed over is handed back after a restart caused by a failure or a pause. The god-mode
// offer trades videos for unlimited health in the current level.
//
// The gameplay controller keeps the run's static bookkeeping (RewardFlags, the per-mode counts)
// and passes it in; the rules read and write the preference store through IntPrefs.

#include <array>
#include <string_view>

#include "driving/model/modes.h"
#include "driving/model/progression.h"

namespace driving {

// The entries of a mode's Selected_Car list.
inline constexpr int kRewardCar1 = 0;          // driven after "NewCar0"
inline constexpr int kRewardCar2 = 1;          // driven after "NewCar1"
inline constexpr int kRewardShowcase1 = 2;     // shown in the car 1 offer
inline constexpr int kRewardShowcase2 = 3;     // shown in the car 2 offer
inline constexpr int kAfterConsentCar = 4;     // lent by the main menu's after-consent offer
inline constexpr int kHomeOfferCar = 5;        // lent by the main menu's home offer
inline constexpr int kSelectedCarEntries = 6;  // every lending mode authors all six

// The god-mode offer's HUD panel.
inline constexpr int kGodModePanel = 15;
// The god-mode offer comes this long after the objective panel closes.
inline constexpr float kGodModeOfferDelay = 0.26f;

// Whether a mode lends reward cars (plaza, pro-plaza, classic, tricky); crane mode does not.
bool LendsRewardCars(DrivingMode mode);

// The per-mode static count: 0, or 1 after car 1, 2 after car 2 was unlocked in this run. The
// counts of the four lending modes, in the order plaza, pro-plaza, classic, tricky.
enum class RewardCountSlot { Plaza = 0, ProPlaza = 1, Classic = 2, Tricky = 3 };
using RewardCounts = std::array<int, 4>;
// The slot of a lending mode; -1 for any other mode.
int RewardCountIndex(DrivingMode mode);

// "plazeAd_Lvl_Count", "promodeAd_Lvl_Count", "ClassicmodeAd_Lvl_Count",
// "TrickymodeAd_Lvl_Count": 1 after the car 1 offer of that mode was closed, 2 after the car 2
// offer. Empty for a mode without offers.
std::string_view OfferStageKey(DrivingMode mode);

// The remote values of the current mode's offers (the caller picks the mode's fields).
struct RewardCarRemote {
  int car1Videos = 1;  // RwdCar1_GP_<Mode>_RewardAdQty
  int car2Videos = 1;  // RwdCar2_GP_<Mode>_RewardAdQty
  int car1Switch = 1;  // RwdCar1_GP_<Mode>_PanelOnOff
  int car2Switch = 1;  // RwdCar2_GP_<Mode>_PanelOnOff
};

// GetRewardedAdvalueFrmRC(): the videos the offered car needs. Level index 0 needs the car 1
// count, index 1 the car 2 count; other levels and modes keep `authored`.
int RewardVideosNeeded(DrivingMode mode, int currentLevel, const RewardCarRemote& remote,
                       int authored);

// The run's static bookkeeping of the gameplay controller (nothing of it is stored).
struct RewardFlags {
  bool FailRestart = false;   // the level failed
  bool PauseRestart = false;  // the pause button was pressed in this level
  bool FPRestartC = false;    // no car is to be handed back on restart
  bool MMRwdCarH = false;     // the home offer's car ("NewCar2") is in use
  bool MMRwdCarCS = false;    // the after-consent offer's car ("NewCar3") is in use
  bool CarFromStore = false;  // the picked car drove under its mode's random-change switch
};

// Which hand-over rule applied at the scene start.
enum class HandOverRule { None, NewCar0, NewCar1, NewCar2, NewCar3 };
struct HandOver {
  HandOverRule rule = HandOverRule::None;
  // The Selected_Car entry every task drives, or -1: the tasks keep their own vehicles (no
  // flag was set, or a car 1 / car 2 flag was used up on a level it does not serve).
  int entry = -1;
  bool resetAdCount = false;  // Ad_Count = 0
};

// The hand-over at a scene start in a lending mode when the player picked no car: the first of
// "NewCar0" .. "NewCar3" that is 1 is cleared and its car lent. Car 1 serves level indices 0 and
// 1, car 2 indices 1 and 2 (on another level the flag is used up, the car is not lent and
// FPRestartC keeps its value); the main-menu cars serve any level. With no flag FPRestartC is
// set: a restart hands nothing back.
HandOver RewardCarHandOver(IntPrefs& prefs, int currentLevel, RewardFlags& flags);

// The restart flags describe the level being played: a new scene starts with neither set, so a
// flag of an earlier level (a pause, a failure that handed nothing back) cannot hand a car back
// after a restart of this one.
void ClearRestartFlags(RewardFlags& flags);

enum class RewardOffer { None, Car1, Car2 };
// The offer at the level's completion. Car 1 after level index 0 while no reward car has been
// unlocked ("NewCar" 0), none in this mode in this run (count 0), its offer was never closed
// (stage 0) and its switch is 1; else car 2 after level index 1 while "NewCar" <= 1, count <= 1,
// stage <= 1 and its switch is 1. Never in crane mode or without a mode.
RewardOffer RewardOfferFor(DrivingMode mode, int currentLevel, int NewCar, int modeCount,
                           int offerStage, const RewardCarRemote& remote);

// One rewarded video watched for the offered car.
struct RewardCarWatch {
  bool unlocked = false;  // the count was reached: hide the button, show the particles
  // Which flag the unlock set: "NewCar0" (car 1) or "NewCar1" (car 2); None when neither fit.
  HandOverRule granted = HandOverRule::None;
  std::string_view eventSuffix;  // "_RwdCar1_Unlock" / "_RwdCar2_Unlock" (after modeName)
};
// UnlockCarByRwd(): Ad_Count += 1; once it reaches `videosNeeded`, "NewCar" += 1 and, at level
// index 0 with "NewCar0" 0, "NewCar0" = 1 and the mode's count 1; at level index 1 with
// "NewCar1" 0, "NewCar1" = 1 and the mode's count 2. `modeCount` is the current mode's slot
// (untouched when null).
RewardCarWatch RewardCarVideoWatched(IntPrefs& prefs, int currentLevel, int& Ad_Count,
                                     int videosNeeded, int* modeCount);

// check_UnlockPanel_HMTO(): closing the offer stores the mode's stage, 1 after level index 0 and
// 2 after level index 1; other levels store nothing.
void StoreOfferStage(IntPrefs& prefs, DrivingMode mode, int currentLevel);

// What the hand-back on a restart stored.
enum class HandBack { Nothing, NewCar0, NewCar1, NewCar2, NewCar3, PickedCar, MainMenuCar };
// The HUD's restart paths, right after the reload starts. After a failure or a pause, when the
// level drove a lent car (FPRestartC false): both flags are cleared and, by the counts of all
// four modes, level index < 2 with any count 1 stores "NewCar0" = 1, else level index <= 2 with
// any count 2 stores "NewCar1" = 1, else the main-menu car in use is stored again ("NewCar2" /
// "NewCar3", its flag cleared), else a picked car that drove under the random-change switch is
// picked again (`CarSelection` = true). Then, when a flag is still set and the main menu's video
// count `mainMenuAdCounter` is 2 or more, both are cleared and "NewCar2" = 1.
HandBack RewardCarHandBack(IntPrefs& prefs, int currentLevel, RewardFlags& flags,
                           const RewardCounts& counts, int mainMenuAdCounter, bool& CarSelection);

// The god-mode offer shows only with its switch GM_Panel at 1.
bool GodModeOfferShown(int GM_Panel);
// UnlockGdgtByRwd(): Ad_CountFG += 1; true (god mode on) once it reaches GM_QRV, so with
// GM_QRV at 0 or 1 the first video grants it.
bool GodModeVideoWatched(int& Ad_CountFG, int GM_QRV);

}  // namespace driving
