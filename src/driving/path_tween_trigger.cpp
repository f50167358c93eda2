/*
 * Plays the tween forward when a collider whose object is tagged Player enters the trigger.
 */
#include "driving/path_tween_trigger.h"

#include "engine/game_object.h"
#include "engine/physics.h"

namespace driving {

void PathTweenTrigger::OnTriggerEnter(eng::Collider* other) {
  if (other && other->gameObject() && other->gameObject()->tag == "Player")
    dowteenPath.PlayForward();
}

}  // namespace driving
