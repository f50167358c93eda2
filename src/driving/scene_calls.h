#pragma once
// Small calls the driving components share: the menus' mode flags as the rules read them, and
// calls on the cross-scene services and on objects that may be absent (each call skips what is
// not there, as a scene without a sound manager or analytics runs).

#include <string_view>

#include "driving/model/modes.h"

namespace eng {
struct AudioClip;
class GameObject;
}  // namespace eng
class SoundManager;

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

}  // namespace driving::calls
