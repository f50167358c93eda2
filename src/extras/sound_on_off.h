#pragma once
// The settings panel's sound and music on/off buttons. "Sound" and "Music" hold 1 (on) or 0
// (off); the button of the current state is the one that cannot be pressed.

#include "engine/component.h"

namespace eng {
class Button;
class Image;
}  // namespace eng

class SoundOnOff : public eng::Behaviour {
 public:
  SoundOnOff();

  eng::Button* SoundOn_btn = nullptr;
  eng::Button* SoundOff_btn = nullptr;
  eng::Button* MusicOn_btn = nullptr;
  eng::Button* MusicOff_btn = nullptr;
  eng::Image* Green = nullptr;  // authored; not driven
  eng::Image* Black = nullptr;

  void SoundOn();
  void SoundOff();
  void MusicOn();
  void MusicOff();

 protected:
  void OnEnable() override;
};
