#pragma once
// Loads scene `sceneNo` on top of the current one when enabled.

#include "engine/component.h"

namespace driving {

class AdditiveSceneLoader : public eng::Behaviour {
 public:
  int sceneNo = 0;

 protected:
  void OnEnable() override;
};

}  // namespace driving
