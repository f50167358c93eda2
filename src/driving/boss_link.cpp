/*
 * Holds the single set of boss hooks, emptied on a fresh run, and reads the boss-level preference.
 */
#include "driving/boss_link.h"

#include "engine/fresh_run.h"
#include "engine/prefs.h"

namespace driving {

namespace {
BossLink g_link;
eng::FreshRun bossLinkReset_([] { g_link = BossLink{}; });
}  // namespace

BossLink& BossLink::Get() {
  return g_link;
}

bool BossLevel() {
  return eng::PlayerPrefs::GetInt("bossMode") == 1;
}

}  // namespace driving
