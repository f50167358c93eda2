/*
 * Starts the board shortly after its screen opens and takes it down when the screen is left. Show
 * schedules the start before the base class shows the screen, while Hide cancels that timer before
 * it switches anything off.
 */
#include "puzzle/game/game_screen.h"

#include "engine/game_object.h"
#include "puzzle/game/playing_manager.h"
#include "puzzle/game/popup_manager.h"
#include "puzzle/game/puzzle_services.h"
#include "puzzle/game/timer.h"

void GameScreen::Show(bool back, bool immediate) {
  SetUpBoard();
  Screen::Show(back, immediate);
}

void GameScreen::SetUpBoard() {
  Timer::Schedule(this, 0.04f, [this] {
    // The root goes active before PlayGame, so the board starts under an active object.
    if (playingObj) playingObj->SetActive(true);
    if (board) board->PlayGame(0.06f);
    puzzle::services::GameplayMusic();
  });
}

void GameScreen::Hide(bool back, bool immediate) {
  // A board start still waiting must not bring the board back after the screen was left.
  Timer::StopSchedule(this);
  if (playingObj) playingObj->SetActive(false);
  if (board) board->HideAllBlock();
  if (PopupManager* pm = PopupManager::Instance()) pm->HideAllPopup();
  Screen::Hide(back, immediate);
}

void GameScreen::VisibleBoardBG(bool v) {
  if (playingObj) playingObj->SetActive(v);
}
