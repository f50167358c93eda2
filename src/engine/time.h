#pragma once
// The frame clock. Game time (time, deltaTime) is scaled by the time scale and stops at 0;
// real time (unscaledTime, unscaledDeltaTime) always runs.

namespace eng {

class Time {
 public:
  static float time();
  static float deltaTime();
  static float unscaledTime();
  static float unscaledDeltaTime();
  static float fixedDeltaTime();
  static float timeScale();
  static void SetTimeScale(float scale);
  static int frameCount();
  // Precise clocks for schedulers.
  static double timeAsDouble();
  static double unscaledTimeAsDouble();
};

}  // namespace eng
