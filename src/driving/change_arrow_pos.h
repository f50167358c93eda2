#pragma once
// On a level's start object: hands the gameplay controller the point its guidance arrow should
// show (the target of this object's minimap item) when the level starts, and asks it to check
// the chosen car's arrows once the car is in place (1.5 game seconds later). The controller
// subscribes to both; without one nothing happens.

#include <functional>

#include "engine/component.h"
#include "engine/object.h"

namespace driving {

class ChangeArrowPos : public eng::Behaviour {
 public:
  static constexpr float kCheckDelay = 1.5f;
  // Set by the gameplay controller: its `arrowchangepos` and `checkingCurrentCarforarrow()`.
  static inline std::function<void(eng::GameObject*)> setArrowChangePos;
  static inline std::function<void()> checkingCurrentCarforarrow;

 protected:
  void Start() override;
};

}  // namespace driving
