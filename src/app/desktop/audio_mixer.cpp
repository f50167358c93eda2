/*
 * Ties the engine's audio sources to mixer channels. The link is kept on both sides, in the
 * source's backendChannel and in channelOwner_, and a source may touch a channel only while the
 * two agree, because the mixer reuses a finished channel for the next sound. Open hands out an
 * object only once the device is open, so the destructor can close it without asking.
 */
#include "app/desktop/audio_mixer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/log.h"

namespace desktop {
namespace {
// Scales 0..1 to the mixer's 0..MIX_MAX_VOLUME (128), so 0.5 gives 64; anything outside is clamped
// first.
int ToMix(float v) {
  return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}
}  // namespace

std::unique_ptr<MixerAudio> MixerAudio::Open(std::string clipDir) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    eng::Log::Warn("[Audio] no audio device ({}): playing silently", SDL_GetError());
    return nullptr;
  }
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    eng::Log::Warn("[Audio] no audio device ({}): playing silently", Mix_GetError());
    // Undoes the SDL_InitSubSystem above: no object exists yet whose destructor would do it.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  Mix_AllocateChannels(32);
  return std::unique_ptr<MixerAudio>(new MixerAudio(std::move(clipDir)));
}

MixerAudio::~MixerAudio() {
  // Channels stop before their chunks are freed, and chunks are freed while the mixer is still
  // open.
  Mix_HaltChannel(-1);
  for (auto& [name, c] : chunks_)
    if (c) Mix_FreeChunk(c);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::string MixerAudio::ClipPath(const std::string& name) const {
  // Clip names come from game code and content: keep them to plain names inside the clip dir.
  if (name.empty() || name.size() > 64 || name == "." || name == "..") return {};
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' ||
          c == ' '))
      return {};
  // A single dot inside a name is fine ("door.open"), two in a row are not.
  if (name.find("..") != std::string::npos) return {};
  return clipDir_ + "/" + name + ".wav";
}

Mix_Chunk* MixerAudio::Chunk(const std::string& name) {
  auto it = chunks_.find(name);
  if (it != chunks_.end()) return it->second;
  std::string path = ClipPath(name);
  Mix_Chunk* c = path.empty() ? nullptr : Mix_LoadWAV(path.c_str());
  if (!c)
    eng::Log::Warn("[Audio] clip '{}' not found ({}): it stays silent", name,
                   path.empty() ? "not a plain clip name" : path);
  // A null is stored too, so a missing clip is looked for and logged once.
  chunks_[name] = c;
  return c;
}

bool MixerAudio::Owns(const eng::AudioSource& s) const {
  if (s.backendChannel < 0) return false;
  auto it = channelOwner_.find(s.backendChannel);
  return it != channelOwner_.end() && it->second == &s;
}

void MixerAudio::Play(eng::AudioSource& s) {
  // A paused source resumes where it was.
  // (Mix_Paused answers 0 for a channel paused in the mixer's first millisecond: keep our own.)
  if (Owns(s) && paused_.count(s.backendChannel)) {
    paused_.erase(s.backendChannel);
    Mix_Volume(s.backendChannel, ToMix(s.effectiveVolume()));
    Mix_Resume(s.backendChannel);
    return;
  }
  // Leaves backendChannel at -1, which is how the source stays if the clip is missing or no
  // channel is free.
  Stop(s);
  Mix_Chunk* c = Chunk(s.clip.name);
  if (!c) return;
  int ch = Mix_PlayChannel(-1, c, s.loop ? -1 : 0);
  if (ch < 0) return;
  ++started_;
  Mix_Volume(ch, ToMix(s.effectiveVolume()));
  // Replaces the entry of a source whose sound has ended here; Owns then turns false for that one.
  channelOwner_[ch] = &s;
  paused_.erase(ch);
  s.backendChannel = ch;
}

void MixerAudio::Stop(eng::AudioSource& s) {
  if (Owns(s)) {
    Mix_HaltChannel(s.backendChannel);
    channelOwner_.erase(s.backendChannel);
    paused_.erase(s.backendChannel);
  }
  s.backendChannel = -1;
}

void MixerAudio::Pause(eng::AudioSource& s) {
  if (!Owns(s)) return;
  Mix_Pause(s.backendChannel);
  paused_.insert(s.backendChannel);
}

void MixerAudio::SetVolume(eng::AudioSource& s, float v) {
  if (Owns(s)) Mix_Volume(s.backendChannel, ToMix(v));
}

void MixerAudio::PlayOneShot(eng::AudioSource&, const eng::AudioClip& clip, float volume) {
  Mix_Chunk* c = Chunk(clip.name);
  if (!c) return;
  int ch = Mix_PlayChannel(-1, c, 0);
  if (ch < 0) return;
  ++started_;
  Mix_Volume(ch, ToMix(volume));
  // A one-shot on a channel a source had: that source no longer owns it.
  channelOwner_.erase(ch);
  paused_.erase(ch);
}

void MixerAudio::Forget(eng::AudioSource& s) {
  // channelOwner_ holds raw pointers, so the entry must go before the source does.
  Stop(s);
}

}  // namespace desktop
