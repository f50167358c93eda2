/*
 * Shows the levels of the chosen pack as pages in a snapping scroller, using at most three page
 * views per pack however many pages there are. Initialize must come first, since it makes the
 * containers that Show fills on a pack's first visit. ResetAllPage places all views around the
 * current page, while ResetPage, run as the scroller's action, moves a single view to the side
 * that lacks one.
 */
#include "puzzle/game/level_screen.h"

#include <string>

#include "engine/game_object.h"
#include "engine/ui.h"
#include "puzzle/game/redevud_izi_game_manager.h"
#include "puzzle/game/scroll_snap_rect.h"

void LevelScreen::Initialize() {
  auto* gm = RedevudIziGameManager::instance.get();
  size_t packs = gm ? gm->gameModeInfors.size() : 0;
  // Each pack gets an empty container, which is how Show knows that its views are still to be
  // built.
  levelPageContainers.assign(packs, LevelPageContainer{});
}

ScrollSnapRect* LevelScreen::Control() const {
  if (currentPositionMode < 0 || currentPositionMode >= static_cast<int>(scrollSnapRects.size()))
    return nullptr;
  return scrollSnapRects[currentPositionMode];
}

void LevelScreen::Show(bool back, bool immediate) {
  auto* gm = RedevudIziGameManager::instance.get();
  for (eng::GameObject* v : levelsScrollRect)
    if (v) v->SetActive(false);
  if (title) title->text = RedevudIziGameManager::GAME_MODE;
  const int p = gm ? gm->levelGameMode : 0;
  // Control() picks the scroller by this index, so it must be set before the call below.
  currentPositionMode = p;
  if (gm && starInGameMode) starInGameMode->text = gm->TotalStarInGameMode(p);
  if (p >= 0 && p < static_cast<int>(levelsScrollRect.size()) && levelsScrollRect[p])
    levelsScrollRect[p]->SetActive(true);
  ScrollSnapRect* control = Control();
  if (gm && control && p < static_cast<int>(levelPageContainers.size())) {
    LevelPageContainer& container = levelPageContainers[p];
    if (!container.pages.empty()) {
      ShowCurrentLevelPage(p);
    } else {
      control->Initialized(gm->GetTotalPageMode());
      for (int i = 0; i < 3; ++i) {
        LevelPage* view = levelPagePrefab ? levelPagePrefab(control->gameObject()) : nullptr;
        if (!view) continue;
        view->Initialized();
        control->AddParent(view->gameObject(), i);
        container.pages.push_back(view);
      }
      ShowCurrentLevelPage(p);
      // Added only when the views are first built, so coming back to the pack does not stack up
      // further callbacks.
      control->AddAction([this] { ResetPage(); });
    }
  }
  UpdatePageText();
  Screen::Show(back, immediate);
}

void LevelScreen::ShowCurrentLevelPage(int position) {
  auto* gm = RedevudIziGameManager::instance.get();
  ScrollSnapRect* control = Control();
  if (!gm || !control) return;
  const int c = gm->GetLevelCompleteMode(position);
  // Rounds up to a page and counts from 0. With seven levels to a page, stage 7 gives 13 / 7 - 1 =
  // 0 and stage 8 gives 14 / 7 - 1 = 1.
  control->SetPage((c + RedevudIziGameManager::totalLevelInPage - 1) /
                       RedevudIziGameManager::totalLevelInPage -
                   1);
  ResetAllPage();
}

void LevelScreen::ShowSlot(LevelPage* view, int slot) {
  ScrollSnapRect* control = Control();
  auto* gm = RedevudIziGameManager::instance.get();
  if (!control || !gm || !view) return;
  control->AddParent(view->gameObject(), slot);
  // A slot outside the pack's pages is still passed to AddParent, but the view gets no levels.
  // This happens in packs with fewer than three pages.
  if (slot >= 0 && slot < control->totalPage) view->Show(gm->GetListLevelPage(slot));
}

void LevelScreen::ResetAllPage() {
  ScrollSnapRect* control = Control();
  if (!control || currentPositionMode >= static_cast<int>(levelPageContainers.size())) return;
  auto& views = levelPageContainers[currentPositionMode].pages;
  const int c = control->currentPage;
  const int n = control->totalPage;
  // Park every view first, so that no two views claim one slot on the way.
  for (LevelPage* v : views) control->AddParent(v->gameObject(), -1);
  if (views.size() > 0) ShowSlot(views[0], c);
  // At either end the spare view goes two pages inward. With five pages, page 0 uses slots 0, 2
  // and 1, and page 4 uses slots 4, 3 and 2.
  if (views.size() > 1) ShowSlot(views[1], c == 0 ? 2 : c - 1);
  if (views.size() > 2) ShowSlot(views[2], c + 1 >= n ? c - 2 : c + 1);
  UpdatePageText();
}

void LevelScreen::ResetPage() {
  ScrollSnapRect* control = Control();
  auto* gm = RedevudIziGameManager::instance.get();
  if (!control || !gm) return;
  const int c = control->currentPage;
  const int n = control->totalPage;
  // The first and last pages have a neighbour on one side only, so nothing is moved there.
  if (c > 0 && c < n - 1) {
    auto view = [&](int slot) -> LevelPage* {
      if (slot < 0 || slot >= static_cast<int>(control->dataObjects.size())) return nullptr;
      eng::GameObject* go = control->dataObjects[slot];
      return go ? go->GetComponent<LevelPage>() : nullptr;
    };
    // Going back from page 4 to 3 leaves views at 3, 4 and 5: slot 2 is empty, so the view at 5
    // moves there. Going forward mirrors this. The view is looked for exactly two slots away,
    // which fits steps of one page.
    if (!view(c - 1)) {
      if (LevelPage* v = view(c + 2)) ShowSlot(v, c - 1);
    } else if (!view(c + 1)) {
      if (LevelPage* v = view(c - 2)) ShowSlot(v, c + 1);
    }
  }
  UpdatePageText();
}

void LevelScreen::UpdatePageText() {
  ScrollSnapRect* control = Control();
  if (!pageText || !control) return;
  pageText->text =
      std::to_string(control->currentPage + 1) + "/" + std::to_string(control->totalPage);
}

void LevelScreen::NextPage() {
  if (ScrollSnapRect* control = Control()) control->NextPage();
}

void LevelScreen::PreviousPage() {
  if (ScrollSnapRect* control = Control()) control->PreviousPage();
}
