// The traffic cars' spline path: building the length table of a path through the starter
// crossing's eight waypoints, and one step's lookup of the point and heading a distance along
// it (what each moving car does every physics step).
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/spline_path.h"

namespace {

std::vector<glm::vec3> Waypoints() {
  return {{40, 0, -52}, {28, 0, -50}, {14, 0, -42}, {8, 0, -30},
          {6, 0, -10},  {0, 0, 0},    {-12, 0, 4},  {-30, 0, 6}};
}

void BM_BuildPath(benchmark::State& state) {
  const std::vector<glm::vec3> pts = Waypoints();
  for (auto _ : state) {
    platform::CatmullRomPath path(pts);
    benchmark::DoNotOptimize(path.length());
  }
}
BENCHMARK(BM_BuildPath);

void BM_StepAlongPath(benchmark::State& state) {
  const platform::CatmullRomPath path(Waypoints());
  float d = 0.0f;
  for (auto _ : state) {
    d += 0.083f;  // 5 m/s at 60 steps a second
    if (d > path.length()) d = 0.0f;
    glm::vec3 p = path.PointAt(d);
    glm::vec3 t = path.TangentAt(d);
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(t);
  }
}
BENCHMARK(BM_StepAlongPath);

}  // namespace
