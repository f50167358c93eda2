// The shipped driving levels against the menus that offer them: every level button the level
// selection shows for a mode starts a level group of that mode's scene.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driving/model/car_catalog.h"
#include "driving/model/level_file.h"
#include "state/selection.h"

namespace {

using namespace driving;

TEST(LevelContent, EveryLevelTheSelectionOffersHasItsGroup) {
  CarCatalog cars;
  std::vector<std::string> errors;
  ASSERT_TRUE(LoadCarCatalog(DefaultCarCatalogPath(), &cars, &errors));
  struct Offer {
    GameMode mode;
    int scene;
    ModeRoot root;
  };
  // Crane levels go through their own table of groups (the loader checks those groups).
  const Offer offers[] = {
      {GameMode::PlazaMode, 7, ModeRoot::PlazaMode},
      {GameMode::ProMode, 7, ModeRoot::ProPlazaMode},
      {GameMode::ClassicMode, 8, ModeRoot::ClassicMode},
      {GameMode::TrickyParkingMode, 9, ModeRoot::TrickyMode},
  };
  for (const Offer& o : offers) {
    ModeSelection::ChooseMainMode(o.mode);
    const int offered = ModeSelection::totalLevels;
    LevelFile f;
    errors.clear();
    ASSERT_TRUE(LoadLevelFile(DefaultLevelFilePath(o.scene), cars, &f, &errors))
        << (errors.empty() ? "" : errors[0]);
    const ModeLevels* m = f.Mode(o.root);
    ASSERT_NE(m, nullptr) << ModeRootName(o.root);
    EXPECT_GE(offered, 10) << ModeRootName(o.root);
    EXPECT_EQ(static_cast<int>(m->levels.size()), offered)
        << ModeRootName(o.root) << ": the level selection offers " << offered << " levels";
    for (size_t i = 0; i < m->levels.size(); ++i)
      EXPECT_EQ(m->levels[i].details.totalTask, static_cast<int>(m->levels[i].details.tasks.size()))
          << ModeRootName(o.root) << "/" << i << ": a task that is never reached";
  }
  ModeSelection::ClearMainModes();
}

}  // namespace
