/*
 * Collects the audio sources of an object and its children after enabling, then mutes or unmutes
 * them together.
 */
#include "extras/m_vehicle_sound.h"

#include "engine/game_object.h"

void mVehicleSound::OnEnable() {
  StartRoutine(CollectSources());
}

eng::Routine mVehicleSound::CollectSources() {
  co_await eng::WaitForSecondsRealtime(0.5);
  audioSources.clear();
  for (eng::AudioSource* s : gameObject()->GetComponentsInChildren<eng::AudioSource>(true))
    audioSources.emplace_back(s);
}

void mVehicleSound::isMute(bool on) {
  for (auto& ref : audioSources) {
    eng::AudioSource* s = ref.get();
    if (!s) continue;  // a source that has gone with its part of the vehicle
    // Turning on only lifts the mute; a source stopped earlier is not restarted here.
    s->SetMute(!on);
    if (s->mute) s->Stop();
  }
}
