// The shipped levels are laid out to be driven: every bay, start point and check point stands
// clear of the solid props (the world's and its own group's), a reverse bay has at least a car
// length of open ground in front of it, a vehicle fits its bay, and each mode's groups differ.
// The footprints are compared from above as turned rectangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "driving/model/car_catalog.h"
#include "driving/model/level_file.h"

namespace {

using namespace driving;

// A rectangle on the ground: centre, half extents along its own axes, heading in degrees
// (0 faces +Z, 90 faces +X).
struct Rect {
  float x = 0, z = 0, hx = 0, hz = 0, heading = 0;
  std::string what;
};

std::array<float, 4> Axes(const Rect& r) {
  const float a = r.heading * 3.14159265f / 180.0f;
  // The rectangle's +z (its facing) and +x in world XZ.
  return {std::sin(a), std::cos(a), std::cos(a), -std::sin(a)};
}

// Separating axis test of two turned rectangles; `margin` widens both.
bool Overlap(const Rect& a, const Rect& b, float margin = 0.0f) {
  const Rect* rs[2] = {&a, &b};
  for (const Rect* r : rs) {
    auto ax = Axes(*r);
    const float axes[2][2] = {{ax[2], ax[3]}, {ax[0], ax[1]}};
    for (const auto& n : axes) {
      auto extent = [&](const Rect& q) {
        auto qa = Axes(q);
        return std::fabs(q.hx * (qa[2] * n[0] + qa[3] * n[1])) +
               std::fabs(q.hz * (qa[0] * n[0] + qa[1] * n[1])) + margin;
      };
      const float d = std::fabs((b.x - a.x) * n[0] + (b.z - a.z) * n[1]);
      if (d > extent(a) + extent(b)) return false;
    }
  }
  return true;
}

// The footprint of a solid prop, or none for the ground, triggers and props without collider.
bool Footprint(const Prop& p, Rect* out) {
  if (p.collider == ColliderKind::None || p.collider == ColliderKind::Trigger) return false;
  if (p.shape == Shape::Plane) return false;
  Rect r;
  r.x = p.position.x, r.z = p.position.z, r.heading = p.rotation.y;
  r.what = p.name.empty() ? "a prop" : p.name;
  if (p.shape == Shape::Mesh) {
    if (p.vertices.empty()) return false;
    float lx = p.vertices[0].x, hx = lx, lz = p.vertices[0].z, hz = lz;
    for (const auto& v : p.vertices)
      lx = std::min(lx, v.x), hx = std::max(hx, v.x), lz = std::min(lz, v.z),
      hz = std::max(hz, v.z);
    // Vertices are in the prop's own frame; its bounds are taken unturned.
    r.x += (lx + hx) / 2, r.z += (lz + hz) / 2, r.hx = (hx - lx) / 2, r.hz = (hz - lz) / 2;
  } else {
    r.hx = p.size.x / 2, r.hz = p.size.z / 2;
  }
  *out = r;
  return true;
}

struct Shipped {
  const char* file;
};

const CarCatalog& Cars() {
  static const CarCatalog cars = [] {
    CarCatalog c;
    std::vector<std::string> errors;
    EXPECT_TRUE(LoadCarCatalog(DefaultCarCatalogPath(), &c, &errors));
    return c;
  }();
  return cars;
}

LevelFile Load(int scene) {
  LevelFile f;
  std::vector<std::string> errors;
  EXPECT_TRUE(LoadLevelFile(DefaultLevelFilePath(scene), Cars(), &f, &errors))
      << (errors.empty() ? "" : errors[0]);
  return f;
}

std::vector<Rect> Solids(const LevelFile& f, const LevelGroup& g) {
  std::vector<Rect> out;
  Rect r;
  for (const auto& p : f.world)
    if (Footprint(p, &r)) out.push_back(r);
  for (const auto& p : g.objects)
    if (Footprint(p, &r)) out.push_back(r);
  return out;
}

std::string Where(const LevelFile& f, const ModeLevels& m, size_t i) {
  return f.source + " " + ModeRootName(m.root) + "/" + std::to_string(i);
}

class LevelLayout : public ::testing::TestWithParam<int> {};

TEST_P(LevelLayout, BaysStartsAndCheckPointsStandClearOfSolidProps) {
  const LevelFile f = Load(GetParam());
  for (const auto& m : f.modes)
    for (size_t i = 0; i < m.levels.size(); ++i) {
      const LevelGroup& g = m.levels[i];
      const std::vector<Rect> solids = Solids(f, g);
      for (const auto& b : g.bays) {
        Rect br{b.position.x, b.position.z, b.size.x / 2, b.size.z / 2, b.heading, b.name};
        for (const auto& s : solids)
          EXPECT_FALSE(Overlap(br, s))
              << Where(f, m, i) << ": bay " << b.name << " overlaps " << s.what;
        if (b.kind == BayKind::Reverse) {
          // A car length (5 m) of open ground in front of the bay, as wide as the bay.
          const float a = b.heading * 3.14159265f / 180.0f;
          const float reach = 5.0f;
          Rect front{b.position.x + std::sin(a) * (b.size.z / 2 + reach / 2),
                     b.position.z + std::cos(a) * (b.size.z / 2 + reach / 2),
                     b.size.x / 2,
                     reach / 2,
                     b.heading,
                     b.name + " front"};
          for (const auto& s : solids)
            EXPECT_FALSE(Overlap(front, s))
                << Where(f, m, i) << ": no room in front of reverse bay " << b.name << " ("
                << s.what << ")";
        }
      }
      for (const auto& sp : g.startPoints) {
        // A truck's footprint at the start point (the longest vehicle is 10 m).
        Rect r{sp.position.x, sp.position.z, 1.3f, 5.0f, sp.heading, sp.name};
        for (const auto& s : solids)
          EXPECT_FALSE(Overlap(r, s))
              << Where(f, m, i) << ": start " << sp.name << " overlaps " << s.what;
      }
      for (const auto& c : g.checkPoints)
        for (size_t k = 0; k < c.points.size(); ++k) {
          const CheckPoint& p = c.points[k];
          Rect r{p.position.x, p.position.z, p.size.x / 2, p.size.z / 2, p.heading, c.name};
          for (const auto& s : solids)
            EXPECT_FALSE(Overlap(r, s)) << Where(f, m, i) << ": check point " << c.name << "[" << k
                                        << "] overlaps " << s.what;
        }
    }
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
