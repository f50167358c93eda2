#pragma once
// A video player with a length and a time. Headless it is a clock; the desktop draws an
// animated title sequence for it.

#include <string>

#include "engine/component.h"
#include "engine/event.h"

namespace eng {

class VideoPlayer : public Component {
 public:
  std::string clipName;  // e.g. "intro"
  double length = 65.0;  // seconds
  bool isLooping = false;
  bool playOnAwake = false;
  Event<> loopPointReached;  // the end of the clip

  void Play();
  void Pause();
  void Stop();
  bool isPlaying() const { return playing_; }
  bool isPaused() const { return paused_; }
  double time() const { return time_; }
  void SetTime(double t);

 protected:
  void Awake() override;
  void Update() override;

 private:
  bool playing_ = false;
  bool paused_ = false;
  double time_ = 0.0;
};

}  // namespace eng
