#pragma once
// Delayed steps of the puzzle. Every "after so many seconds" of the board, the screens and the
// list previews goes through Timer::Schedule, so a step scheduled on an object that is switched
// off before it is due simply never runs (the routine dies with the object's activity).
//
// A Timer object is also a small alarm clock (Tick adds time and rings past the alarm time).

#include <functional>

#include "engine/component.h"

class Timer {
 public:
  Timer() = default;
  explicit Timer(float alarm) : alarmTime(alarm) {}

  // Runs `task` `delay` game seconds from now on a routine of `behaviour`, when its object is
  // active in the scene; when it is not, the task is dropped.
  static void Schedule(eng::Component* behaviour, float delay, std::function<void()> task);
  // Stops every scheduled step of that behaviour.
  static void StopSchedule(eng::Component* behaviour);

  // Alarm: adds `time`; once the running total exceeds the alarm time, resets it and rings.
  bool Tick(float time);
  void Clear() { currentTime = 0.0f; }

  float alarmTime = 0.0f;
  float currentTime = 0.0f;
};
