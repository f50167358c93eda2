// Play-script verbs of the front end:
//   clock +HOURS | -HOURS       moves the device's wall clock by HOURS (a number; the sign is
//                               needed), as a player changing the device date would
//   clock ISO-TIME              sets it to 2026-12-24T09:00:00Z (UTC; the Z may be left off)
//   clock reset                 back to the device's own time
//   expect loading N            the last loading overlay asked for scene N in this run (also
//                               when that scene is not in the build and the screen stayed)
//   expect progress N           the last true-progress bar loaded scene N and rose from 0 to 1
//                               in step with the load: never falling, never ahead of the load,
//                               through values between
//   expect slider NAME VALUE TOL  the active slider NAME shows VALUE within TOL
// The clock's setting holds for the whole script, across restarts and kills, as a device date
// does.

#include "frontend/frontend_play_verbs.h"

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <set>

#include "engine/game_object.h"
#include "engine/play_verbs.h"
#include "engine/ui.h"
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

std::string ExpectProgressVerb(play::Context&, const play::Line& l) {
  int n = 0;
  if (l.args.size() != 1 || !play::ParseInt(l.args[0], &n)) return play::Usage(l);
  const auto& trace = LoadingRecord::lastProgress;
  if (LoadingRecord::lastProgressScene < 0 || trace.empty())
    return fmt::format("expected a progress bar loading scene {}, found none", n);
  if (LoadingRecord::lastProgressScene != n)
    return fmt::format("expected a progress bar loading scene {}, found one loading scene {}", n,
                       LoadingRecord::lastProgressScene);
  std::set<float> between;
  float last = 0.0f;
  for (size_t i = 0; i < trace.size(); ++i) {
    const auto& s = trace[i];
    const bool final = i + 1 == trace.size();
    if (s.shown < last)
      return fmt::format("expected a rising bar, found {:.3f} after {:.3f} at frame {}", s.shown,
                         last, i + 1);
    if (!final && s.shown > s.progress + 1e-6f)
      return fmt::format(
          "expected the bar behind the load, found {:.3f} shown at {:.3f} loaded "
          "(frame {})",
          s.shown, s.progress, i + 1);
    if (s.shown > 0.0f && s.shown < 1.0f) between.insert(s.shown);
    last = s.shown;
  }
  if (last != 1.0f)
    return fmt::format("expected the bar to end full, found {:.3f} after {} frames", last,
                       trace.size());
  if (between.size() < 2)
    return fmt::format("expected the bar to pass through values between 0 and 1, found {}",
                       between.size());
  return {};
}

std::string ExpectSliderVerb(play::Context& ctx, const play::Line& l) {
  float want = 0.0f, tol = 0.0f;
  if (l.args.size() != 3 || !play::ParseFloat(l.args[1], &want) ||
      !play::ParseFloat(l.args[2], &tol) || tol < 0.0f)
    return play::Usage(l) + " (VALUE: a number; TOL: 0 or more)";
  const std::string what = fmt::format("{:g} (within {:g})", want, tol);
  if (!ctx.engine) return fmt::format("expected {}, found no running game", what);
  std::vector<eng::Slider*> found;
  for (eng::GameObject* g : play::FindObjects(l.args[0]))
    if (auto* s = g->GetComponent<eng::Slider>(); s && g->activeInHierarchy()) found.push_back(s);
  if (found.size() != 1)
    return fmt::format("expected {}, found {} active sliders named '{}'", what, found.size(),
                       l.args[0]);
  const float v = found.front()->value();
  if (std::abs(v - want) <= tol) return {};
  return fmt::format("expected {}, found {:.3f}", what, v);
}

}  // namespace

void frontend::AddPlayVerbs(play::VerbTable& table) {
  table.Add("clock", &ClockVerb, "+HOURS|-HOURS|ISO-TIME|reset");
  table.Add("expect loading", &ExpectLoadingVerb, "N");
  table.Add("expect progress", &ExpectProgressVerb, "N");
  table.Add("expect slider", &ExpectSliderVerb, "NAME VALUE TOL");
}
