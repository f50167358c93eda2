#include "engine/video.h"

#include <algorithm>
#include <cmath>

#include "engine/time.h"

namespace eng {

void VideoPlayer::Awake() {
  if (playOnAwake) Play();
}

void VideoPlayer::Play() {
  playing_ = true;
  paused_ = false;
}

void VideoPlayer::Pause() {
  if (!playing_) return;
  playing_ = false;
  paused_ = true;
}

void VideoPlayer::Stop() {
  playing_ = false;
  paused_ = false;
  time_ = 0.0;
}

void VideoPlayer::SetTime(double t) {
  time_ = std::clamp(t, 0.0, length);
}

// A video runs on real time, as a phone's player does, whatever the time scale.
void VideoPlayer::Update() {
  if (!playing_) return;
  time_ += Time::unscaledDeltaTime();
  if (time_ >= length) {
    if (isLooping) {
      time_ = length > 0 ? std::fmod(time_, length) : 0.0;
    } else {
      time_ = length;
      playing_ = false;
    }
    loopPointReached.Invoke();
  }
}

}  // namespace eng
