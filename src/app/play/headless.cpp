/*
 * Launches the game once, steps it in fixed frames of 1/60 s, ends it with a flush and reports the
 * run in one line. A given duration becomes a frame count run at full speed. Otherwise the frames
 * are paced by the steady clock until the game asks to quit or the signal handler sets the shared
 * stop flag. A failed launch returns 2 before a frame is stepped.
 */
#include "app/play/headless.h"

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cmath>
#include <iostream>
#include <thread>

#include "engine/log.h"
#include "engine/scene.h"
#include "engine/time.h"

namespace app {
namespace {

std::atomic<bool> g_stop{false};
extern "C" void OnStopSignal(int) {
  g_stop = true;
}

}  // namespace

int RunHeadless(const GameOptions& options, double seconds, std::string* summary) {
  GameApp app(options);
  if (auto err = app.Launch(); !err.empty()) {
    eng::Log::Error("[App] {}", err);
    if (summary) *summary = err;
    return 2;
  }
  constexpr float kFrame = 1.0f / 60.0f;
  auto t0 = std::chrono::steady_clock::now();
  long frames = 0;
  bool quitByGame = false;
  if (seconds >= 0.0) {
    // Counted in frames, not game time, so a game paused at time scale 0 still ends.
    long total = std::lround(seconds * 60.0);
    for (; frames < total; ++frames) {
      app.Step(kFrame);
      if (app.quitRequested()) {
        quitByGame = true;
        ++frames;
        break;
      }
    }
  } else {
    // The flag outlives a run, so a stop left from an earlier one is cleared before the handlers
    // go in.
    g_stop = false;
    auto oldInt = std::signal(SIGINT, OnStopSignal);
    auto oldTerm = std::signal(SIGTERM, OnStopSignal);
    auto next = t0;
    while (!g_stop) {
      app.Step(kFrame);
      ++frames;
      if (app.quitRequested()) {
        quitByGame = true;
        break;
      }
      // The deadline advances from the previous deadline, not from now, so a late frame is caught
      // up by shorter sleeps.
      next += std::chrono::microseconds(16667);
      std::this_thread::sleep_until(next);
    }
    std::signal(SIGINT, oldInt);
    std::signal(SIGTERM, oldTerm);
  }
  double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // Scene and game time are read before Quit ends the run.
  eng::Scene* s = eng::SceneManager::GetActiveScene();
  std::string line =
      fmt::format("ran {} frames ({:.2f} s of game time) in {:.3f} s real time; scene {}{}", frames,
                  eng::Time::timeAsDouble(), real,
                  s ? fmt::format("{} '{}'", s->buildIndex(), s->name()) : std::string("none"),
                  quitByGame ? "; the game quit" : "");
  app.Quit();
  if (summary) {
    *summary = line;
  } else {
    std::cout << line << std::endl;
  }
  return 0;
}

}  // namespace app
