// Driving level files (content/levels/*.json) as the scenes and `tightspot-levels check` read
// them, against the shipped car catalogue. A file that passes must hold only what the scenes
// rely on: finite numbers, car indices inside the catalogue, task counts within the tasks, and
// task references that name an object of the right kind in their group.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driving/model/car_catalog.h"
#include "driving/model/level_file.h"

namespace {

const driving::CarCatalog& Cars() {
  static const driving::CarCatalog cars = [] {
    driving::CarCatalog c;
    if (!driving::LoadCarCatalog(driving::DefaultCarCatalogPath(), &c, nullptr)) __builtin_trap();
    return c;
  }();
  return cars;
}

void Finite(driving::Vec3 v) {
  if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) __builtin_trap();
}

template <typename List>
bool Named(const List& list, const std::string& name) {
  for (const auto& item : list)
    if (item.name == name) return true;
  return false;
}

void CheckGroup(const driving::LevelGroup& g, const driving::CarCatalog& cars) {
  if (g.details.totalTask < 0 || g.details.totalTask > static_cast<int>(g.details.tasks.size()) ||
      !std::isfinite(g.details.timer) || g.details.timer <= 0)
    __builtin_trap();
  for (const auto& v : g.vehicles) {
    if (!cars.Has(v.car)) __builtin_trap();
    Finite(v.position);
  }
  for (const auto& b : g.bays) {
    Finite(b.position);
    if (!(b.size.x > 0 && b.size.y > 0 && b.size.z > 0)) __builtin_trap();
  }
  for (const auto& m : g.machines) {
    const float len =
        std::sqrt(m.motion.axis.x * m.motion.axis.x + m.motion.axis.y * m.motion.axis.y +
                  m.motion.axis.z * m.motion.axis.z);
    if (std::fabs(len - 1.0f) > 1e-3f || !(m.motion.max > m.motion.min)) __builtin_trap();
  }
  // A traffic car drives a real path at a real speed, from a zone with a volume.
  for (const auto& t : g.traffic) {
    if (!cars.Has(t.car) || t.path.size() < 2 || !(t.speed > 0) || !std::isfinite(t.speed))
      __builtin_trap();
    for (const auto& p : t.path) Finite(p);
    Finite(t.zone.position);
    if (!(t.zone.size.x > 0 && t.zone.size.y > 0 && t.zone.size.z > 0)) __builtin_trap();
  }
  for (const auto& t : g.details.tasks) {
    if (!t.vehiclePos.empty() && !Named(g.startPoints, t.vehiclePos)) __builtin_trap();
    if (!t.ParkingObject.empty() && !Named(g.bays, t.ParkingObject)) __builtin_trap();
    if (!t.checkPointContainer.empty() && !Named(g.checkPoints, t.checkPointContainer))
      __builtin_trap();
    if (t.isVendingObject && (t.vendingObject.empty() || t.segment.empty() || t.fixedCam.empty()))
      if (&t - g.details.tasks.data() < g.details.totalTask) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const driving::CarCatalog& cars = Cars();
  driving::LevelFile file;
  std::vector<std::string> errors;
  const bool ok = driving::LoadLevelText(text, "fuzz.json", cars, &file, &errors);
  if (ok != errors.empty()) __builtin_trap();
  if (!ok && (!file.modes.empty() || !file.world.empty())) __builtin_trap();  // refused: empty
  if (errors.size() > 21) __builtin_trap();                                   // bounded
  for (const auto& p : file.world) Finite(p.position);
  for (const auto& m : file.modes) {
    for (int car : m.AllVehicle)
      if (!cars.Has(car)) __builtin_trap();
    for (const auto& g : m.levels) CheckGroup(g, cars);
  }
  (void)driving::DeclaredScene(text);
  // The same text as a car file must not take the reader down either.
  driving::CarCatalog other;
  (void)driving::LoadCarCatalogText(text, "fuzz.json", &other, nullptr);
  return 0;
}
