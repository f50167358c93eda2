#pragma once
// Sound: clips by name, sources on objects, one listener. The backend is null when headless
// (sources still keep their state: playing, time, volume) and SDL2_mixer on the desktop.

#include <memory>
#include <string>

#include "engine/component.h"

namespace eng {

struct AudioClip {
  std::string name;     // e.g. "music_menu"; resolved to content/audio/<name>.wav by backends
  float length = 1.0f;  // seconds
};

class AudioSource;

// What a real mixer implements. All calls come from the main thread.
class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual void Play(AudioSource& s) = 0;
  virtual void Stop(AudioSource& s) = 0;
  virtual void Pause(AudioSource& s) = 0;
  virtual void SetVolume(AudioSource& s, float effectiveVolume) = 0;
  virtual void PlayOneShot(AudioSource& s, const AudioClip& clip, float volume) = 0;
  virtual void Forget(AudioSource& s) = 0;  // the source is going away
};

class Audio {
 public:
  // The desktop installs its mixer; null restores the silent backend.
  static void SetBackend(AudioBackend* backend);
  static AudioBackend& Backend();
  static float masterVolume();
  static void SetMasterVolume(float v);
  // Clips: the name plus a length; the content's audio table gives lengths when it has them.
  static AudioClip Clip(const std::string& name, float length = 1.0f) { return {name, length}; }
  // Counts for tests: how many times a clip was started since the engine started.
  static int PlayCount(const std::string& clipName);
  static void CountPlay(const std::string& clipName);
  static void ResetCounts();
};

class AudioSource : public Component {
 public:
  AudioClip clip;
  float volume = 1.0f;
  float pitch = 1.0f;
  bool loop = false;
  bool mute = false;
  bool playOnAwake = false;

  void Play();
  void Stop();
  void Pause();
  void UnPause();
  void PlayOneShot(const AudioClip& c, float volumeScale = 1.0f);
  bool isPlaying() const;
  float time() const;  // seconds into the clip
  void SetVolume(float v);
  void SetMute(bool m);
  float effectiveVolume() const { return mute ? 0.0f : volume * Audio::masterVolume(); }

  // Backend bookkeeping.
  int backendChannel = -1;

 protected:
  void Awake() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  bool playing_ = false;
  bool paused_ = false;
  double startedAt_ = 0.0;
  double pausedAt_ = 0.0;
};

class AudioListener : public Component {};

}  // namespace eng
