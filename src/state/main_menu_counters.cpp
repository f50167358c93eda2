/*
 * Defines the shared counter and sets it back to 0 at every fresh run.
 */
#include "state/main_menu_counters.h"

#include "engine/fresh_run.h"

int MainMenuCounters::Ad_Counter = 0;

namespace {
const eng::FreshRun reset_([] { MainMenuCounters::Ad_Counter = 0; });
}  // namespace
