#pragma once
// Layout rules and measures of loaded driving levels, for the designers' tool and the content
// tests. The loader (level_file.h) already refuses a file whose fields or references are bad,
// and a task without the objects it needs; these rules look at where things stand:
//
//   - a bay overlaps a solid prop (of the world or of its own group), or a reverse bay has no
//     car length of open ground in front of it;
//   - a start point puts its vehicle into a solid prop;
//   - a check point overlaps a solid prop (it would sit inside a wall);
//   - a bay, start point or check point is not over the ground (off every solid ground plane).
//
// Everything is seen from above, as turned rectangles; cylinders count as their square. A solid
// prop is one with a box or mesh collider that is not a plane; the ground is the planes with a
// collider. Moving traffic cars are not obstacles here.
//
// The measures (MeasureLevels) are what the difficulty of a level is made of: the room around
// its bays, the check point route, the obstacles and the clock.

#include <string>
#include <vector>

#include "driving/model/car_catalog.h"
#include "driving/model/level_file.h"

namespace driving {

// A rectangle on the ground: centre, half extents across (along its right) and along (its
// forward), heading in degrees (0 faces +Z, 90 faces +X).
struct GroundRect {
  float x = 0.0f, z = 0.0f;
  float halfWidth = 0.0f, halfLength = 0.0f;
  float heading = 0.0f;
  std::string what;  // a name for messages
};

bool RectsOverlap(const GroundRect& a, const GroundRect& b);
// The gap between two rectangles; 0 when they touch or overlap.
float RectGap(const GroundRect& a, const GroundRect& b);
bool RectContains(const GroundRect& r, float x, float z);

// The footprint of a solid prop; false for the ground, triggers and props without a collider.
bool SolidFootprint(const Prop& prop, GroundRect* out);
// The solid props of the world and of the group.
std::vector<GroundRect> SolidFootprints(const LevelFile& file, const LevelGroup& group);
// The planes with a collider (of the world and of the group): where a vehicle can stand.
std::vector<GroundRect> GroundFootprints(const LevelFile& file, const LevelGroup& group);

// One layout fault: the level as MODE/INDEX (the group index), the field as the JSON path
// inside the group ("bays[0]") with the object's name, and what is wrong.
struct LintFault {
  std::string level;    // "PlazaMode/3"
  std::string field;    // "bays[0] \"Bay_0\""
  std::string message;  // "overlaps \"Cone_0a\""
  // "FILE: PlazaMode/3: bays[0] "Bay_0": overlaps "Cone_0a""
  std::string Text(const std::string& file) const;
};

// Every layout fault of every group of the file, in file order.
std::vector<LintFault> LintLevels(const LevelFile& file, const CarCatalog& cars);

// The body size (x across, z along) of the vehicle a task names: the level's own vehicle or a
// player car. A player car may be swapped for any other player car by the player's choice, so
// for one the largest player car body counts. False when the task names no known vehicle.
bool TaskVehicleBody(const LevelGroup& group, const GMTask& task, const CarCatalog& cars,
                     Vec3* body);

// The timer gives the autopilot's time `percent` per cent of room.
bool TimerHasMargin(float timer, float autopilotSeconds, float percent);

// The measures of one level as the level selection plays it: level number `level` of the mode,
// which plays `group` from task `firstTask` up to `lastTask` (exclusive).
struct LevelStats {
  ModeRoot root = ModeRoot::CraneMode;
  int level = 0;  // the level number from 0
  int group = 0;
  int firstTask = 0, lastTask = 0;
  std::string name;  // the group's name
  float timer = 0.0f;
  int bays = 0;                  // bays the played tasks park in
  float bayClearance = -1.0f;    // the least gap from one of them to a solid prop; -1: no bay
  float bayWidthMargin = -1.0f;  // the least bay width minus vehicle width; -1: not known
  bool hasWidthMargin = false;
  int checkPoints = 0;       // check points of the played tasks' chains
  float routeLength = 0.0f;  // metres: each driven task's start, its check points, its bay
  int obstacles = 0;         // solid props of the group
  int traffic = 0;           // traffic cars of the group
  std::string error;         // the level number plays no group of the file
};

// The stats of every level of every mode root of the file, by level number. A boss level's
// number is its group; the test drive has no levels.
std::vector<LevelStats> MeasureLevels(const LevelFile& file, const CarCatalog& cars);

}  // namespace driving
