// The path planner on the largest starter level's reverse park: the tricky level's second task
// backs a car from the cross road between the two pillars (scene 9, content/levels/tricky.json).
// The obstacles are the file's solid props seen from above, as the autopilot sees them; each
// iteration plans the whole park. A forward park on the open cross road is for comparison.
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
  for (const Bay& b : g.bays) {
    PlanGoal goal;
    goal.pose = {b.position.x, b.position.z, b.heading};
    goal.distance = 0.4f;
    goal.headingDegrees = 4.0f;
    if (b.kind == BayKind::Reverse) {
      goal.arrival = Arrival::Reverse;
      goal.eitherEnd = true;
      s.reverse = goal;
    } else {
      goal.arrival = Arrival::Forward;
      s.forward = goal;
    }
  }
  // The car the level gives the task (LAMBORGHINI), with the autopilot's margin on its circle.
  for (const CarEntry& e : cars.cars)
    if (e.name == "LAMBORGHINI") {
      s.car.wheelbase = e.handling.wheelbase;
      s.car.turnRadius = TurnRadiusFor(e.handling.wheelbase, e.handling.steerAngle) * 1.25f;
      s.car.width = e.handling.bodySize.x;
      s.car.length = e.handling.bodySize.z;
      s.car.clearance = 0.15f;
    }
  return s;
}

void Plan(benchmark::State& state, const PlanGoal Setup::*goal) {
  const Setup s = Load();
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

void BM_PlanTrickyReversePark(benchmark::State& state) {
  Plan(state, &Setup::reverse);
}
void BM_PlanTrickyForwardPark(benchmark::State& state) {
  Plan(state, &Setup::forward);
}

}  // namespace

BENCHMARK(BM_PlanTrickyReversePark)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanTrickyForwardPark)->Unit(benchmark::kMillisecond);
