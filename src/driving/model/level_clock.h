#pragma once
// The level clock: seconds left, the one-second tick, the extra time of a rewarded video, and
// the clock text.
//
// The gameplay controller owns a LevelClock. Its repeating one-second call runs checkTimer()
// and shows the tick's text; on a time-out it stops the repeating call, opens the revive panel,
// sets the time scale to 0 and silences the vehicle. The HUD writes convertFloatToTimer's text
// into `gamePlayTimer` (the boss and test-drive clocks use the same text).

#include <span>
#include <string>

namespace driving {

// Seconds a rewarded video puts on the clock, whatever the level's own timer.
inline constexpr float kExtraTimeSeconds = 120.0f;
// The HUD panel that opens when the clock runs out.
inline constexpr int kRevivePanel = 10;

class LevelClock {
 public:
  struct Tick {
    bool timeUp = false;  // stop, revive panel, time scale 0, vehicle audio off
    float shown = 0;      // the value to show (0 on a time-out)
  };

  // StartTimer(): the caller runs checkTimer() now and then every second. Returns false when
  // the clock already runs: a second repeating call would count two seconds per second, so the
  // caller adds none (the objective panel can close twice, by its button and by its timer).
  // Returns false too once the level has ended.
  bool StartTimer();
  // Stops the clock (pause); the next StartTimer() resumes from the same value.
  void Stop() { running = false; }
  // The level has ended (completed, failed or refused): the clock stops for good. A level can
  // complete at its first task check, before the objective panel starts the clock, and a
  // time-out over the completion or failure panel would open the revive offer there.
  void End() {
    running = false;
    ended_ = true;
  }
  bool ended() const { return ended_; }
  // One tick. A clock that reads 0, less or no number times out. A 60-second clock shows 59 at
  // the first tick, 0 at the tick 59 s later, and times out at the tick after that.
  Tick checkTimer();
  // Extra time: the clock reads 120 and starts (unless it runs already or the level has ended).
  bool GiveReward();

  float gameplayTimer = 0;
  bool running = false;

 private:
  bool ended_ = false;
};

// The start value of the clock: the timer of the record at `tempLevel`, the played level's
// (the controller reads it once the level choice has set tempLevel). 0 when there is no such
// record.
float ClockStartSeconds(std::span<const float> recordTimers, int tempLevel);

// "MM:SS": whole minutes with at least two digits, a colon, seconds with two digits; 125 gives
// "02:05", 600 "10:00", 59 "00:59". The value is rounded to whole seconds first (59.6 shows
// "01:00", never "00:60"). Negative values and values that are no number show "00:00"; the text
// stops at "9999:59" (about a week), however large the value.
std::string convertFloatToTimer(float seconds);

}  // namespace driving
