#pragma once
// The screen that holds the board.

#include "puzzle/game/screen_manager.h"

class PlayingManager;

class GameScreen : public Screen {
 public:
  eng::GameObject* playingObj = nullptr;  // the board's root
  PlayingManager* board = nullptr;

  void Show(bool back, bool immediate) override;
  void Hide(bool back, bool immediate) override;
  void SetUpBoard();
  void VisibleBoardBG(bool v);
};
