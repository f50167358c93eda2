/*
 * Counts a level down one second per call and turns seconds into clock text. Once ended_ is set,
 * neither StartTimer nor GiveReward starts the clock again.
 */
#include "driving/model/level_clock.h"

#include <cmath>
#include <cstdio>

namespace driving {
namespace {

constexpr long kMaxShownSeconds = 9999L * 60 + 59;

}  // namespace

bool LevelClock::StartTimer() {
  if (running || ended_) return false;
  running = true;
  return true;
}

LevelClock::Tick LevelClock::checkTimer() {
  // Written as "not above 0" so that a timer that is no number times out too.
  if (!(gameplayTimer > 0)) {
    running = false;
    gameplayTimer = 0;
    return {true, 0.0f};
  }
  // A fraction can pass below 0 here: 0.5 becomes -0.5, shown as "00:00", and the next call times
  // out.
  gameplayTimer -= 1;
  return {false, gameplayTimer};
}

bool LevelClock::GiveReward() {
  gameplayTimer = kExtraTimeSeconds;
  return StartTimer();
}

float ClockStartSeconds(std::span<const float> recordTimers, int tempLevel) {
  if (tempLevel < 0 || tempLevel >= static_cast<int>(recordTimers.size())) return 0;
  return recordTimers[tempLevel];
}

std::string convertFloatToTimer(float seconds) {
  long whole = 0;
  // Capped before rounding, so a huge value never reaches lround; NaN fails both tests and stays
  // 0.
  if (seconds >= static_cast<float>(kMaxShownSeconds)) {
    whole = kMaxShownSeconds;
  } else if (seconds > 0) {
    whole = std::lround(seconds);
  }
  char text[48];
  std::snprintf(text, sizeof text, "%02ld:%02ld", whole / 60, whole % 60);
  return text;
}

}  // namespace driving
