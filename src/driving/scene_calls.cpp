#include "driving/scene_calls.h"

#include "engine/audio.h"
#include "engine/game_object.h"
#include "platform/vehicle_kit.h"
#include "services/fb_analytics.h"
#include "services/sound_manager.h"
#include "state/selection.h"

namespace driving::calls {

ModeFlags CurrentModeFlags() {
  ModeFlags f;
  f.isCraneMode = ModeSelection::isCraneMode;
  f.isPlazaMode = ModeSelection::isPlazaMode;
  f.isProPlazaMode = ModeSelection::isProPlazaMode;
  f.isClassicMode = ModeSelection::isClassicMode;
  f.isTrickyMode = ModeSelection::isTrickyMode;
  return f;
}

void SetActive(eng::GameObject* go, bool on) {
  if (go) go->SetActive(on);
}

void LogEvent(std::string_view name) {
  if (name.empty()) return;
  if (auto* fb = FbAnalytics::Instance.get()) fb->LogEvent(name);
}

void PlayEffect(const eng::AudioClip SoundManager::*clip) {
  if (auto* sm = SoundManager::instance.get()) sm->soundEffectPlay(sm->*clip);
}

void PlayMusic(const eng::AudioClip SoundManager::*clip) {
  if (auto* sm = SoundManager::instance.get()) sm->backMusicPlay(sm->*clip);
}

void PoliceLightsOffIfCar() {
  if (auto* car = platform::CarController::Current())
    if (auto* cfg = car->cameraConfig(); cfg && !cfg->isTruck) cfg->PoliceLightsOff();
}

}  // namespace driving::calls
