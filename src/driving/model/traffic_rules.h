#pragma once
// The rules of the test drive's clock, the parking sensor's bars and the autopilot's yielding
// to traffic cars, with no objects: TestDriveStatus, ProximitySensor and Autopilot apply them.

#include <string>

namespace driving {

// ---------------------------------------------------------------- test drive clock

// The drive's clock: seconds left and the number the last seconds show (3, 2, 1).
struct TestDriveClock {
  float timer = 0.0f;
  int countDown = 3;
};

// What one tick of the clock (once a second from the start, the first at once) asks for.
struct TestDriveTick {
  bool end = false;             // no time left: the repetition stops and the end routine runs
  bool showTimer = false;       // the HUD clock shows `timer` (after the tick)
  bool countDownSound = false;  // the countdown sound plays once, and TimeUpText shows
  std::string timeUpText;       // the text TimeUpText takes now; empty: unchanged
};

// A drive time the clock can count: a number of seconds (not a number, or below 0, is 0 and
// ends the drive at the first tick; more than a day is a day; the remote may send anything).
float TestDriveSeconds(float driveTime);

// One tick: with no time left, the end (timer 0). Otherwise a second less, shown; at exactly 3
// the countdown sound and the text shown; while above 0 and below 4, the count (3, 2, 1); at
// exactly 0, "TIME UP". A drive time that is not a whole number never meets 3 or 0 exactly, so
// it shows neither, and still ends.
TestDriveTick TestDriveCTimer(TestDriveClock& clock);

// ---------------------------------------------------------------- parking sensor

// A bar of the sensor from its two rays: the end ray (front or back) that hit at `distance`
// metres, else the middle ray's hit (the obstacle is beside the car: full bar). `rayLength` is
// the rays' length: the bar runs from 1 touching to 0 at the ray's end, whatever the length.
struct SensorBar {
  float fill = 0.0f;
  bool beep = false;  // something is in range: the warning plays
};
SensorBar SensorBarFor(bool endHit, float distance, bool middleHit, float rayLength);

// ---------------------------------------------------------------- yielding to traffic

// A car on the ground plane: position (x, z), heading in degrees (0 faces +Z, 90 faces +X).
struct GroundPose {
  float x = 0.0f, z = 0.0f, heading = 0.0f;
};

// Whether a car about to drive (forwards, or backwards with `reversing`) waits for a moving
// traffic car: the traffic car is in the corridor the car is about to sweep (up to `lookAhead`
// metres, `halfWidth` either side plus a margin for the traffic car's own size), now or within
// the next `horizon` seconds as it drives on along its heading at `trafficSpeed` m/s.
bool YieldToTraffic(const GroundPose& car, bool reversing, const GroundPose& traffic,
                    float trafficSpeed, float lookAhead = 9.0f, float halfWidth = 1.0f,
                    float horizon = 3.0f);

}  // namespace driving
