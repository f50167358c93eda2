#pragma once
// Static fields of the game live for one app run. Every class with statics registers a reset
// here; starting the engine runs them all, so each test or play script is a true fresh run.
// (A class's instance slot, engine/instance_slot.h, needs none: it goes stale by itself.)
//
//   // in game_manager.cpp
//   static eng::FreshRun reset_([] { GameManager::FailRestart = false; });

#include <functional>

namespace eng {

class FreshRun {
 public:
  explicit FreshRun(std::function<void()> reset);
  // Runs every registered reset, in registration order, and starts a new run.
  static void ResetAll();
  // Which run this is; a value stamped in an earlier run is stale.
  static unsigned Run() { return run_; }

 private:
  static inline unsigned run_ = 0;
};

}  // namespace eng
