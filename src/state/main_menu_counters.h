#pragma once
// The main menu's run-long counter that gameplay reads too: rewarded videos watched toward the
// main menu's reward car. It lives here, below both, so that the gameplay side can read it
// without reaching into the menus; MainMenu::Ad_Counter is the same variable. Not stored: 0 at
// every fresh run.

class MainMenuCounters {
 public:
  static int Ad_Counter;
};
