/*
 * Opens the pack list and holds two small helpers of the home screen. The list handler is built on
 * the first Show that finds a game manager and is kept for later ones, which only refresh it.
 */
#include "puzzle/game/pack_screen.h"

#include "engine/fresh_run.h"
#include "engine/ui.h"
#include "puzzle/game/pack_list_item.h"
#include "puzzle/game/popup_manager.h"

int MainScreen::targetFrameRate = 0;
static eng::FreshRun reset_([] { MainScreen::targetFrameRate = 0; });

void PackScreen::Show(bool back, bool immediate) {
  auto* gm = RedevudIziGameManager::instance.get();
  if (gm) {
    if (!expandableListHandler) {
      // The handler works on the manager's own pack list through a pointer, and its callback
      // captures this screen, so both must outlive its use.
      expandableListHandler = std::make_unique<ExpandableListHandler<GameModeInfor>>(
          &gm->gameModeInfors,
          [this](eng::GameObject* container) -> ExpandableListItem<GameModeInfor>* {
            return packItemPrefab ? packItemPrefab(container) : nullptr;
          },
          packListContainer, packScrollRect, expandAnimDuration);
      expandableListHandler->Setup();
    } else {
      expandableListHandler->Refresh();
    }
    if (starAllModeText) starAllModeText->text = gm->TotalStarInAllMode();
    gm->ScoreObjOnOff(true);
  }
  // The base class shows the screen last, after the list and star text are filled, and does so
  // even without a manager.
  Screen::Show(back, immediate);
}

void MainScreen::Awake() {
  targetFrameRate = 60;
}

void MainScreen::ShowPopupSeting() {
  if (PopupManager* pm = PopupManager::Instance()) pm->Show("settings");
}
