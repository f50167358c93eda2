/*
 * Plays music and effects through two audio sources and keeps their volumes in the preferences.
 * Create builds the object tree and assigns the clips while the object is inactive; once it is
 * active, Awake settles which manager is kept and OnEnable finds the sources and loads the
 * volumes. The play methods then work on those two source pointers and do nothing when the one
 * they need is null. Volume changes update the field, the stored preference and the source
 * together.
 */
#include "services/sound_manager.h"

#include <cmath>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "state/global_prefs.h"

namespace {

// A step of the volume buttons that lands next to a tenth lands on it, so repeated presses of
// 0.1 reach 0 and 1 exactly instead of drifting past them (0.3 - 3 * 0.1 is not 0 in floats).
float Tenths(float v) {
  float t = std::round(v * 10.0f) / 10.0f;
  // Only a value within 0.0001 of a tenth is moved, so a volume set elsewhere keeps its offset:
  // 0.25 is 0.05 away from its nearest tenth and is returned unchanged.
  return std::fabs(v - t) < 1e-4f ? t : v;
}

}  // namespace

// The order is a contract with AssignClips, which matches the entries to fields by position and
// does not read the `field` text. A new named clip must go at the same index in both lists, ahead
// of the countdown entries.
const std::vector<SoundManager::ClipEntry>& SoundManager::ClipTable() {
  static const std::vector<ClipEntry> table = {
      {"Splash", "music_splash", 1.0f},
      {"MainMenu", "music_main_menu", 1.0f},
      {"LevelSelection", "music_level_selection", 1.0f},
      {"VehicleSelection", "music_vehicle_selection", 1.0f},
      {"GamePlay", "music_gameplay", 1.0f},
      {"GamePlay2", "music_gameplay_pro", 1.0f},
      {"checkPoint", "sfx_checkpoint", 0.25f},
      {"levelComplete", "sfx_level_complete", 1.0f},
      {"levelFail", "sfx_level_fail", 0.8f},
      {"button", "sfx_button", 0.08f},
      {"inAppSuccess", "sfx_inapp_success", 0.4f},
      {"InAppFail", "sfx_inapp_fail", 0.4f},
      {"Horn", "sfx_horn", 0.5f},
      {"policeSiren", "sfx_police_siren", 1.2f},
      {"alarm", "sfx_alarm", 0.8f},
      {"CountDownSound", "sfx_countdown", 0.2f},
      {"countDownSoundClip[0]", "sfx_count_3", 0.2f},
      {"countDownSoundClip[1]", "sfx_count_2", 0.2f},
      {"countDownSoundClip[2]", "sfx_count_1", 0.2f},
      {"countDownSoundClip[3]", "sfx_count_go", 0.4f},
  };
  return table;
}

// Fills the sixteen named fields from entries 0 to 15 and appends the remaining four to the
// countdown list. The append does not clear the list first, so this is meant to run once per
// manager.
void SoundManager::AssignClips() {
  eng::AudioClip* fields[] = {&Splash,    &MainMenu,    &LevelSelection, &VehicleSelection,
                              &GamePlay,  &GamePlay2,   &checkPoint,     &levelComplete,
                              &levelFail, &button,      &inAppSuccess,   &InAppFail,
                              &Horn,      &policeSiren, &alarm,          &CountDownSound};
  const auto& table = ClipTable();
  constexpr size_t kNamed = std::size(fields);
  for (size_t i = 0; i < table.size(); ++i) {
    eng::AudioClip clip = eng::Audio::Clip(table[i].file, table[i].length);
    if (i < kNamed) {
      *fields[i] = clip;
    } else {
      countDownSoundClip.push_back(clip);
    }
  }
}

eng::GameObject* SoundManager::Create() {
  eng::GameObject* go = eng::GameObject::Create("SoundManager");
  if (!go) return nullptr;
  bool wasActive = go->activeSelf();
  go->SetActive(false);  // build the whole tree before the manager wakes
  // The music child must be created first: sourceSettings finds the sources by child index, 0 for
  // music and 1 for effects, not by name.
  eng::GameObject* music = eng::GameObject::Create("MusicSource", go);
  music->AddComponent<eng::AudioSource>();
  eng::GameObject* sound = eng::GameObject::Create("SoundSource", go);
  sound->AddComponent<eng::AudioSource>();
  go->AddComponent<SoundManager>()->AssignClips();
  // Restores the state the object was created with, so one that began inactive stays so and its
  // manager does not wake yet.
  go->SetActive(wasActive);
  return go;
}

void SoundManager::Awake() {
  duplicate_ = !instance.KeepFirstAcrossLoads(this);
  if (duplicate_) return;
}

void SoundManager::OnEnable() {
  // A duplicate must not look up sources or touch the stored volumes.
  if (duplicate_) return;
  sourceSettings();
}

