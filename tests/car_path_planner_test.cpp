// The car path planner: reaching goals forwards and in reverse, staying clear of obstacles,
// refusing a walled-in goal, and giving the same path for the same request; a planner that
// keeps its grids between plans gives the same answers as fresh plans.
#include "driving/model/car_path_planner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using driving::Arrival;
using driving::Footprint;
using driving::PathPlanner;
using driving::PlanGoal;
using driving::PlanPath;
using driving::PlanResult;
using driving::Pose2;
using driving::VehicleGeometry;

// A sports car as content/cars.json gives it (wheelbase 2.62 m, 32 degrees of lock).
VehicleGeometry Car() {
  VehicleGeometry v;
  v.wheelbase = 2.62f;
  v.turnRadius = driving::TurnRadiusFor(2.62f, 32.0f) * 1.15f;
  v.width = 1.99f;
  v.length = 4.52f;
  return v;
}

Footprint Box(float x, float z, float w, float l, float heading = 0.0f) {
  Footprint f;
  f.x = x, f.z = z, f.halfWidth = w / 2, f.halfLength = l / 2, f.heading = heading;
  return f;
}

// The pen round the test area, 60 m a side.
std::vector<Footprint> Pen() {
  return {Box(0, 30, 60, 0.5f), Box(0, -30, 60, 0.5f), Box(30, 0, 0.5f, 60), Box(-30, 0, 0.5f, 60)};
}

PlanGoal Goal(float x, float z, float heading, Arrival a = Arrival::Either) {
  PlanGoal g;
  g.pose = {x, z, heading};
  g.arrival = a;
  return g;
}

float HeadingGap(float a, float b) {
  float d = std::fmod(std::abs(a - b), 360.0f);
  return d > 180.0f ? 360.0f - d : d;
}

// Every point of the path is free, consecutive points are close, the path ends on the goal and
// (when asked) arrives in the right direction.
void ExpectSoundPath(const PlanResult& r, const Pose2& start, const PlanGoal& g,
                     const std::vector<Footprint>& obstacles, const VehicleGeometry& v) {
  ASSERT_TRUE(r.found) << r.why;
  ASSERT_GE(r.points.size(), 2u);
  EXPECT_NEAR(r.points.front().x, start.x, 1e-3);
  EXPECT_NEAR(r.points.front().z, start.z, 1e-3);
  for (size_t i = 0; i < r.points.size(); ++i) {
    const auto& p = r.points[i];
    EXPECT_FALSE(driving::PoseCollides({p.x, p.z, p.heading}, obstacles, v))
        << "point " << i << " at (" << p.x << ", " << p.z << ") heading " << p.heading;
    if (i > 0) {
      const auto& q = r.points[i - 1];
      EXPECT_LT(std::hypot(p.x - q.x, p.z - q.z), 0.3f) << "gap before point " << i;
    }
  }
  const auto& end = r.points.back();
  EXPECT_TRUE(driving::MeetsGoal({end.x, end.z, end.heading}, g))
      << "ends at (" << end.x << ", " << end.z << ") heading " << end.heading;
  if (g.arrival == Arrival::Reverse) {
    EXPECT_TRUE(end.reverse);
  } else if (g.arrival == Arrival::Forward) {
    EXPECT_FALSE(end.reverse);
  }
}

TEST(CarPathPlanner, StraightAheadIsOneForwardRun) {
  const auto obstacles = Pen();
  const Pose2 start{0, -20, 0};
  const PlanGoal g = Goal(0, 15, 0, Arrival::Forward);
  PlanResult r = PlanPath(start, g, obstacles, Car());
  ExpectSoundPath(r, start, g, obstacles, Car());
  EXPECT_EQ(r.switches, 0);
  EXPECT_NEAR(r.length, 35.0f, 1.0f);
  for (const auto& p : r.points) EXPECT_LT(std::abs(p.x), 0.2f);
}

TEST(CarPathPlanner, UTurnInANarrowLaneBacksUp) {
  // A lane 9 m wide (walls at x = +-4.5) is narrower than the car's turning circle: turning
  // round needs at least one reverse.
  std::vector<Footprint> obstacles = Pen();
  obstacles.push_back(Box(-4.5f, 0, 0.4f, 60));
  obstacles.push_back(Box(4.5f, 0, 0.4f, 60));
  const Pose2 start{0, 0, 0};
  const PlanGoal g = Goal(0, 0, 180, Arrival::Forward);
  PlanResult r = PlanPath(start, g, obstacles, Car());
  ExpectSoundPath(r, start, g, obstacles, Car());
  EXPECT_GE(r.switches, 2) << "a turn in three (or more) moves";
  bool reversed = false;
  for (const auto& p : r.points) reversed = reversed || p.reverse;
  EXPECT_TRUE(reversed);
}

