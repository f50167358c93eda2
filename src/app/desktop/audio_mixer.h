#pragma once
// Sound on the desktop: eng::AudioBackend on SDL2_mixer. Clips are content/audio/<name>.wav,
// loaded on first use and kept; a missing clip is reported once and stays silent.

#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/audio.h"

struct Mix_Chunk;

namespace desktop {

class MixerAudio : public eng::AudioBackend {
 public:
  // Opens the audio device. Returns null (after one log line) when there is none: the caller
  // then keeps the engine's silent backend.
  static std::unique_ptr<MixerAudio> Open(std::string clipDir);
  ~MixerAudio() override;

  void Play(eng::AudioSource& s) override;
  void Stop(eng::AudioSource& s) override;
  void Pause(eng::AudioSource& s) override;
  void SetVolume(eng::AudioSource& s, float effectiveVolume) override;
  void PlayOneShot(eng::AudioSource& s, const eng::AudioClip& clip, float volume) override;
  void Forget(eng::AudioSource& s) override;

  // Clips started on the device (tests).
  int started() const { return started_; }
  // The file a clip name stands for, or empty when the name is not a plain clip name.
  std::string ClipPath(const std::string& name) const;

 private:
  explicit MixerAudio(std::string clipDir) : clipDir_(std::move(clipDir)) {}
  Mix_Chunk* Chunk(const std::string& name);
  bool Owns(const eng::AudioSource& s) const;

  std::string clipDir_;
  std::map<std::string, Mix_Chunk*> chunks_;  // null: missing, reported
  std::map<int, const eng::AudioSource*> channelOwner_;
  std::set<int> paused_;
  int started_ = 0;
};

}  // namespace desktop
