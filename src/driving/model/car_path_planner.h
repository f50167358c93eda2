#pragma once
// A path planner for a car-like vehicle on the ground plane: from a start pose to a goal pose
// (within a distance and a heading), around obstacles given as rectangles seen from above,
// for a vehicle that turns no tighter than its turning radius and drives forwards and in
// reverse.
//
// The search is a hybrid A*: states are continuous poses, binned into cells of `cell` metres
// and `headingBins` headings so that each bin is expanded once; a state grows by six motions
// (forwards or in reverse; full left lock, straight, full right lock) of `step` metres. Reverse
// driving, a change of direction and steering cost extra, so the path prefers forward,
// straight driving. The cost to go is the length of the shortest route around the obstacles
// on a grid (which also shows at once when no route exists, a bay walled in), and near the
// goal a one-direction shot of arcs and a straight (a Dubins path, driven forwards or, for a
// goal reached backwards, in reverse) is tried to land on the goal exactly.
//
// The vehicle's body is covered by a row of circles along its length; the obstacles are
// rasterised once, grown by the circles' radius, so a pose is checked with one look-up per
// circle. Everything is deterministic: the same request gives the same path.
//
// A `PathPlanner` plans the same way and keeps its last rasters and cost-to-go grids: the
// autopilot re-plans a task from where it drifted to, around the same obstacles to the same
// goal. The raster's cells lie on one grid for the whole world and a raster covers more than
// one search area, so the plans of a level share it. The cost to go is worked out only as far
// as the search asks, and kept for a plan over the same area to the same goal cell. A raster is
// used again only for the very same obstacles and body, a grid only for the same raster, area
// and goal cell, so a plan never depends on what was planned before.

#include <memory>
#include <string>
#include <vector>

namespace driving {

struct Pose2 {
  float x = 0.0f, z = 0.0f;
  float heading = 0.0f;  // degrees
};

// An obstacle seen from above: a rectangle centred at (x, z), turned by `heading`, with half
// its extent across (`halfWidth`, along its right) and along (`halfLength`, its forward).
// A low one (a kerb, a traffic island) is `low`: the planner drives over it only when there is
// no way around.
struct Footprint {
  float x = 0.0f, z = 0.0f;
  float heading = 0.0f;
  float halfWidth = 0.5f, halfLength = 0.5f;
  bool low = false;
};

struct VehicleGeometry {
  float wheelbase = 2.6f;
  float turnRadius = 5.0f;  // of the rear axle at full lock, metres
  float width = 1.8f;
  float length = 4.2f;
  float bodyOffset = 0.0f;  // the body's centre ahead of the root
  float clearance = 0.1f;   // kept from every obstacle
};
// The turning radius of the rear axle at a lock of `steerDegrees`.
float TurnRadiusFor(float wheelbase, float steerDegrees);

enum class Arrival { Forward, Reverse, Either };

struct PlanGoal {
  Pose2 pose;
  float distance = 0.5f;        // the root within this of the goal
  float headingDegrees = 5.0f;  // and its heading within this
  Arrival arrival = Arrival::Either;
  bool eitherEnd = false;  // the heading opposite the goal's counts too
};

struct PlanOptions {
  float cell = 0.5f;             // metres, search bins and the cost-to-go grid
  int headingBins = 72;          // 5 degrees each
  float step = 1.0f;             // metres per motion
  float sample = 0.25f;          // collision checks along a motion
  float gridCell = 0.2f;         // the obstacle raster
  float reverseCost = 1.5f;      // per metre, over forward's 1
  float switchCost = 6.0f;       // per change of direction
  float steerCost = 0.15f;       // per metre at full lock
  float steerChangeCost = 0.3f;  // per change of lock
  float heuristicWeight = 1.5f;
  float margin = 25.0f;  // the search area: start and goal, and this much around them
  int maxExpansions = 200000;
  float shotRange = 30.0f;  // the goal shot is tried from states this close
};

struct PathPoint {
  float x = 0.0f, z = 0.0f;
  float heading = 0.0f;  // degrees
  bool reverse = false;  // driven backwards into this point
};

// The widest search area a plan may cover, in metres (start and goal with their margins).
inline constexpr float kMaxPlanSpan = 2000.0f;

struct PlanResult {
  bool found = false;
  std::vector<PathPoint> points;  // from the start to the goal, every `sample` metres
  float length = 0.0f;
  int switches = 0;  // changes of direction
  int expansions = 0;
  bool overLow = false;  // the path drives over a low obstacle
  std::string why;       // when not found
};

// Whether the vehicle at `pose` overlaps an obstacle (with its clearance).
bool PoseCollides(const Pose2& pose, const std::vector<Footprint>& obstacles,
                  const VehicleGeometry& vehicle);

// Whether `pose` meets the goal (distance and heading; arrival is the caller's).
bool MeetsGoal(const Pose2& pose, const PlanGoal& goal);

// One plan, with nothing kept.
PlanResult PlanPath(const Pose2& start, const PlanGoal& goal,
                    const std::vector<Footprint>& obstacles, const VehicleGeometry& vehicle,
                    const PlanOptions& options = {});

class PathPlanner {
 public:
  PathPlanner();
  ~PathPlanner();
  PathPlanner(PathPlanner&&) noexcept;
  PathPlanner& operator=(PathPlanner&&) noexcept;

  // The same answer as PlanPath for the same request.
  PlanResult Plan(const Pose2& start, const PlanGoal& goal, const std::vector<Footprint>& obstacles,
                  const VehicleGeometry& vehicle, const PlanOptions& options = {});

  // How many obstacle rasters and cost-to-go grids were built (not found kept).
  int rastersBuilt() const;
  int costToGoBuilt() const;

  struct Cache;  // the planner's own

 private:
  std::unique_ptr<Cache> cache_;
};

}  // namespace driving
