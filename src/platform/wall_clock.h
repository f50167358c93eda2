#pragma once
// The device's date and time, as the game reads it for anything measured in hours and days (the
// daily reward calendar). Tests and play scripts move it (`clock +HOURS`, `clock ISO-TIME`) the
// way a player changes the device date: the offset stays until it is moved again or reset, and
// real time goes on running under it. Times are UTC, whole seconds, so a stored moment reads back
// the same whatever the device's language or time zone.

#include <chrono>
#include <string>
#include <string_view>

namespace platform {

class WallClock {
 public:
  using TimePoint = std::chrono::sys_seconds;

  WallClock() = delete;

  // The device time plus the offset that tests set.
  static TimePoint Now();
  // Moves the clock by `delta` (negative: back), as a changed device date would.
  static void Advance(std::chrono::seconds delta);
  // Sets the clock so that Now() reads `t` at this moment.
  static void Set(TimePoint t);
  // Back to the device's own time.
  static void Reset();
  static std::chrono::seconds offset();

  // "2026-12-24T13:05:00Z": the one text form a moment is stored in.
  static std::string Format(TimePoint t);
  // Reads "YYYY-MM-DDTHH:MM:SS" with an optional trailing "Z" (also a space for the "T").
  // False, `out` untouched, for anything else (a date that does not exist included).
  static bool Parse(std::string_view text, TimePoint* out);
};

}  // namespace platform
