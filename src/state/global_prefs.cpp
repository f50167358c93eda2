/*
 * Builds the numbered preference keys and carries out the small read, adjust and write rules on
 * stored values.
 */
#include "state/global_prefs.h"

#include <fmt/format.h>

#include <limits>

#include "engine/prefs.h"

std::string GlobalPrefs::Key(std::string_view prefix, int number) {
  return fmt::format("{}{}", prefix, number);
}

std::string GlobalPrefs::MissionLevelsKey(int mission) {
  return fmt::format("Mission_{}_Levels", mission);
}

int32_t GlobalPrefs::Raise(std::string_view key) {
  int32_t v = eng::PlayerPrefs::GetInt(key);
  // Tested before the increment because signed overflow is undefined; at 2147483647 the same value
  // is simply written back.
  if (v < std::numeric_limits<int32_t>::max()) ++v;
  eng::PlayerPrefs::SetInt(key, v);
  return v;
}

bool GlobalPrefs::IsCarOwned(int index) {
  return eng::PlayerPrefs::GetInt(Key("Car", index)) == kCarOwned;
}

void GlobalPrefs::ApplyMusicVolumeDefault() {
  if (eng::PlayerPrefs::GetFloat(MusicVolume) == 0.0f)
    eng::PlayerPrefs::SetFloat(MusicVolume, 0.5f);
}
