#pragma once
// The sound manager: one for the whole run, kept across scene loads. It plays each screen's
// music on a looping music source (child 0 of its object) and the short effects on a second
// source (child 1), keeps the two volumes in the preference store ("MusicVolume",
// "SoundVolume"), and offers the siren, horn, alarm and countdown sounds of the driving levels.
//
//   if (auto* sm = SoundManager::instance.get()) sm->soundEffectPlay(sm->button);

#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/component.h"
#include "engine/instance_slot.h"

class SoundManager : public eng::Behaviour {
 public:
  static inline eng::InstanceSlot<SoundManager> instance;

  eng::AudioSource* musicSource = nullptr;
  eng::AudioSource* soundSource = nullptr;
  std::vector<eng::AudioClip> countDownSoundClip;
  eng::AudioClip Splash, MainMenu, LevelSelection, VehicleSelection, GamePlay, GamePlay2;
  eng::AudioClip checkPoint, levelComplete, levelFail, button, inAppSuccess, InAppFail, Horn,
      policeSiren, alarm, CountDownSound;
  float soundVolume = 0.5f;
  float musicVolume = 0.3f;

  // The shipped clips (content/audio/<name>.wav), field by field.
  struct ClipEntry {
    const char* field;
    const char* file;
    float length;  // seconds; scripts/make-clips makes them this long
  };
  static const std::vector<ClipEntry>& ClipTable();
  // Fills the clip fields from the table (done when the manager's object is built).
  void AssignClips();

  void backMusicPlay(const eng::AudioClip& clip);
  void soundEffectPlay(const eng::AudioClip& clip);
  void soundMusicPlay(const eng::AudioClip& clip);
  void PlayPoliceSiren();
  void StopPoliceSiren();
  void trafficHorn();
  void PlayAlarm();
  void parkingCountDown(int index);
  void stopSoundSource();
  void PauseSource();
  void PlaySource();
  void UnMuteSource();
  void musicVolumeChange(float value);
  void soundVolumeChange(float value);
  void IncreaseMusicVolume();
  void DecreaseMusicVolume();
  void IncreaseSoundVolume();
  void DecreaseSoundVolume();

  // Makes the manager's object (children "MusicSource" and "SoundSource", clips assigned) in
  // the scene being built, or else in the active scene. A second one destroys itself.
  static eng::GameObject* Create();

 protected:
  void Awake() override;
  void OnEnable() override;

 private:
  void sourceSettings();
  bool duplicate_ = false;
};
