// The level clock's ticks and its text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "driving/model/level_clock.h"

namespace {

using driving::convertFloatToTimer;
using driving::LevelClock;

// Runs the repeating call as the engine would: a tick at start, then one a second, until the
// time-out. Returns the texts shown and the second of the time-out.
struct ClockRun {
  std::vector<std::string> shown;
  int timeUpAt = -1;
};
ClockRun RunClock(LevelClock& clock) {
  ClockRun run;
  for (int second = 0; second < 1000 && clock.running; ++second) {
    LevelClock::Tick t = clock.checkTimer();
    if (t.timeUp) {
      run.timeUpAt = second;
      break;
    }
    run.shown.push_back(convertFloatToTimer(t.shown));
  }
  return run;
}

TEST(DrivingClock, SixtySecondsShowFiftyNineAtOnceAndRunOutAtSixty) {
  LevelClock clock;
  clock.gameplayTimer = 60;
  ASSERT_TRUE(clock.StartTimer());
  ClockRun run = RunClock(clock);
  ASSERT_EQ(run.shown.size(), 60u);
  EXPECT_EQ(run.shown.front(), "00:59");
  EXPECT_EQ(run.shown[59], "00:00");  // the tick at 59 s
  EXPECT_EQ(run.timeUpAt, 60);
  EXPECT_FALSE(clock.running);
  EXPECT_EQ(clock.gameplayTimer, 0.0f);
}

TEST(DrivingClock, ZeroNegativeAndNoNumberTimeOutAtTheFirstTick) {
  for (float start : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN()}) {
    LevelClock clock;
    clock.gameplayTimer = start;
    clock.StartTimer();
    LevelClock::Tick t = clock.checkTimer();
    EXPECT_TRUE(t.timeUp) << start;
    EXPECT_EQ(clock.gameplayTimer, 0.0f);
  }
}

TEST(DrivingClock, ExtraTimeAndNoSecondRepeatingCall) {
  LevelClock clock;
  clock.gameplayTimer = 1;
  clock.StartTimer();
  EXPECT_FALSE(clock.StartTimer());  // the objective panel's second close
  clock.checkTimer();
  ASSERT_TRUE(clock.checkTimer().timeUp);
  EXPECT_TRUE(clock.GiveReward());
  EXPECT_EQ(clock.gameplayTimer, 120.0f);
  EXPECT_EQ(RunClock(clock).timeUpAt, 120);

  clock.gameplayTimer = 30;
  clock.StartTimer();
  clock.Stop();  // pause
  EXPECT_TRUE(clock.StartTimer());
  EXPECT_EQ(clock.gameplayTimer, 30.0f);
}

// An ended level's clock stays stopped whoever asks: the objective panel closing after a level
// that completed at its first task check, a resume, a rewarded video.
TEST(DrivingClock, AnEndedLevelsClockNeverStartsAgain) {
  const struct {
    const char* what;
    bool runningWhenEnded;
  } cases[] = {{"ended before it ever ran", false}, {"ended while running", true}};
  for (const auto& c : cases) {
    LevelClock clock;
    clock.gameplayTimer = 30;
    if (c.runningWhenEnded) {
      ASSERT_TRUE(clock.StartTimer());
    }
    clock.End();
    EXPECT_TRUE(clock.ended()) << c.what;
    EXPECT_FALSE(clock.running) << c.what;
    EXPECT_FALSE(clock.StartTimer()) << c.what;
    EXPECT_FALSE(clock.running) << c.what;
    clock.Stop();
    EXPECT_FALSE(clock.StartTimer()) << c.what << ": after a pause";
    EXPECT_FALSE(clock.GiveReward()) << c.what << ": after a rewarded video";
    EXPECT_FALSE(clock.running) << c.what;
  }
  // A clock that only paused starts again.
  LevelClock paused;
  paused.gameplayTimer = 30;
  paused.StartTimer();
  paused.Stop();
  EXPECT_FALSE(paused.ended());
  EXPECT_TRUE(paused.StartTimer());
}

TEST(DrivingClock, StartsFromTheRecordTheSceneLoadsWith) {
  const std::vector<float> timers{90, 30, 45};
  // The level choice comes after the clock reads it: tempLevel is still 0 for every level.
  EXPECT_EQ(driving::ClockStartSeconds(timers, 0), 90.0f);
  EXPECT_EQ(driving::ClockStartSeconds(timers, 2), 45.0f);
  EXPECT_EQ(driving::ClockStartSeconds({}, 0), 0.0f);
  EXPECT_EQ(driving::ClockStartSeconds(timers, 3), 0.0f);
}

TEST(DrivingClock, TimerText) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float seconds;
    const char* text;
  } cases[] = {
      {125, "02:05"},
      {600, "10:00"},
      {59, "00:59"},
      {0, "00:00"},
      {59.4f, "00:59"},
      {59.6f, "01:00"},
      {119.7f, "02:00"},
      {3599, "59:59"},
      {6000, "100:00"},
      {-0.5f, "00:00"},
      {-3600, "00:00"},
      {-inf, "00:00"},
      {std::nanf(""), "00:00"},
      {1e9f, "9999:59"},
      {inf, "9999:59"},
      {std::numeric_limits<float>::max(), "9999:59"},
  };
  for (const auto& c : cases) EXPECT_EQ(convertFloatToTimer(c.seconds), c.text) << c.seconds;
}

}  // namespace
