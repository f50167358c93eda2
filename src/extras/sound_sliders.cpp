/*
 * Binds a slider to one of two volumes. OnEnable loads the stored volume into the slider and adds
 * a named listener that passes changes on to SoundManager; OnDisable takes that listener off by
 * its name.
 */
#include "extras/sound_sliders.h"

#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/ui.h"
#include "services/sound_manager.h"
#include "state/global_prefs.h"

namespace {

// The event only offers "remove all": keep every other listener.
void RemoveListener(eng::Event<float>& e, const std::string& name) {
  std::vector<eng::Event<float>::Listener> keep;
  for (const auto& l : e.listeners())
    if (l.name != name) keep.push_back(l);
  // The copies in keep must be made before this call empties the event; they go back in the same
  // order.
  e.RemoveAll();
  for (auto& l : keep) e.Add(l.fn, l.name);
}

}  // namespace

void SoundSliders::OnEnable() {
  slider = GetComponent<eng::Slider>();
  if (!slider) return;
  if (soundOption == 1) {
    // Set before the listener is added, so loading the value does not call this component's own
    // handler.
    slider->SetValue(eng::PlayerPrefs::GetFloat(GlobalPrefs::SoundVolume));
    slider->onValueChanged.Add([this](float v) { soundVolumeChange(v); }, kListener);
  } else if (soundOption == 0) {
    slider->SetValue(eng::PlayerPrefs::GetFloat(GlobalPrefs::MusicVolume));
    slider->onValueChanged.Add([this](float v) { musicVolumeChange(v); }, kListener);
  }
}

void SoundSliders::OnDisable() {
  if (slider) RemoveListener(slider->onValueChanged, kListener);
}

void SoundSliders::musicVolumeChange(float value) {
  eng::Log::Info("Volum = {}", value);
  if (SoundManager::instance) SoundManager::instance->musicVolumeChange(value);
}

void SoundSliders::soundVolumeChange(float value) {
  if (SoundManager::instance) SoundManager::instance->soundVolumeChange(value);
}