// Two pillars 3 m apart with a bay between them, as in the tricky level.
std::vector<Footprint> Pillars() {
  std::vector<Footprint> o = Pen();
  o.push_back(Box(-1.8f, 0, 0.6f, 0.6f));
  o.push_back(Box(1.8f, 0, 0.6f, 0.6f));
  return o;
}

TEST(CarPathPlanner, ReverseParkBetweenTwoWalls) {
  struct Case {
    const char* name;
    Pose2 start;
    bool eitherEnd;
  };
  const Case cases[] = {
      {"from the side, facing across the bay", {-12, -6, 90}, false},
      {"from behind, facing away from the bay", {0, -12, 180}, false},
      {"either end, from the side", {-12, -6, 90}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Walls on both sides of the bay, 3.2 m apart, 6 m long: only straight in fits.
    std::vector<Footprint> obstacles = Pen();
    obstacles.push_back(Box(-1.8f, 3, 0.4f, 6));
    obstacles.push_back(Box(1.8f, 3, 0.4f, 6));
    PlanGoal g = Goal(0, 3, 180, Arrival::Reverse);
    g.eitherEnd = c.eitherEnd;
    PlanResult r = PlanPath(c.start, g, obstacles, Car());
    ExpectSoundPath(r, c.start, g, obstacles, Car());
    // The last metres are straight back into the bay.
    const auto& end = r.points.back();
    const bool aligned =
        HeadingGap(end.heading, 180) < 6.0f || (c.eitherEnd && HeadingGap(end.heading, 0) < 6.0f);
    EXPECT_TRUE(aligned) << "ends at heading " << end.heading;
    // Backing in: the points inside the bay (between the walls) are all driven in reverse.
    for (const auto& p : r.points)
      if (p.z > 0.5f && p.z < 6.0f && std::abs(p.x) < 1.5f) {
        EXPECT_TRUE(p.reverse);
      }
  }
}

TEST(CarPathPlanner, ReverseParkBetweenPillars) {
  const auto obstacles = Pillars();
  const Pose2 start{-10, -5, 90};
  const PlanGoal g = Goal(0, 0, 0, Arrival::Reverse);
  PlanResult r = PlanPath(start, g, obstacles, Car());
  ExpectSoundPath(r, start, g, obstacles, Car());
}

TEST(CarPathPlanner, NoPathIntoAWalledInBay) {
  // The bay is boxed in on all four sides: the planner says so, quickly and without a path.
  std::vector<Footprint> obstacles = Pen();
  obstacles.push_back(Box(0, 6, 6, 0.4f));
  obstacles.push_back(Box(0, -6, 6, 0.4f));
  obstacles.push_back(Box(3, 0, 0.4f, 12));
  obstacles.push_back(Box(-3, 0, 0.4f, 12));
  for (Arrival a : {Arrival::Forward, Arrival::Reverse}) {
    PlanResult r = PlanPath({-15, -15, 0}, Goal(0, 0, 0, a), obstacles, Car());
    EXPECT_FALSE(r.found);
    EXPECT_TRUE(r.points.empty());
    EXPECT_FALSE(r.why.empty());
    EXPECT_LT(r.expansions, 1000) << "the cost-to-go grid shows the goal cut off before searching";
  }
}

TEST(CarPathPlanner, BlockedStartOrGoalIsRefused) {
  std::vector<Footprint> obstacles = Pen();
  obstacles.push_back(Box(10, 10, 4, 4));
  PlanResult atGoal = PlanPath({0, 0, 0}, Goal(10, 10, 0), obstacles, Car());
  EXPECT_FALSE(atGoal.found);
  EXPECT_EQ(atGoal.why, "the goal is blocked");
  PlanResult atStart = PlanPath({10, 10, 0}, Goal(0, 0, 0), obstacles, Car());
  EXPECT_FALSE(atStart.found);
  EXPECT_EQ(atStart.why, "the start is blocked");
}

TEST(PathPlanner, WildStartOrGoalIsRefusedBeforeAnyGridIsBuilt) {
  // A NaN or a far-off point would size the grids by the distance: gigabytes for a typo.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<std::pair<Pose2, PlanGoal>> cases = {
      {{nan, 0, 0}, Goal(0, 10, 0)},     {{0, 0, 0}, Goal(0, nan, 0)},
      {{0, 0, nan}, Goal(0, 10, 0)},     {{0, 0, 0}, Goal(1e7f, 10, 0)},
      {{-1500, 0, 0}, Goal(1500, 0, 0)},
  };
  for (const auto& [start, goal] : cases) {
    PathPlanner planner;
    PlanResult r = planner.Plan(start, goal, Pen(), Car(), {});
    EXPECT_FALSE(r.found);
    EXPECT_NE(r.why.find("not within 2000 m"), std::string::npos) << r.why;
    EXPECT_EQ(planner.rastersBuilt(), 0);
    EXPECT_EQ(planner.costToGoBuilt(), 0);
  }
}

