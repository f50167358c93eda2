#pragma once
// A trigger that starts a path tween when the player's car drives in.

#include "engine/component.h"
#include "engine/tween.h"

namespace driving {

class PathTweenTrigger : public eng::Behaviour {
 public:
  eng::Tween dowteenPath;

 protected:
  void OnTriggerEnter(eng::Collider* other) override;
};

}  // namespace driving
