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
                    float trafficSpeed, float lookAhead, float halfWidth, float horizon) {
  constexpr float kDeg = 3.14159265f / 180.0f;
  const float h = car.heading * kDeg;
  float fx = std::sin(h), fz = std::cos(h);
  if (reversing) fx = -fx, fz = -fz;
  const float th = traffic.heading * kDeg;
  const float tx = std::sin(th), tz = std::cos(th);
  const float speed = std::isfinite(trafficSpeed) ? std::max(trafficSpeed, 0.0f) : 0.0f;
  horizon = std::isfinite(horizon) ? std::clamp(horizon, 0.0f, 30.0f) : 0.0f;
  // A traffic car is some 2 m wide and 4.5 m long, turned any way: keep 3 m clear of its
  // centre beside the corridor, and 2.5 m behind the car's own centre.
  const float margin = 3.0f;
  const int steps = speed > 0.0f ? static_cast<int>(horizon / 0.25f) : 0;
  for (int i = 0; i <= steps; ++i) {
    const float d = speed * 0.25f * static_cast<float>(i);
    const float dx = traffic.x + tx * d - car.x, dz = traffic.z + tz * d - car.z;
    const float ahead = dx * fx + dz * fz;
    const float side = std::fabs(dx * fz - dz * fx);
    if (ahead > -2.5f && ahead < lookAhead && side < halfWidth + margin) return true;
  }
  return false;
}

}  // namespace driving
