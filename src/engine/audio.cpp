/*
 * Keeps the play state of each source on the unscaled clock and passes the sound itself to one
 * shared backend, a silent one until another is set. The position and the end of a clip are worked
 * out from its start time rather than asked of the backend, so they come out the same with no
 * sound device and run on at time scale 0.
 */
#include "engine/audio.h"

#include <map>

#include "engine/fresh_run.h"
#include "engine/time.h"

namespace eng {
namespace {

class NullAudio : public AudioBackend {
 public:
  void Play(AudioSource&) override {}
  void Stop(AudioSource&) override {}
  void Pause(AudioSource&) override {}
  void SetVolume(AudioSource&, float) override {}
  void PlayOneShot(AudioSource&, const AudioClip&, float) override {}
  void Forget(AudioSource&) override {}
};

NullAudio g_null;
AudioBackend* g_backend = &g_null;
float g_master = 1.0f;
std::map<std::string, int>& Counts() {
  static std::map<std::string, int> c;
  return c;
}
// A new engine run starts at full volume with no counts; the backend in use stays.
FreshRun reset_([] {
  g_master = 1.0f;
  Counts().clear();
});

}  // namespace

void Audio::SetBackend(AudioBackend* b) {
  g_backend = b ? b : &g_null;
}
AudioBackend& Audio::Backend() {
  return *g_backend;
}
float Audio::masterVolume() {
  return g_master;
}
void Audio::SetMasterVolume(float v) {
  g_master = v < 0 ? 0 : (v > 1 ? 1 : v);
}
int Audio::PlayCount(const std::string& n) {
  auto it = Counts().find(n);
  return it == Counts().end() ? 0 : it->second;
}
void Audio::CountPlay(const std::string& n) {
  ++Counts()[n];
}
void Audio::ResetCounts() {
  Counts().clear();
}

void AudioSource::Awake() {
  if (playOnAwake) Play();
}

void AudioSource::Play() {
  if (clip.name.empty()) return;
  playing_ = true;
  paused_ = false;
  startedAt_ = Time::unscaledTimeAsDouble();
  Audio::CountPlay(clip.name);
  Audio::Backend().Play(*this);
}

void AudioSource::Stop() {
  if (!playing_ && !paused_) return;
  playing_ = false;
  paused_ = false;
  Audio::Backend().Stop(*this);
}

void AudioSource::Pause() {
  if (!playing_) return;
  playing_ = false;
  paused_ = true;
  pausedAt_ = Time::unscaledTimeAsDouble();
  Audio::Backend().Pause(*this);
}

void AudioSource::UnPause() {
  if (!paused_) return;
  // Moves the start on by the length of the pause: started at 10, paused at 12 and resumed at 20
  // gives a start of 18, so time() still reads 2.
  startedAt_ += Time::unscaledTimeAsDouble() - pausedAt_;
  paused_ = false;
  playing_ = true;
  Audio::Backend().Play(*this);
}

void AudioSource::PlayOneShot(const AudioClip& c, float volumeScale) {
  if (c.name.empty()) return;
  Audio::CountPlay(c.name);
  // A muted shot is still counted and sent, at volume 0.
  Audio::Backend().PlayOneShot(*this, c,
                               mute ? 0.0f : volume * volumeScale * Audio::masterVolume());
}

// playing_ stays set when a clip runs out, so the end of one that does not loop is found here by
// the clock.
bool AudioSource::isPlaying() const {
  if (!playing_) return false;
  if (loop) return true;
  return Time::unscaledTimeAsDouble() - startedAt_ < clip.length;
}

float AudioSource::time() const {
  if (!playing_ && !paused_) return 0.0f;
  double t = (paused_ ? pausedAt_ : Time::unscaledTimeAsDouble()) - startedAt_;
  if (loop && clip.length > 0) t = std::fmod(t, clip.length);
  return static_cast<float>(t);
}

void AudioSource::SetVolume(float v) {
  volume = v;
  Audio::Backend().SetVolume(*this, effectiveVolume());
}

void AudioSource::SetMute(bool m) {
  mute = m;
  Audio::Backend().SetVolume(*this, effectiveVolume());
}

void AudioSource::OnDisable() {
  Stop();
}
void AudioSource::OnDestroy() {
  Audio::Backend().Forget(*this);
}

}  // namespace eng