TEST(CarPathPlanner, GoesRoundAWallInTheWay) {
  // A wall across the straight line, with a gap at one end: the path bends through the gap and
  // never touches the wall.
  std::vector<Footprint> obstacles = Pen();
  obstacles.push_back(Box(-5, 0, 50, 0.5f));  // from x = -30 to 20; the gap is 20..30
  const Pose2 start{0, -15, 0};
  const PlanGoal g = Goal(0, 15, 0, Arrival::Forward);
  PlanResult r = PlanPath(start, g, obstacles, Car());
  ExpectSoundPath(r, start, g, obstacles, Car());
  float maxX = -100;
  for (const auto& p : r.points) maxX = std::max(maxX, p.x);
  EXPECT_GT(maxX, 20.0f) << "the path goes through the gap";
  EXPECT_GT(r.length, 45.0f);
}

TEST(CarPathPlanner, LowObstaclesAreCrossedOnlyWhenNeeded) {
  // A kerb line across the whole pen: nothing else works, so the path drives over it.
  std::vector<Footprint> obstacles = Pen();
  Footprint kerb = Box(0, 0, 60, 0.3f);
  kerb.low = true;
  obstacles.push_back(kerb);
  PlanResult over = PlanPath({0, -15, 0}, Goal(0, 15, 0), obstacles, Car());
  ASSERT_TRUE(over.found) << over.why;
  EXPECT_TRUE(over.overLow);
  // With a way round, the path keeps off it.
  obstacles.back() = Box(-8, 0, 44, 0.3f);  // x -30..14
  obstacles.back().low = true;
  PlanResult round = PlanPath({0, -15, 0}, Goal(0, 15, 0), obstacles, Car());
  ASSERT_TRUE(round.found) << round.why;
  EXPECT_FALSE(round.overLow);
}

TEST(CarPathPlanner, SameRequestSamePath) {
  const auto obstacles = Pillars();
  const Pose2 start{-10, -5, 90};
  const PlanGoal g = Goal(0, 0, 0, Arrival::Reverse);
  PlanResult a = PlanPath(start, g, obstacles, Car());
  PlanResult b = PlanPath(start, g, obstacles, Car());
  ASSERT_TRUE(a.found);
  ASSERT_EQ(a.points.size(), b.points.size());
  EXPECT_EQ(a.expansions, b.expansions);
  for (size_t i = 0; i < a.points.size(); ++i) {
    EXPECT_EQ(a.points[i].x, b.points[i].x);
    EXPECT_EQ(a.points[i].z, b.points[i].z);
    EXPECT_EQ(a.points[i].reverse, b.points[i].reverse);
  }
}

void ExpectSamePlan(const PlanResult& a, const PlanResult& b) {
  EXPECT_EQ(a.found, b.found);
  EXPECT_EQ(a.why, b.why);
  EXPECT_EQ(a.expansions, b.expansions);
  EXPECT_EQ(a.overLow, b.overLow);
  ASSERT_EQ(a.points.size(), b.points.size());
  for (size_t i = 0; i < a.points.size(); ++i) {
    EXPECT_EQ(a.points[i].x, b.points[i].x) << "point " << i;
    EXPECT_EQ(a.points[i].z, b.points[i].z) << "point " << i;
    EXPECT_EQ(a.points[i].heading, b.points[i].heading) << "point " << i;
    EXPECT_EQ(a.points[i].reverse, b.points[i].reverse) << "point " << i;
  }
}

// The follower re-plans from where it drifted to: the second plan finds the raster kept, a
// retry from the same pose the cost to go too, and every plan is what a fresh plan gives.
TEST(PathPlanner, ReplanAfterADriftKeepsTheGrids) {
  const auto obstacles = Pillars();
  const PlanGoal g = Goal(0, 0, 0, Arrival::Reverse);
  const Pose2 first{-12.3f, -6.6f, 90}, drifted{-12.0f, -6.4f, 93};
  PathPlanner planner;
  const PlanResult a = planner.Plan(first, g, obstacles, Car());
  ExpectSoundPath(a, first, g, obstacles, Car());
  ExpectSamePlan(a, PlanPath(first, g, obstacles, Car()));
  const int rasters = planner.rastersBuilt();
  EXPECT_EQ(rasters, 1);
  EXPECT_EQ(planner.costToGoBuilt(), 1);
  const PlanResult b = planner.Plan(drifted, g, obstacles, Car());
  ExpectSoundPath(b, drifted, g, obstacles, Car());
  ExpectSamePlan(b, PlanPath(drifted, g, obstacles, Car()));
  EXPECT_EQ(planner.rastersBuilt(), rasters);
  const int driftGrids = planner.costToGoBuilt();
  ExpectSamePlan(planner.Plan(drifted, g, obstacles, Car()), b);
  EXPECT_EQ(planner.rastersBuilt(), rasters);
  EXPECT_EQ(planner.costToGoBuilt(), driftGrids);
}

