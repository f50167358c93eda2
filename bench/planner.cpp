// The path planner on the largest starter level's reverse park: the tricky level's second task
// backs a car from the cross road between the two pillars (scene 9, content/levels/tricky.json).
// The obstacles are the file's solid props seen from above, as the autopilot sees them; each
// iteration plans the whole park. A forward park on the open cross road is for comparison.
// The crane truck's reverse park backs the long truck down the road between the posts of the
// crane levels' third level (scene 7), with the truck's wider planning circle.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "driving/model/car_catalog.h"
#include "driving/model/car_path_planner.h"
#include "driving/model/level_file.h"

namespace {

using namespace driving;

struct Setup {
  std::vector<Footprint> obstacles;
  VehicleGeometry car;
  Pose2 start;
  PlanGoal reverse, forward;
};

void AddProps(const std::vector<Prop>& props, std::vector<Footprint>* out) {
  for (const Prop& p : props) {
    if (p.collider == ColliderKind::None || p.collider == ColliderKind::Trigger) continue;
    if (p.shape == Shape::Plane || p.shape == Shape::Mesh) continue;
    if (p.size.y <= 0.06f) continue;
    Footprint f;
    f.x = p.position.x, f.z = p.position.z, f.heading = p.rotation.y;
    f.halfWidth = p.size.x / 2, f.halfLength = p.size.z / 2;
    f.low = p.size.y < 0.35f;
    out->push_back(f);
  }
}

VehicleGeometry PlannedGeometry(const CarEntry& e, float circleMargin) {
  VehicleGeometry v;
  v.wheelbase = e.handling.wheelbase;
  v.turnRadius = TurnRadiusFor(e.handling.wheelbase, e.handling.steerAngle) * circleMargin;
  v.width = e.handling.bodySize.x;
  v.length = e.handling.bodySize.z;
  v.bodyOffset = e.handling.bodyCenter.z;
  v.clearance = 0.15f;
  return v;
}

PlanGoal BayGoal(const Bay& b) {
  PlanGoal goal;
  goal.pose = {b.position.x, b.position.z, b.heading};
  goal.distance = 0.4f;
  goal.headingDegrees = 4.0f;
  if (b.kind == BayKind::Reverse) {
    goal.arrival = Arrival::Reverse;
    goal.eitherEnd = true;
  } else {
    goal.arrival = Arrival::Forward;
  }
  return goal;
}

Setup Load() {
  Setup s;
  CarCatalog cars;
  std::vector<std::string> errors;
  LevelFile file;
  if (!LoadCarCatalog(DefaultCarCatalogPath(), &cars, &errors) ||
      !LoadLevelFile(DefaultLevelFilePath(9), cars, &file, &errors))
    return s;
  AddProps(file.world, &s.obstacles);
  const ModeLevels* mode = file.Mode(ModeRoot::TrickyMode);
  if (!mode || mode->levels.empty()) return s;
  const LevelGroup& g = mode->levels[0];
  AddProps(g.objects, &s.obstacles);
  for (const StartPoint& sp : g.startPoints)
    if (sp.name == "Start_Tight") s.start = {sp.position.x, sp.position.z, sp.heading};
  for (const Bay& b : g.bays) (b.kind == BayKind::Reverse ? s.reverse : s.forward) = BayGoal(b);
  // The car the level gives the task (LAMBORGHINI), with the autopilot's margin on its circle.
  for (const CarEntry& e : cars.cars)
    if (e.name == "LAMBORGHINI") s.car = PlannedGeometry(e, 1.25f);
  return s;
}

// The crane truck's reverse park on the largest crane level (scene 7, the crane yard): the
// truck from where the level places it, backed to the reverse bay's run-in (the autopilot plans
// to a point a few metres short of the bay, then reverses straight in), past the yard's two
// cranes, gate and the scene's props.
Setup LoadTruck() {
  Setup s;
  CarCatalog cars;
  std::vector<std::string> errors;
  LevelFile file;
  if (!LoadCarCatalog(DefaultCarCatalogPath(), &cars, &errors) ||
      !LoadLevelFile(DefaultLevelFilePath(7), cars, &file, &errors))
    return s;
  AddProps(file.world, &s.obstacles);
  const ModeLevels* mode = file.Mode(ModeRoot::CraneMode);
  if (!mode || mode->levels.empty()) return s;
  const LevelGroup& g = mode->levels[0];
  AddProps(g.objects, &s.obstacles);
  for (const CraneMachine& m : g.machines) {
    Footprint f;
    f.x = m.position.x, f.z = m.position.z, f.heading = m.heading;
    f.halfWidth = m.size.x / 2, f.halfLength = m.size.z / 2;
    s.obstacles.push_back(f);
  }
  if (g.vehicles.empty()) return s;
  const PlacedVehicle& truck = g.vehicles[0];
  s.start = {truck.position.x, truck.position.z, truck.heading};
  for (const Bay& b : g.bays)
    if (b.kind == BayKind::Reverse) {
      const float run = 4.0f, h = b.heading * 3.14159265f / 180.0f;
      s.reverse.pose = {b.position.x + run * std::sin(h), b.position.z + run * std::cos(h),
                        b.heading};
      s.reverse.distance = 0.3f;
      s.reverse.headingDegrees = 3.0f;
      s.reverse.arrival = Arrival::Reverse;
    }
  // A truck's planning circle is wider still than a car's (it slides at full lock).
  if (truck.car >= 0 && truck.car < static_cast<int>(cars.cars.size()))
    s.car = PlannedGeometry(cars.cars[static_cast<size_t>(truck.car)], 1.6f);
  return s;
}

void Plan(benchmark::State& state, const Setup& s, const PlanGoal Setup::*goal) {
  PlanOptions o;
  o.reverseCost = 3.0f;  // as the autopilot plans
  for (auto _ : state) {
    PlanResult r = PlanPath(s.start, s.*goal, s.obstacles, s.car, o);
    if (!r.found) {
      state.SkipWithError(("no path: " + r.why).c_str());
      break;
    }
    state.counters["expansions"] = static_cast<double>(r.expansions);
    state.counters["metres"] = r.length;
    benchmark::DoNotOptimize(r);
  }
}

// The follower's re-plans of one task: one planner kept across them, the start a few tens of
// centimetres off from one plan to the next, as the truck drifts from its path.
void Replan(benchmark::State& state, const Setup& s) {
  PlanOptions o;
  o.reverseCost = 3.0f;
  PathPlanner planner;
  int i = 0;
  for (auto _ : state) {
    Pose2 start = s.start;
    start.x += 0.1f * static_cast<float>(i % 3);
    start.heading += static_cast<float>(i % 3);
    ++i;
    PlanResult r = planner.Plan(start, s.reverse, s.obstacles, s.car, o);
    if (!r.found) {
      state.SkipWithError(("no path: " + r.why).c_str());
      break;
    }
    benchmark::DoNotOptimize(r);
  }
  state.counters["rasters"] = planner.rastersBuilt();
}

void BM_PlanTrickyReversePark(benchmark::State& state) {
  Plan(state, Load(), &Setup::reverse);
}
void BM_PlanTrickyForwardPark(benchmark::State& state) {
  Plan(state, Load(), &Setup::forward);
}
void BM_PlanCraneTruckReversePark(benchmark::State& state) {
  Plan(state, LoadTruck(), &Setup::reverse);
}
void BM_ReplanTrickyReversePark(benchmark::State& state) {
  Replan(state, Load());
}

}  // namespace

BENCHMARK(BM_PlanTrickyReversePark)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanTrickyForwardPark)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanCraneTruckReversePark)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplanTrickyReversePark)->Unit(benchmark::kMillisecond);
