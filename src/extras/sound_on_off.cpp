/*
 * Switches sound and music between off and a fixed volume of 0.5. Each handler passes the volume
 * to SoundManager, flips which button of the pair can be pressed, and stores 1 or 0 in
 * PlayerPrefs. OnEnable reads those values back to set the buttons, without touching the volumes.
 */
#include "extras/sound_on_off.h"

#include "engine/prefs.h"
#include "engine/ui.h"
#include "services/sound_manager.h"

namespace {

// With isOn true the on button is locked and the off button can be pressed; a null button is
// skipped.
void SetPair(eng::Button* onBtn, eng::Button* offBtn, bool isOn) {
  if (onBtn) onBtn->interactable = !isOn;
  if (offBtn) offBtn->interactable = isOn;
}

}  // namespace

SoundOnOff::SoundOnOff() {
  Op("SoundOn", [this] { SoundOn(); });
  Op("SoundOff", [this] { SoundOff(); });
  Op("MusicOn", [this] { MusicOn(); });
  Op("MusicOff", [this] { MusicOff(); });
}

void SoundOnOff::OnEnable() {
  SetPair(SoundOn_btn, SoundOff_btn, eng::PlayerPrefs::GetInt("Sound") != 0);
  SetPair(MusicOn_btn, MusicOff_btn, eng::PlayerPrefs::GetInt("Music") != 0);
}

void SoundOnOff::SoundOn() {
  if (SoundManager::instance) SoundManager::instance->soundVolumeChange(0.5f);
  SetPair(SoundOn_btn, SoundOff_btn, true);
  eng::PlayerPrefs::SetInt("Sound", 1);
}

void SoundOnOff::SoundOff() {
  if (SoundManager::instance) SoundManager::instance->soundVolumeChange(0.0f);
  SetPair(SoundOn_btn, SoundOff_btn, false);
  eng::PlayerPrefs::SetInt("Sound", 0);
}

void SoundOnOff::MusicOn() {
  if (SoundManager::instance) SoundManager::instance->musicVolumeChange(0.5f);
  SetPair(MusicOn_btn, MusicOff_btn, true);
  eng::PlayerPrefs::SetInt("Music", 1);
}

void SoundOnOff::MusicOff() {
  if (SoundManager::instance) SoundManager::instance->musicVolumeChange(0.0f);
  SetPair(MusicOn_btn, MusicOff_btn, false);
  eng::PlayerPrefs::SetInt("Music", 0);
}
