// The shipped levels are laid out to be driven: every bay, start point and check point stands
// clear of the solid props (the world's and its own group's), a reverse bay has at least a car
// length of open ground in front of it, a vehicle fits its bay, and each mode's groups differ.
// The layout rules are the levels tool's (driving/model/level_lint.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "driving/model/car_catalog.h"
#include "driving/model/level_file.h"
#include "driving/model/level_lint.h"
#include "support/test_files.h"

namespace {

using namespace driving;

struct Shipped {
  const char* file;
};

using test_support::Cars;

LevelFile Load(int scene) {
  LevelFile f;
  std::vector<std::string> errors;
  EXPECT_TRUE(LoadLevelFile(DefaultLevelFilePath(scene), Cars(), &f, &errors))
      << (errors.empty() ? "" : errors[0]);
  return f;
}

std::string Where(const LevelFile& f, const ModeLevels& m, size_t i) {
  return f.source + " " + ModeRootName(m.root) + "/" + std::to_string(i);
}

class LevelLayout : public ::testing::TestWithParam<int> {};

TEST_P(LevelLayout, BaysStartsAndCheckPointsStandClearOfSolidProps) {
  const LevelFile f = Load(GetParam());
  for (const LintFault& fault : LintLevels(f, Cars())) ADD_FAILURE() << fault.Text(f.source);
}

TEST_P(LevelLayout, EachModesGroupsAreDistinctLittleLevels) {
  const LevelFile f = Load(GetParam());
  for (const auto& m : f.modes) {
    std::set<std::string> layouts;
    for (size_t i = 0; i < m.levels.size(); ++i) {
      const LevelGroup& g = m.levels[i];
      ASSERT_FALSE(g.details.tasks.empty()) << Where(f, m, i);
      EXPECT_GE(g.details.timer, 60.0f) << Where(f, m, i);
      // A layout is its bays and start points: two groups with the same are the same level.
      std::string key;
      for (const auto& b : g.bays)
        key += std::to_string(std::lround(b.position.x)) + "," +
               std::to_string(std::lround(b.position.z)) + ";";
      for (const auto& sp : g.startPoints)
        key += std::to_string(std::lround(sp.position.x)) + "," +
               std::to_string(std::lround(sp.position.z)) + ";";
      const bool crane = m.root == ModeRoot::CraneMode;
      // Only the crane groups its level table plays are laid out; the others stay as stand-ins.
      if (crane && i != 0 && i != 2 && i != 5 && i != 8) continue;
      EXPECT_TRUE(layouts.insert(key).second) << Where(f, m, i) << " repeats another group";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shipped, LevelLayout, ::testing::Values(7, 8, 9));

// Together the shipped levels use every kind of task and bay, so a change that drops one
// shows here.
TEST(LevelLayout, TheShippedLevelsUseEveryTaskAndBayKind) {
  std::set<std::string> seen;
  for (int scene : {7, 8, 9}) {
    const LevelFile f = Load(scene);
    for (const auto& m : f.modes)
      for (const auto& g : m.levels) {
        for (const auto& t : g.details.tasks) {
          if (t.isVendingObject) seen.insert(t.isAttach ? "attached vehicle" : "crane slider");
          if (t.isVehicle)
            seen.insert("vehicleType " + std::to_string(static_cast<int>(t.vehicleType)));
          if (!t.isParking || t.ParkingObject.empty()) continue;
          for (const auto& b : g.bays)
            if (b.name == t.ParkingObject)
              seen.insert(b.kind == BayKind::Forward   ? "forward bay"
                          : b.kind == BayKind::Reverse ? "reverse bay"
                          : b.kind == BayKind::PickUp  ? "pick-up bay"
                                                       : "segment bay");
        }
      }
  }
  for (const char* kind :
       {"crane slider", "attached vehicle", "vehicleType 0", "vehicleType 1", "vehicleType 2",
        "forward bay", "reverse bay", "pick-up bay", "segment bay"})
    EXPECT_TRUE(seen.count(kind)) << "no shipped level has a " << kind;
}

// The first three levels of each mode are there to be played.
TEST(LevelLayout, EveryModeHasItsStarterLevels) {
  struct Want {
    int scene;
    ModeRoot root;
    size_t groups;
  };
  for (const Want& w : {Want{7, ModeRoot::PlazaMode, 7}, Want{7, ModeRoot::ProPlazaMode, 3},
                        Want{7, ModeRoot::CraneMode, 9}, Want{8, ModeRoot::ClassicMode, 3},
                        Want{9, ModeRoot::TrickyMode, 3}}) {
    const LevelFile f = Load(w.scene);
    const ModeLevels* m = f.Mode(w.root);
    ASSERT_NE(m, nullptr) << ModeRootName(w.root);
    EXPECT_GE(m->levels.size(), w.groups) << ModeRootName(w.root);
  }
}

}  // namespace
