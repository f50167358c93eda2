#pragma once
// Static fields of the game live for one app run. Every class with statics registers a reset
// here; starting the engine runs them all, so each test or play script is a true fresh run.
//
//   // in game_manager.cpp
//   static eng::FreshRun reset_([] { GameManager::FailRestart = false; GameManager::Instance =
//   nullptr; });

#include <functional>

namespace eng {

class FreshRun {
 public:
  explicit FreshRun(std::function<void()> reset);
  // Runs every registered reset, in registration order.
  static void ResetAll();
};

}  // namespace eng
