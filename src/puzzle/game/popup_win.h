#pragma once
// The level-won popup: reveals the earned stars one after another and offers the next level.

#include <vector>

#include "engine/routine.h"
#include "puzzle/game/popup_manager.h"

namespace eng {
class Text;
}

class PopupWin : public Popup {
 public:
  struct Data {
    int stars = 0;
    int moves = 0;
    int bestMoves = 0;
  };
  std::vector<eng::GameObject*> stars;  // three star pictures, each with its pop animation
  eng::Text* moveText = nullptr;
  eng::Text* bestMoveText = nullptr;
  static constexpr float kStarInterval = 0.35f;

 protected:
  void OnShowing(const std::any& data) override;

 private:
  eng::Routine ShowStar(int count);
};
