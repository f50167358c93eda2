/*
 * Keeps the stock of hints and passes the help buttons on to the board. AddHint stores each change
 * it makes and redraws the label, so the preference and the text follow the number. A hint tap
 * spends from the stock, or asks for a rewarded video when nothing is left.
 */
#include "puzzle/game/booster_manager.h"

#include <string>

#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/ui.h"
#include "puzzle/game/playing_manager.h"
#include "puzzle/game/popup_manager.h"
#include "puzzle/game/puzzle_services.h"

void BoosterManager::Awake() {
  instance.Register(this);
  hintNumber = eng::PlayerPrefs::GetInt("Hint", testMode ? 300 : 2);
  if (hintNumber < 0) {
    // A damaged store must not show a negative stock (or ask for ads forever).
    eng::Log::Warn("[BoosterManager] preference \"Hint\" holds {}, below 0; reading 0", hintNumber);
    hintNumber = 0;
  }
  // Adding zero writes the default or corrected stock back to the preference and fills the label.
  AddHint(0);
}

void BoosterManager::AddHint(int number) {
  hintNumber += number;
  eng::PlayerPrefs::SetInt("Hint", hintNumber);
  UpdateTextHint();
}

void BoosterManager::UpdateTextHint() {
  if (!hintText) return;
  hintText->text = hintNumber == 0 ? std::string("AD") : std::to_string(hintNumber);
}

void BoosterManager::OnEventHint() {
  if (hintNumber > 0) {
    AddHint(-1);
    if (PlayingManager::instance) PlayingManager::instance->HintGame();
    return;
  }
  // The callbacks look the manager up again when the video ends instead of holding on to this
  // object. A reward takes the label from "AD" to "2".
  puzzle::services::ShowRewardedVideo(
      [] {
        if (instance) instance->AddHint();
      },
      [] {
        if (instance) instance->NoReward();
      });
}

void BoosterManager::NoReward() {
  if (PopupManager* pm = PopupManager::Instance()) pm->Show("notAvailable");
}

void BoosterManager::OnEventUndo() {
  if (PlayingManager::instance) PlayingManager::instance->UndoGame();
}

void BoosterManager::OnEventReplay() {
  if (PlayingManager::instance) PlayingManager::instance->ReplayGame(true);
}