// Runs on each enable of the kept manager, so the volumes are read from the preferences again and
// replace what the fields held.
void SoundManager::sourceSettings() {
  eng::GameObject* go = gameObject();
  musicSource = go->child(0) ? go->child(0)->GetComponent<eng::AudioSource>() : nullptr;
  soundSource = go->child(1) ? go->child(1)->GetComponent<eng::AudioSource>() : nullptr;
  if (!musicSource || !soundSource)
    eng::Log::Warn("[SoundManager] '{}' needs audio sources on its first two children", go->Path());
  // Defaults are written only when the key is absent, so a volume the player has turned down to 0
  // survives the next start.
  if (!eng::PlayerPrefs::HasKey(GlobalPrefs::MusicVolume))
    eng::PlayerPrefs::SetFloat(GlobalPrefs::MusicVolume, 0.3f);
  if (!eng::PlayerPrefs::HasKey(GlobalPrefs::SoundVolume))
    eng::PlayerPrefs::SetFloat(GlobalPrefs::SoundVolume, 0.5f);
  musicVolume = eng::PlayerPrefs::GetFloat(GlobalPrefs::MusicVolume, 0.3f);
  soundVolume = eng::PlayerPrefs::GetFloat(GlobalPrefs::SoundVolume, 0.5f);
  if (musicSource) {
    musicSource->loop = true;
    musicSource->playOnAwake = true;
    musicSource->SetVolume(musicVolume);
  }
  if (soundSource) {
    soundSource->loop = false;
    soundSource->SetVolume(soundVolume);
  }
}

void SoundManager::backMusicPlay(const eng::AudioClip& clip) {
  if (!musicSource) return;
  musicSource->clip = clip;
  musicSource->Play();
}

void SoundManager::soundEffectPlay(const eng::AudioClip& clip) {
  if (soundSource) soundSource->PlayOneShot(clip);
}

// Unlike soundEffectPlay, this replaces the effect source's own clip, so it takes over from a
// siren or an earlier clip played this way.
void SoundManager::soundMusicPlay(const eng::AudioClip& clip) {
  if (!soundSource) return;
  soundSource->clip = clip;
  soundSource->Play();
}

void SoundManager::PlayPoliceSiren() {
  if (!soundSource) return;
  soundSource->SetVolume(1.0f);
  soundSource->clip = policeSiren;
  // The siren borrows the shared effect source, and the loop flag stays set until StopPoliceSiren
  // clears it; stopSoundSource alone leaves it on.
  soundSource->loop = true;
  soundSource->Play();
}

void SoundManager::StopPoliceSiren() {
  if (!soundSource) return;
  soundSource->SetVolume(0.5f);
  soundSource->Stop();
  soundSource->loop = false;
}

void SoundManager::trafficHorn() {
  soundEffectPlay(Horn);
}
void SoundManager::PlayAlarm() {
  soundEffectPlay(alarm);
}

void SoundManager::parkingCountDown(int index) {
  // The size is cast to int so that the comparison stays signed. With the shipped table, 0 to 3
  // play the clips for 3, 2, 1 and go, while -1 or 4 only logs a warning.
  if (index < 0 || index >= static_cast<int>(countDownSoundClip.size())) {
    eng::Log::Warn("[SoundManager] no countdown sound {} (there are {})", index,
                   countDownSoundClip.size());
    return;
  }
  soundEffectPlay(countDownSoundClip[static_cast<size_t>(index)]);
}

void SoundManager::stopSoundSource() {
  if (soundSource) soundSource->Stop();
}

// Stops both sources rather than pausing them; PlaySource afterwards starts the music alone, so an
// interrupted effect does not return.
void SoundManager::PauseSource() {
  if (musicSource) musicSource->Stop();
  if (soundSource) soundSource->Stop();
}

void SoundManager::PlaySource() {
  if (musicSource) musicSource->Play();
}

void SoundManager::UnMuteSource() {
  if (soundSource) soundSource->SetMute(false);
}

// Takes the value as given, without clamping; the step methods below clamp before they call it.
void SoundManager::musicVolumeChange(float value) {
  musicVolume = value;
  eng::PlayerPrefs::SetFloat(GlobalPrefs::MusicVolume, value);
  if (musicSource) musicSource->SetVolume(value);
}

void SoundManager::soundVolumeChange(float value) {
  soundVolume = value;
  eng::PlayerPrefs::SetFloat(GlobalPrefs::SoundVolume, value);
  if (soundSource) soundSource->SetVolume(value);
}

void SoundManager::IncreaseMusicVolume() {
  // At full volume nothing is written. From 0.95 the sum 1.05 is not near a tenth, so the min
  // brings it to 1.
  if (musicVolume < 1.0f) musicVolumeChange(std::min(1.0f, Tenths(musicVolume + 0.1f)));
}

void SoundManager::DecreaseMusicVolume() {
  if (musicVolume > 0.0f) musicVolumeChange(std::max(0.0f, Tenths(musicVolume - 0.1f)));
}

void SoundManager::IncreaseSoundVolume() {
  if (soundVolume < 1.0f) soundVolumeChange(std::min(1.0f, Tenths(soundVolume + 0.1f)));
}

void SoundManager::DecreaseSoundVolume() {
  if (soundVolume > 0.0f) soundVolumeChange(std::max(0.0f, Tenths(soundVolume - 0.1f)));
}
