/*
 * Examines loaded level groups as flat rectangles on the XZ ground plane, with heights left out.
 * LintLevels runs each group of each mode root through a set of placement tests and returns the
 * faults as text-ready records; MeasureLevels walks the tasks of each level and returns figures
 * such as route length, bay clearance and width margin. Both turn props into GroundRect footprints
 * first and then rest on the same overlap and vehicle-size helpers. Nothing is kept between calls,
 * and the level file and catalogue are only read.
 */
#include "driving/model/level_lint.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "driving/model/level_choice.h"

namespace driving {
namespace {

constexpr float kDeg = 3.14159265f / 180.0f;

// A reverse bay needs this much open ground in front of it to swing in.
constexpr float kReverseRoom = 5.0f;
// A start point used by no task with a known vehicle is checked with a truck's footprint, the
// longest vehicle there is.
constexpr float kTruckHalfWidth = 1.3f, kTruckHalfLength = 5.0f;

struct Axes {
  float fx, fz, rx, rz;  // forward and right in world XZ
};

// Heading 0 gives forward (0, 1) and right (1, 0); heading 90 gives forward (1, 0) and right (0,
// -1). Sine goes with x because headings are measured from +Z.
Axes AxesOf(const GroundRect& r) {
  const float a = r.heading * kDeg;
  return {std::sin(a), std::cos(a), std::cos(a), -std::sin(a)};
}

// The corners run round the outline, so corner i and corner (i + 1) % 4 always share an edge.
// RectGap relies on this order.
std::array<std::array<float, 2>, 4> Corners(const GroundRect& r) {
  const Axes a = AxesOf(r);
  std::array<std::array<float, 2>, 4> out{};
  const float sx[4] = {-1, 1, 1, -1}, sz[4] = {-1, -1, 1, 1};
  for (int i = 0; i < 4; ++i)
    out[static_cast<std::size_t>(i)] = {
        r.x + a.rx * sx[i] * r.halfWidth + a.fx * sz[i] * r.halfLength,
        r.z + a.rz * sx[i] * r.halfWidth + a.fz * sz[i] * r.halfLength};
  return out;
}

// Projects the point onto the line and clamps t to 0..1, so a point beyond an end is measured to
// that end. A segment of zero length would divide by zero; t stays 0 there and the result is the
// distance to a.
float PointSegment(float px, float pz, std::array<float, 2> a, std::array<float, 2> b) {
  const float dx = b[0] - a[0], dz = b[1] - a[1];
  const float len2 = dx * dx + dz * dz;
  float t = len2 > 0 ? ((px - a[0]) * dx + (pz - a[1]) * dz) / len2 : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  const float ex = a[0] + t * dx - px, ez = a[1] + t * dz - pz;
  return std::sqrt(ex * ex + ez * ez);
}

std::string Quote(const std::string& s) {
  return "\"" + s + "\"";
}

std::string Metres(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", v);
  return b;
}

// Builds a label such as bays[2] "Left", or just bays[2] when the name is empty.
std::string Field(const char* list, std::size_t i, const std::string& name) {
  std::string f = std::string(list) + "[" + std::to_string(i) + "]";
  if (!name.empty()) f += " " + Quote(name);
  return f;
}

// Tests one point, not a whole footprint: an object may reach past the edge as long as its centre
// lies on some ground plane. With no ground planes the answer is false.
bool OnGround(const std::vector<GroundRect>& ground, float x, float z) {
  return std::any_of(ground.begin(), ground.end(),
                     [&](const GroundRect& g) { return RectContains(g, x, z); });
}

int FindVehicle(const LevelGroup& g, const std::string& name) {
  for (std::size_t i = 0; i < g.vehicles.size(); ++i)
    if (g.vehicles[i].name == name) return static_cast<int>(i);
  return -1;
}

// An empty reference means no bay; without the early return it would match the first unnamed bay.
// The pointer refers into the group's own vector.
const Bay* FindBay(const LevelGroup& g, const std::string& name) {
  if (name.empty()) return nullptr;
  for (const Bay& b : g.bays)
    if (b.name == name) return &b;
  return nullptr;
}

const StartPoint* FindStart(const LevelGroup& g, const std::string& name) {
  if (name.empty()) return nullptr;
  for (const StartPoint& s : g.startPoints)
    if (s.name == name) return &s;
  return nullptr;
}

const CheckPointChain* FindChain(const LevelGroup& g, const std::string& name) {
  if (name.empty()) return nullptr;
  for (const CheckPointChain& c : g.checkPoints)
    if (c.name == name) return &c;
  return nullptr;
}

// None tells MeasureLevels to skip ChooseLevel and measure the group at the level's own index with
// its full task list.
DrivingMode ModeOf(ModeRoot root) {
  switch (root) {
    case ModeRoot::CraneMode:
      return DrivingMode::Crane;
    case ModeRoot::PlazaMode:
      return DrivingMode::Plaza;
    case ModeRoot::ProPlazaMode:
      return DrivingMode::ProPlaza;
    case ModeRoot::ClassicMode:
      return DrivingMode::Classic;
    case ModeRoot::TrickyMode:
      return DrivingMode::Tricky;
    case ModeRoot::BossMode:
    case ModeRoot::TestDriveMode:
      break;
  }
  return DrivingMode::None;
}

void LintGroup(const LevelFile& f, const ModeLevels& m, std::size_t index, const CarCatalog& cars,
               std::vector<LintFault>* out) {
  const LevelGroup& g = m.levels[index];
  const std::string level = std::string(ModeRootName(m.root)) + "/" + std::to_string(index);
  const std::vector<GroundRect> solids = SolidFootprints(f, g);
  const std::vector<GroundRect> ground = GroundFootprints(f, g);
  auto add = [&](std::string field, std::string message) {
    out->push_back({level, std::move(field), std::move(message)});
  };
  // Adds one fault for each solid hit, so a single bay can be reported several times, once per
  // obstacle.
  auto overlaps = [&](const GroundRect& r, const std::string& field, const std::string& what) {
    for (const GroundRect& s : solids)
      if (RectsOverlap(r, s)) add(field, what + " " + Quote(s.what));
  };

  for (std::size_t i = 0; i < g.bays.size(); ++i) {
    const Bay& b = g.bays[i];
    const std::string field = Field("bays", i, b.name);
    const GroundRect br{b.position.x, b.position.z, b.size.x / 2, b.size.z / 2, b.heading, b.name};
    overlaps(br, field, "overlaps the solid prop");
    if (!OnGround(ground, b.position.x, b.position.z)) add(field, "is not over the ground");
    if (b.kind == BayKind::Reverse) {
      const float a = b.heading * kDeg;
      // Distance from the bay's centre to the middle of the strip, so that the strip starts
      // exactly at the bay's front edge. For a bay 6 m long this is 3 + 2.5 = 5.5, and the strip
      // covers 3 to 8 m ahead.
      const float ahead = b.size.z / 2 + kReverseRoom / 2;
      const GroundRect front{b.position.x + std::sin(a) * ahead,
                             b.position.z + std::cos(a) * ahead,
                             b.size.x / 2,
                             kReverseRoom / 2,
                             b.heading,
                             b.name};
      overlaps(front, field,
               "is a reverse bay without " + Metres(kReverseRoom) +
                   " m of open ground in front, because of the solid prop");
    }
  }

  for (std::size_t i = 0; i < g.startPoints.size(); ++i) {
    const StartPoint& sp = g.startPoints[i];
    const std::string field = Field("startPoints", i, sp.name);
    // The largest body a task starting here puts on it; a truck's when no task says.
    float hw = 0, hl = 0;
    // Width and length are maximised separately, so the footprint can be larger than any single
    // vehicle: bodies of 2 x 8 and 3 x 5 give 3 x 8.
    for (const GMTask& t : g.details.tasks) {
      Vec3 body;
      if (t.vehiclePos == sp.name && TaskVehicleBody(g, t, cars, &body))
        hw = std::max(hw, body.x / 2), hl = std::max(hl, body.z / 2);
    }
    if (hw <= 0) hw = kTruckHalfWidth, hl = kTruckHalfLength;
    const GroundRect r{sp.position.x, sp.position.z, hw, hl, sp.heading, sp.name};
    overlaps(r, field, "puts its vehicle into the solid prop");
    if (!OnGround(ground, sp.position.x, sp.position.z)) add(field, "is not over the ground");
  }

  for (std::size_t c = 0; c < g.checkPoints.size(); ++c) {
    const CheckPointChain& chain = g.checkPoints[c];
    for (std::size_t k = 0; k < chain.points.size(); ++k) {
      const CheckPoint& p = chain.points[k];
      const std::string field =
          Field("checkPoints", c, chain.name) + ".points[" + std::to_string(k) + "]";
      const GroundRect r{p.position.x, p.position.z, p.size.x / 2,
                         p.size.z / 2, p.heading,    chain.name};
      overlaps(r, field, "lies inside the solid prop");
      if (!OnGround(ground, p.position.x, p.position.z))
        add(field, "is off the drivable area: not over the ground");
    }
  }
}

}  // namespace

// Two convex shapes are apart exactly when some edge normal separates them, and a rectangle has
// two distinct ones, so four axes settle it. Touching counts as overlap because the test is
// strict: half widths 1 and 2 with centres 3 m apart along x are not separated.
bool RectsOverlap(const GroundRect& a, const GroundRect& b) {
  // Separating axes: the two rectangles' own axes.
  for (const GroundRect* r : {&a, &b}) {
    const Axes ax = AxesOf(*r);
    const float axes[2][2] = {{ax.rx, ax.rz}, {ax.fx, ax.fz}};
    for (const auto& n : axes) {
      // Half the length of the rectangle's shadow on axis n, taken about its centre.
      auto extent = [&](const GroundRect& q) {
        const Axes qa = AxesOf(q);
        return std::fabs(q.halfWidth * (qa.rx * n[0] + qa.rz * n[1])) +
               std::fabs(q.halfLength * (qa.fx * n[0] + qa.fz * n[1]));
      };
      const float d = std::fabs((b.x - a.x) * n[0] + (b.z - a.z) * n[1]);
      if (d > extent(a) + extent(b)) return false;
    }
  }
  return true;
}

float RectGap(const GroundRect& a, const GroundRect& b) {
  if (RectsOverlap(a, b)) return 0.0f;
  // Two convex shapes apart: the gap is the least distance of a corner of one to an edge of
  // the other.
  const auto ca = Corners(a), cb = Corners(b);
  float best = 1e30f;
  // Both passes are needed, since the nearest corner may belong to either rectangle.
  for (int pass = 0; pass < 2; ++pass) {
    const auto& pts = pass ? cb : ca;
    const auto& poly = pass ? ca : cb;
    for (const auto& p : pts)
      for (std::size_t i = 0; i < 4; ++i)
        best = std::min(best, PointSegment(p[0], p[1], poly[i], poly[(i + 1) % 4]));
  }
  return best;
}

// Measures the offset along the rectangle's own axes. The 0.0001 m allowance keeps a point on the
// edge inside despite rounding.
bool RectContains(const GroundRect& r, float x, float z) {
  const Axes a = AxesOf(r);
  const float dx = x - r.x, dz = z - r.z;
  return std::fabs(dx * a.rx + dz * a.rz) <= r.halfWidth + 1e-4f &&
         std::fabs(dx * a.fx + dz * a.fz) <= r.halfLength + 1e-4f;
}

// Returns false, leaving out untouched, for props that block nothing. Only the turn about Y shapes
// the footprint.
bool SolidFootprint(const Prop& p, GroundRect* out) {
  if (p.collider == ColliderKind::None || p.collider == ColliderKind::Trigger) return false;
  // Planes are collected by GroundFootprints instead; counted as solid, the ground would clash
  // with everything standing on it.
  if (p.shape == Shape::Plane) return false;
  GroundRect r;
  r.x = p.position.x, r.z = p.position.z, r.heading = p.rotation.y;
  r.what = p.name.empty() ? "a prop" : p.name;
  if (p.shape == Shape::Mesh) {
    if (p.vertices.empty()) return false;
    // Starts from the first vertex, not zero, so a mesh that lies away from its origin does not
    // get bounds stretched back to it.
    float lx = p.vertices[0].x, hx = lx, lz = p.vertices[0].z, hz = lz;
    for (const Vec3& v : p.vertices) {
      lx = std::min(lx, v.x), hx = std::max(hx, v.x);
      lz = std::min(lz, v.z), hz = std::max(hz, v.z);
    }
    // The bounds in the prop's own frame, turned with it.
    const Axes a = AxesOf(r);
    const float cx = (lx + hx) / 2, cz = (lz + hz) / 2;
    // The mesh's bounds need not be centred on its origin, so their centre is turned and added.
    // With heading 90 and a local centre of (2, 1), the footprint moves by +1 in x and -2 in z.
    r.x += a.rx * cx + a.fx * cz, r.z += a.rz * cx + a.fz * cz;
    r.halfWidth = (hx - lx) / 2, r.halfLength = (hz - lz) / 2;
  } else {
    r.halfWidth = p.size.x / 2, r.halfLength = p.size.z / 2;
  }
  *out = r;
  return true;
}

// A group is tested against the shared world and its own objects, never against another group's.
std::vector<GroundRect> SolidFootprints(const LevelFile& f, const LevelGroup& g) {
  std::vector<GroundRect> out;
  GroundRect r;
  for (const Prop& p : f.world)
    if (SolidFootprint(p, &r)) out.push_back(r);
  for (const Prop& p : g.objects)
    if (SolidFootprint(p, &r)) out.push_back(r);
  return out;
}

std::vector<GroundRect> GroundFootprints(const LevelFile& f, const LevelGroup& g) {
  std::vector<GroundRect> out;
  auto add = [&](const Prop& p) {
    if (p.shape != Shape::Plane) return;
    if (p.collider == ColliderKind::None || p.collider == ColliderKind::Trigger) return;
    out.push_back({p.position.x, p.position.z, p.size.x / 2, p.size.z / 2, p.rotation.y, p.name});
  };
  for (const Prop& p : f.world) add(p);
  for (const Prop& p : g.objects) add(p);
  return out;
}

std::string LintFault::Text(const std::string& file) const {
  return file + ": " + level + ": " + field + ": " + message;
}

// Faults come out in file order. An empty placeholder group adds none, as it has nothing to test.
std::vector<LintFault> LintLevels(const LevelFile& file, const CarCatalog& cars) {
  std::vector<LintFault> out;
  for (const ModeLevels& m : file.modes)
    for (std::size_t i = 0; i < m.levels.size(); ++i) LintGroup(file, m, i, cars, &out);
  return out;
}

// The group's own vehicles are searched before the catalogue, so a local name wins. On false, body
// is left as it was.
bool TaskVehicleBody(const LevelGroup& g, const GMTask& t, const CarCatalog& cars, Vec3* body) {
  if (t.vehicle.empty()) return false;
  const int own = FindVehicle(g, t.vehicle);
  if (own >= 0) {
    const int car = g.vehicles[static_cast<std::size_t>(own)].car;
    if (!cars.Has(car)) return false;
    *body = cars.cars[static_cast<std::size_t>(car)].handling.bodySize;
    return true;
  }
  const int car = cars.Find(t.vehicle);
  if (!cars.Has(car)) return false;
  if (!cars.IsPlayerCar(car)) {
    *body = cars.cars[static_cast<std::size_t>(car)].handling.bodySize;
    return true;
  }
  // A player car's name yields the largest size on each axis over all player cars, so whichever of
  // them is driven fits within it.
  Vec3 big{0, 0, 0};
  for (int i = 0; i < CarCatalog::kPlayerCars && cars.Has(i); ++i) {
    const Vec3 b = cars.cars[static_cast<std::size_t>(i)].handling.bodySize;
    big.x = std::max(big.x, b.x), big.y = std::max(big.y, b.y), big.z = std::max(big.z, b.z);
  }
  *body = big;
  return true;
}

// With a 60 s timer and 20 percent, a 50 s run needs 60 s and passes, while 51 s needs 61.2 s and
// fails.
bool TimerHasMargin(float timer, float autopilotSeconds, float percent) {
  // A little slack for the float sums of the clock.
  return autopilotSeconds * (1.0f + percent / 100.0f) <= timer + 1e-3f;
}

// Gives one row per level, including levels that do not activate; those carry the error and skip
// the measuring.
std::vector<LevelStats> MeasureLevels(const LevelFile& file, const CarCatalog& cars) {
  std::vector<LevelStats> out;
  for (const ModeLevels& m : file.modes) {
    const int groups = static_cast<int>(m.levels.size());
    for (int level = 0; level < groups; ++level) {
      LevelStats s;
      s.root = m.root;
      s.level = level;
      s.group = level;
      // Tasks are measured from first up to but not including last; -1 means the choice set no end
      // and the group's totalTask is used.
      int first = 0, last = -1;
      if (const DrivingMode mode = ModeOf(m.root); mode != DrivingMode::None) {
        const LevelChoice c = ChooseLevel(mode, level, groups, groups);
        if (!c.activates) {
          s.error = c.error;
          out.push_back(s);
          continue;
        }
        // The chosen group can differ from the level number. It indexes m.levels directly below,
        // so an activating choice must name a group in range.
        s.group = c.group;
        if (c.currentTask) first = *c.currentTask;
        if (c.totalTask) last = *c.totalTask;
      }
      const LevelGroup& g = m.levels[static_cast<std::size_t>(s.group)];
      if (last < 0) last = g.details.totalTask;
      // Keeps the loop inside the list: totalTask 5 with 3 tasks ends at 3.
      last = std::min(last, static_cast<int>(g.details.tasks.size()));
      s.firstTask = first, s.lastTask = last;
      s.name = g.name;
      s.timer = g.details.timer;
      s.traffic = static_cast<int>(g.traffic.size());
      GroundRect r;
      for (const Prop& p : g.objects)
        if (SolidFootprint(p, &r)) ++s.obstacles;
      const std::vector<GroundRect> solids = SolidFootprints(file, g);

      bool havePos = false;
      float px = 0, pz = 0;
      // Adds the straight line from the previous point; the first point after a reset adds
      // nothing. Points (0, 0), (3, 4) and (3, 10) give 5 + 6 = 11 m.
      auto go = [&](float x, float z) {
        if (havePos) s.routeLength += std::hypot(x - px, z - pz);
        px = x, pz = z, havePos = true;
      };
      for (int i = first; i < last; ++i) {
        const GMTask& t = g.details.tasks[static_cast<std::size_t>(i)];
        const Bay* bay = FindBay(g, t.ParkingObject);
        if (t.isVehicle) {
          if (const StartPoint* sp = FindStart(g, t.vehiclePos)) {
            // A new start point puts the vehicle there: no driving in between.
            havePos = false;
            go(sp->position.x, sp->position.z);
          }
          if (const CheckPointChain* c =
                  m.useCheckpoints ? FindChain(g, t.checkPointContainer) : nullptr) {
            s.checkPoints += static_cast<int>(c->points.size());
            for (const CheckPoint& p : c->points) go(p.position.x, p.position.z);
          }
          if (bay) go(bay->position.x, bay->position.z);
        }
        // Tasks without a vehicle still count their bay and its clearance, though they add no
        // route. A bay used by two tasks counts twice.
        if (!bay) continue;
        ++s.bays;
        const GroundRect br{bay->position.x, bay->position.z, bay->size.x / 2,
                            bay->size.z / 2, bay->heading,    bay->name};
        float gap = 1e30f;
        for (const GroundRect& o : solids) gap = std::min(gap, RectGap(br, o));
        // Keeps the tightest gap over all bays. A negative bayClearance is read as not measured
        // yet, and a gap still at its huge start value means there were no solids.
        if (gap < 1e29f && (s.bayClearance < 0 || gap < s.bayClearance)) s.bayClearance = gap;
        Vec3 body;
        if (t.isVehicle && TaskVehicleBody(g, t, cars, &body)) {
          // Can be negative when the body is wider than the bay (3.0 - 3.2 = -0.2), so a separate
          // flag, not a negative value, marks whether a margin exists.
          const float margin = bay->size.x - body.x;
          if (!s.hasWidthMargin || margin < s.bayWidthMargin) s.bayWidthMargin = margin;
          s.hasWidthMargin = true;
        }
      }
      out.push_back(s);
    }
  }
  return out;
}

}  // namespace driving
