/*
 * Creates a page's entries once and refills them whenever other levels are to be shown.
 * Initialized must run before Show, which otherwise finds no entries to fill.
 */
#include "puzzle/game/level_page.h"

#include "engine/game_object.h"
#include "puzzle/game/level_list_item.h"

void LevelPage::Initialized() {
  levelListItems.clear();
  if (!levelItemPrefab) return;
  for (int i = 0; i < kEntries; ++i)
    if (LevelListItem* item = levelItemPrefab(gameObject(), i)) levelListItems.push_back(item);
}

void LevelPage::Show(const std::vector<Level*>& shown) {
  levels = shown;
  for (size_t i = 0; i < levelListItems.size(); ++i) {
    LevelListItem* item = levelListItems[i];
    // With five levels and seven entries, entries 0 to 4 are set up and 5 and 6 are hidden.
    if (i < shown.size()) {
      item->gameObject()->SetActive(true);
      item->Setup(shown[i]);
    } else {
      item->gameObject()->SetActive(false);
    }
  }
}
