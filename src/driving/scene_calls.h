#pragma once
// Small calls the driving components share: the menus' mode flags as the rules read them, and
// calls on the cross-scene services and on objects that may be absent (each call skips what is
// not there, as a scene without a sound manager or analytics runs).

#include <string>
#include <string_view>
#include <vector>

#include "driving/model/modes.h"

namespace eng {
struct AudioClip;
class Component;
class GameObject;
}  // namespace eng
class SoundManager;

namespace driving {
class LevelClock;
}

namespace driving::calls {

// The menus' mode flags (the selection state) as the pure rules take them.
ModeFlags CurrentModeFlags();

void SetActive(eng::GameObject* go, bool on);
// Sends an analytics event; an empty name sends nothing.
void LogEvent(std::string_view name);
void PlayEffect(const eng::AudioClip SoundManager::*clip);
void PlayMusic(const eng::AudioClip SoundManager::*clip);
// The current car's police lights off (trucks have none).
void PoliceLightsOffIfCar();
// Every sound of a vehicle on or off (off also stops them); no vehicle, nothing.
void SetVehicleAudio(eng::GameObject* vehicle, bool on);

// The level clock and its one-second call "checkTimer" on `owner`, one rule for every driving
// controller. StartClock starts it when the clock allows (not running already, its level not
// ended); with `reward` the rewarded video's extra time goes on first.
void StartClock(eng::Component& owner, LevelClock& clock, bool reward = false);
// Stops the clock and its call; with `end` for good (the level completed, failed or was refused).
void StopClock(eng::Component& owner, LevelClock& clock, bool end = false);
// One tick: the HUD shows the time, or on a time-out the call stops, the revive panel opens and
// the time scale goes to 0. Returns whether the time ran out (the caller silences its vehicle).
bool TickClock(eng::Component& owner, LevelClock& clock);

// A level the level file refused: the fail panel (home, restart) with the error panel over it,
// `title` and then each problem line (file, level, field).
void ShowRefusedLevel(const std::string& title, const std::vector<std::string>& problems);

}  // namespace driving::calls
