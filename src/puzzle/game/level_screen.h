#pragma once
// The level list of the chosen pack: pages of seven entries in a paged view per pack. Three
// page views are reused for every page: they always cover the current page and its two
// neighbours.

#include <functional>
#include <vector>

#include "puzzle/game/level_page.h"
#include "puzzle/game/screen_manager.h"

class ScrollSnapRect;
namespace eng {
class Text;
}

class LevelScreen : public Screen {
 public:
  // Builds a page view (with its seven entries not yet made) under `parent`.
  std::function<LevelPage*(eng::GameObject* parent)> levelPagePrefab;
  std::vector<eng::GameObject*> levelsScrollRect;  // per pack: its scroll view
  std::vector<ScrollSnapRect*> scrollSnapRects;    // per pack: the paged control on it
  std::vector<LevelPageContainer> levelPageContainers;
  eng::Text* title = nullptr;
  eng::Text* pageText = nullptr;
  eng::Text* starInGameMode = nullptr;
  int currentPositionMode = 0;

  void Initialize() override;
  void Show(bool back, bool immediate) override;
  void ShowCurrentLevelPage(int position);
  void ResetAllPage();
  void ResetPage();
  void ResetLevelsAfterUnlock() { ResetAllPage(); }
  void UpdatePageText();
  // Paging buttons.
  void NextPage();
  void PreviousPage();

 private:
  ScrollSnapRect* Control() const;
  void ShowSlot(LevelPage* view, int slot);
};
