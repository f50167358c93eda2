#pragma once
// The frame clock. Game time (time, deltaTime) is scaled by the time scale and stops at 0;
// real time (unscaledTime, unscaledDeltaTime) always runs.

namespace eng {

class Time {
 public:
  static float time();
  // The frame's game time, clamped by maximumDeltaTime; inside FixedUpdate, the fixed step.
  static float deltaTime();
  static float unscaledTime();
  static float unscaledDeltaTime();
  static float fixedDeltaTime();
  static float timeScale();
  static void SetTimeScale(float scale);  // kept in 0..100
  static int frameCount();
  // Precise clocks for schedulers.
  static double timeAsDouble();
  static double unscaledTimeAsDouble();
};

}  // namespace eng
