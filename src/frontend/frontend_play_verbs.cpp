// Play-script verbs of the front end:
//   clock +HOURS | -HOURS       moves the device's wall clock by HOURS (a number; the sign is
//                               needed), as a player changing the device date would
//   clock ISO-TIME              sets it to 2026-12-24T09:00:00Z (UTC; the Z may be left off)
//   clock reset                 back to the device's own time
//   expect loading N            the last loading overlay asked for scene N in this run (also
//                               when that scene is not in the build and the screen stayed)
// The clock's setting holds for the whole script, across restarts and kills, as a device date
// does.

#include "frontend/frontend_play_verbs.h"

#include <fmt/format.h>

#include <chrono>
#include <cmath>

#include "engine/play_verbs.h"
#include "frontend/loading.h"
#include "platform/wall_clock.h"

namespace {

constexpr double kMaxHours = 24.0 * 365 * 50;

std::string ClockVerb(play::Context&, const play::Line& l) {
  if (l.args.size() != 1) return play::Usage(l);
  const std::string& a = l.args[0];
  if (a == "reset") {
    platform::WallClock::Reset();
    return {};
  }
  if (a[0] == '+' || a[0] == '-') {
    double hours = 0.0;
    if (!play::ParseNumber(a, &hours) || std::abs(hours) > kMaxHours)
      return play::Usage(l) + " (HOURS: a signed number of hours, within 50 years)";
    platform::WallClock::Advance(std::chrono::seconds(std::llround(hours * 3600.0)));
    return {};
  }
  platform::WallClock::TimePoint t;
  if (!platform::WallClock::Parse(a, &t))
    return play::Usage(l) + " (ISO-TIME: YYYY-MM-DDTHH:MM:SS[Z], UTC)";
  platform::WallClock::Set(t);
  return {};
}

std::string ExpectLoadingVerb(play::Context&, const play::Line& l) {
  int n = 0;
  if (l.args.size() != 1 || !play::ParseInt(l.args[0], &n)) return play::Usage(l);
  if (LoadingRecord::lastRequestedScene == n) return {};
  if (LoadingRecord::lastRequestedScene < 0)
    return fmt::format("expected a load of scene {}, found none asked for", n);
  return fmt::format("expected a load of scene {}, found scene {}", n,
                     LoadingRecord::lastRequestedScene);
}

}  // namespace

void frontend::AddPlayVerbs(play::VerbTable& table) {
  table.Add("clock", &ClockVerb, "+HOURS|-HOURS|ISO-TIME|reset");
  table.Add("expect loading", &ExpectLoadingVerb, "N");
}
