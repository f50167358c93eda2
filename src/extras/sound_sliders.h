#pragma once
// A volume slider of the settings panel: `soundOption` 0 drives the music volume, 1 the effects
// volume. While enabled, the slider on the same object is connected to the matching handler.

#include "engine/component.h"

namespace eng {
class Slider;
}

class SoundSliders : public eng::Behaviour {
 public:
  int soundOption = 0;
  eng::Slider* slider = nullptr;

  void musicVolumeChange(float value);
  void soundVolumeChange(float value);

  // The name of the listener this component adds to the slider.
  static constexpr const char* kListener = "SoundSliders";

 protected:
  void OnEnable() override;
  void OnDisable() override;
};
