#include "driving/model/traffic_rules.h"

#include <algorithm>
#include <cmath>

namespace driving {

float TestDriveSeconds(float driveTime) {
  if (std::isnan(driveTime) || driveTime < 0.0f) return 0.0f;
  // A day of driving is plenty; a bigger remote value is kept to it.
  return std::min(driveTime, 86400.0f);
}

TestDriveTick TestDriveCTimer(TestDriveClock& c) {
  TestDriveTick t;
  if (!(c.timer > 0.0f)) {
    c.timer = 0.0f;
    t.end = true;
    return t;
  }
  c.timer -= 1.0f;
  t.showTimer = true;
  if (c.timer == 3.0f) t.countDownSound = true;
  if (c.timer > 0.0f && c.timer < 4.0f) {
    t.timeUpText = std::to_string(c.countDown);
    c.countDown -= 1;
  }
  if (c.timer == 0.0f) t.timeUpText = "TIME UP";
  return t;
}

SensorBar SensorBarFor(bool endHit, float distance, bool middleHit, float rayLength) {
  SensorBar b;
  if (endHit) {
    const float len = rayLength > 0.0f && std::isfinite(rayLength) ? rayLength : 10.0f;
    b.fill = std::clamp(1.0f - distance / len, 0.0f, 1.0f);
    b.beep = true;
  } else if (middleHit) {
    b.fill = 1.0f;
    b.beep = true;
  }
  return b;
}

bool YieldToTraffic(const GroundPose& car, bool reversing, const GroundPose& traffic,
                    float lookAhead, float halfWidth) {
  const float h = (car.heading * 3.14159265f / 180.0f);
  float fx = std::sin(h), fz = std::cos(h);
  if (reversing) fx = -fx, fz = -fz;
  const float dx = traffic.x - car.x, dz = traffic.z - car.z;
  const float ahead = dx * fx + dz * fz;
  const float side = std::fabs(dx * fz - dz * fx);
  // A traffic car is some 2 m wide and 4.5 m long, turned any way: keep 3 m clear of its
  // centre beside the corridor.
  const float margin = 3.0f;
  if (ahead > -2.5f && ahead < lookAhead && side < halfWidth + margin) return true;
  // Close and coming this way (from the side, say, onto the car's line).
  const float dist = std::sqrt(dx * dx + dz * dz);
  const float th = (traffic.heading * 3.14159265f / 180.0f);
  const float towards = -(dx * std::sin(th) + dz * std::cos(th));
  return dist < lookAhead * 0.8f && towards > 0.0f && ahead > -2.5f;
}

}  // namespace driving
