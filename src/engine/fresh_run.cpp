/*
 * Keeps reset callbacks and replays them per run.
 */
#include "engine/fresh_run.h"

#include <vector>

namespace eng {
namespace {
std::vector<std::function<void()>>& Resets() {
  // Built on first use, whatever the static initialisation order.
  static std::vector<std::function<void()>> resets;
  return resets;
}
}  // namespace

FreshRun::FreshRun(std::function<void()> reset) {
  Resets().push_back(std::move(reset));
}

void FreshRun::ResetAll() {
  // Bumped first, so resets see the new number.
  ++run_;
  for (auto& r : Resets()) r();
}

}  // namespace eng
