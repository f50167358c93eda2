// The layout rules and measures of the levels tool: rectangle overlap and gap seen from above,
// the timer margin, the faults of a fixture level by level, and the stats of a small level
// (including the crane table's task ranges).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "driving/model/car_catalog.h"
#include "driving/model/level_file.h"
#include "driving/model/level_lint.h"
#include "support/test_files.h"

namespace {

using namespace driving;

using test_support::Cars;

LevelFile Load(const std::string& path) {
  LevelFile f;
  std::vector<std::string> errors;
  EXPECT_TRUE(LoadLevelFile(path, Cars(), &f, &errors)) << (errors.empty() ? "" : errors[0]);
  return f;
}

TEST(LevelLint, RectanglesOverlapAndGapAsSeenFromAbove) {
  struct Case {
    GroundRect a, b;
    bool overlap;
    float gap;
  };
  const GroundRect unit{0, 0, 1, 1, 0, "a"};
  const Case cases[] = {
      {unit, {3, 0, 1, 1, 0, "b"}, false, 1.0f},       // side by side, 1 m apart
      {unit, {2, 0, 1, 1, 0, "b"}, true, 0.0f},        // touching
      {unit, {0.5f, 0.5f, 1, 1, 0, "b"}, true, 0.0f},  // overlapping
      {unit, {3, 3, 1, 1, 0, "b"}, false, 1.41421f},   // corner to corner
      // A square turned 45 degrees: its corner reaches sqrt(2) from its centre.
      {unit, {1 + 1.41421f + 0.5f, 0, 1, 1, 45, "b"}, false, 0.5f},
      {unit, {1 + 1.41421f - 0.2f, 0, 1, 1, 45, "b"}, true, 0.0f},
      // Long and thin, turned to lie along +X (heading 90): its length now spans x.
      {unit, {6, 0, 0.25f, 4, 90, "b"}, false, 1.0f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RectsOverlap(c.a, c.b), c.overlap) << c.b.x << "," << c.b.z << " @" << c.b.heading;
    EXPECT_EQ(RectsOverlap(c.b, c.a), c.overlap);
    EXPECT_NEAR(RectGap(c.a, c.b), c.gap, 1e-3f) << c.b.x << "," << c.b.z << " @" << c.b.heading;
  }
  EXPECT_TRUE(RectContains({0, 0, 1, 3, 90, ""}, 2.5f, 0.5f));
  EXPECT_FALSE(RectContains({0, 0, 1, 3, 90, ""}, 0.5f, 2.5f));
}

TEST(LevelLint, ATimerNeedsTheMarginOverTheAutopilotsTime) {
  EXPECT_TRUE(TimerHasMargin(120, 100, 20));
  EXPECT_FALSE(TimerHasMargin(119, 100, 20));
  EXPECT_TRUE(TimerHasMargin(100, 100, 0));
  EXPECT_FALSE(TimerHasMargin(99, 100, 0));
}

TEST(LevelLint, SolidPropsAndGround) {
  Prop wall;
  wall.name = "Wall";
  wall.size = {4, 3, 1};
  GroundRect r;
  ASSERT_TRUE(SolidFootprint(wall, &r));
  EXPECT_FLOAT_EQ(r.halfWidth, 2);
  Prop ghost = wall;
  ghost.collider = ColliderKind::Trigger;
  EXPECT_FALSE(SolidFootprint(ghost, &r));
  Prop ground = wall;
  ground.shape = Shape::Plane;
  EXPECT_FALSE(SolidFootprint(ground, &r));
  // A mesh's bounds turn with it: a strip from x 0..4 in its own frame, turned 90 degrees,
  // runs along -z.
  Prop mesh;
  mesh.shape = Shape::Mesh;
  mesh.collider = ColliderKind::Mesh;
  mesh.rotation.y = 90;
  mesh.vertices = {{0, 0, -0.5f}, {4, 0, -0.5f}, {4, 0, 0.5f}};
  mesh.indices = {0, 1, 2};
  ASSERT_TRUE(SolidFootprint(mesh, &r));
  EXPECT_NEAR(r.x, 0, 1e-4f);
  EXPECT_NEAR(r.z, -2, 1e-4f);
}

TEST(LevelLint, TheFixturesFaultsLevelByLevel) {
  const LevelFile f = Load(std::string(TIGHTSPOT_TEST_DIR) + "/fixtures/levels/layout_faults.json");
  const std::vector<LintFault> faults = LintLevels(f, Cars());
  struct Want {
    const char* level;
    const char* field;
    const char* message;
  };
  const Want want[] = {
      {"ClassicMode/0", "bays[0] \"Bay_0\"", "overlaps the solid prop \"Cone_0\""},
      {"ClassicMode/1", "startPoints[0] \"Start_1\"",
       "puts its vehicle into the solid prop \"Block_1\""},
      {"ClassicMode/2", "checkPoints[0] \"CP_2\".points[1]",
       "is off the drivable area: not over the ground"},
      {"ClassicMode/2", "checkPoints[0] \"CP_2\".points[2]", "lies inside the solid prop \"Wall\""},
      {"ClassicMode/3", "bays[0] \"Bay_3\"",
       "is a reverse bay without 5.00 m of open ground in front, because of the solid prop "
       "\"Wall\""},
  };
  ASSERT_EQ(faults.size(), std::size(want));
  for (size_t i = 0; i < faults.size(); ++i) {
    EXPECT_EQ(faults[i].level, want[i].level);
    EXPECT_EQ(faults[i].field, want[i].field);
    EXPECT_EQ(faults[i].message, want[i].message);
  }
  EXPECT_EQ(faults[0].Text("x.json"),
            "x.json: ClassicMode/0: bays[0] \"Bay_0\": overlaps the solid prop \"Cone_0\"");
}

TEST(LevelLint, StatsOfASmallLevel) {
  const LevelFile f = Load(std::string(TIGHTSPOT_TEST_DIR) + "/data/levels/small.json");
  const std::vector<LevelStats> stats = MeasureLevels(f, Cars());
  ASSERT_EQ(stats.size(), 1u);
  const LevelStats& s = stats[0];
  EXPECT_EQ(s.root, ModeRoot::ClassicMode);
  EXPECT_EQ(s.group, 0);
  EXPECT_EQ(s.firstTask, 0);
  EXPECT_EQ(s.lastTask, 2);
  EXPECT_FLOAT_EQ(s.timer, 60);
  EXPECT_EQ(s.bays, 1);
  EXPECT_NEAR(s.bayClearance, 16.75f, 1e-3f);  // bay 27..33, wall from 49.75
  ASSERT_TRUE(s.hasWidthMargin);
  // "cmero" is a player car: the widest player car counts.
  Vec3 body;
  GMTask t;
  t.vehicle = "cmero";
  ASSERT_TRUE(TaskVehicleBody(f.modes[0].levels[0], t, Cars(), &body));
  float widest = 0;
  for (int i = 0; i < CarCatalog::kPlayerCars; ++i)
    widest = std::max(widest, Cars().cars[static_cast<size_t>(i)].handling.bodySize.x);
  EXPECT_FLOAT_EQ(body.x, widest);
  EXPECT_NEAR(s.bayWidthMargin, 3.0f - widest, 1e-4f);
  EXPECT_EQ(s.checkPoints, 2);
  // Start_0 (-3, -30), the check points (0, -10) and (0, 10), Bay_0 (0, 30).
  EXPECT_NEAR(s.routeLength, std::hypot(3.0f, 20.0f) + 20.0f + 20.0f, 1e-3f);
  EXPECT_EQ(s.obstacles, 0);
  EXPECT_EQ(s.traffic, 0);
}

// Crane levels play the groups of the crane table, some from a later first task.
TEST(LevelLint, StatsFollowTheCraneTable) {
  const LevelFile f = Load(DefaultLevelFilePath(7));
  const ModeLevels* crane = f.Mode(ModeRoot::CraneMode);
  ASSERT_NE(crane, nullptr);
  std::vector<LevelStats> rows;
  for (const LevelStats& s : MeasureLevels(f, Cars()))
    if (s.root == ModeRoot::CraneMode) rows.push_back(s);
  ASSERT_GE(rows.size(), 4u);
  EXPECT_EQ(rows[0].group, 8);
  EXPECT_EQ(rows[1].group, 5);
  EXPECT_EQ(rows[2].group, 0);
  EXPECT_EQ(rows[2].firstTask, 3);
  EXPECT_EQ(rows[2].lastTask, 5);
  EXPECT_EQ(rows[3].group, 0);
  EXPECT_EQ(rows[3].firstTask, 0);
  EXPECT_EQ(rows[3].lastTask, 3);
  for (const LevelStats& s : rows) EXPECT_TRUE(s.error.empty()) << s.error;
}

}  // namespace
