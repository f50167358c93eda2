/*
 * The setting is read again on each request, so switching it acts from the next call; the atomic
 * count needs no lock.
 */
#include "platform/vibration.h"

#include <atomic>

#include "engine/log.h"
#include "platform/settings.h"

namespace platform {
namespace {
std::atomic<int> g_count{0};
}

void Vibration::Vibrate(int milliseconds) {
  if (Settings::GetNumber("vibration.enabled", 1.0) == 0.0) return;
  ++g_count;
  eng::Log::Info("[Vibration] vibrate {} ms (no motor here: nothing moves)", milliseconds);
}

int Vibration::count() {
  return g_count;
}

}  // namespace platform