// After a plan, a changed request: the planner builds again what the change touches, and its
// answer is a fresh plan's, clear of the obstacles as they are now.
TEST(PathPlanner, AChangedRequestNeverUsesStaleGrids) {
  const Pose2 start{-12.3f, -6.6f, 90};
  const PlanGoal goal = Goal(0, 0, 0, Arrival::Reverse);
  const PlanResult before = PlanPath(start, goal, Pillars(), Car());
  ASSERT_TRUE(before.found) << before.why;
  // A post dropped on the middle of the path just planned.
  const auto& mid = before.points[before.points.size() / 2];
  struct Case {
    const char* name;
    std::vector<Footprint> obstacles;
    PlanGoal goal;
    VehicleGeometry car;
    bool newRaster, newGrid;
  };
  std::vector<Footprint> withPost = Pillars(), lowPillar = Pillars(), shifted = Pillars();
  withPost.push_back(Box(mid.x, mid.z, 1.0f, 1.0f));
  lowPillar.back().low = true;
  shifted.back().x += 0.2f;
  VehicleGeometry wide = Car();
  wide.width += 0.3f;
  const Case cases[] = {
      {"a post on the old path", withPost, goal, Car(), true, true},
      {"a pillar turned low", lowPillar, goal, Car(), true, true},
      {"a pillar moved a little", shifted, goal, Car(), true, true},
      {"a wider car", Pillars(), goal, wide, true, true},
      {"the goal in another cell", Pillars(), Goal(0, 0.5f, 0, Arrival::Reverse), Car(), false,
       true},
      {"a goal elsewhere: another area on the same raster", Pillars(),
       Goal(10, 12, 90, Arrival::Forward), Car(), false, true},
      {"the goal turned a little, in the same cell", Pillars(), Goal(0, 0, 3, Arrival::Reverse),
       Car(), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PathPlanner planner;
    ExpectSamePlan(planner.Plan(start, goal, Pillars(), Car()), before);
    const int rasters = planner.rastersBuilt(), grids = planner.costToGoBuilt();
    const PlanResult after = planner.Plan(start, c.goal, c.obstacles, c.car);
    ExpectSoundPath(after, start, c.goal, c.obstacles, c.car);
    ExpectSamePlan(after, PlanPath(start, c.goal, c.obstacles, c.car));
    EXPECT_EQ(planner.rastersBuilt() > rasters, c.newRaster);
    EXPECT_EQ(planner.costToGoBuilt() > grids, c.newGrid);
  }
}

TEST(CarPathPlanner, PoseCollidesWithTurnedBoxes) {
  const VehicleGeometry v = Car();
  struct Case {
    Pose2 pose;
    Footprint box;
    bool hits;
  };
  // The car reaches 1.095 m to each side and 2.36 m ahead (its clearance included).
  const Case cases[] = {
      {{0, 0, 0}, Box(0, 0, 1, 1), true},               // on top
      {{0, 0, 0}, Box(1.5f, 0, 1, 1), true},            // its side at 1.0
      {{0, 0, 0}, Box(2.0f, 0, 1, 1), false},           // its side at 1.5
      {{0, 0, 90}, Box(2.0f, 0, 1, 1), true},           // turned towards it: the nose reaches it
      {{0, 0, 0}, Box(0, 2.8f, 1, 1), true},            // its back at 2.3
      {{0, 0, 0}, Box(0, 2.9f, 1, 1), false},           // its back at 2.4
      {{0, 0, 0}, Box(0, 3.1f, 1, 1, 45), false},       // a diamond's corner at 2.39
      {{0, 0, 0}, Box(0, 3.0f, 1.4f, 1.4f, 45), true},  // a bigger diamond's corner at 2.01
  };
  for (const Case& c : cases)
    EXPECT_EQ(driving::PoseCollides(c.pose, {c.box}, v), c.hits)
        << "car at heading " << c.pose.heading << ", box at (" << c.box.x << ", " << c.box.z
        << ") turned " << c.box.heading;
}

}  // namespace
