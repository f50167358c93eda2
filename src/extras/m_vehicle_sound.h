#pragma once
// The per-vehicle sound switch: isMute(false) silences the vehicle's own audio sources (time-out,
// failure, completion, pause), isMute(true) lets them sound again.
//
// Half a second of real time after it is enabled, `audioSources` is filled with the audio
// sources of the vehicle (this object and its children), so the switch always has the
// vehicle's real sources to work on.

#include <vector>

#include "engine/audio.h"
#include "engine/component.h"
#include "engine/object.h"

class mVehicleSound : public eng::Behaviour {
 public:
  std::vector<eng::Ref<eng::AudioSource>> audioSources;

  void isMute(bool on);

 protected:
  void OnEnable() override;

 private:
  eng::Routine CollectSources();
};
