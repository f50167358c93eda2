#pragma once
// Run-time reward-car state that more than one screen reads: the gameplay controller's
// per-mode unlock counts (mode selection reads them too), its FPRestartC flag (mode selection
// sets it for plaza and pro-plaza) and the main menu's watched-video count (the gameplay HUD's
// restart reads it). They live here, below the game folders, so the gameplay, the main menu and
// mode selection share one copy. Nothing here is stored; every field is 0 or false when the app
// starts (and at every fresh run).

class RewardCarState {
 public:
  RewardCarState() = delete;

  // A reward car unlocked in this run, per mode: 0, 1 after car 1, 2 after car 2.
  static int plazeAd_Count;
  static int ProplazeAd_Count;
  static int ClassicAd_Count;
  static int TrickyAd_Count;

  // No car is to be handed back on a restart (GameManager::FPRestartC).
  static bool FPRestartC;

  // The main menu's rewarded videos watched toward its reward car (the menu's Ad_Counter).
  static int MainMenuAd_Counter;
};
