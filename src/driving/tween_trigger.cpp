/*
 * Reacts to a collider tagged Player by playing the tween one way and, if asked, changing the
 * car's speed limit and the lights.
 */
#include "driving/tween_trigger.h"

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "platform/vehicle_kit.h"

namespace driving {

void TweenTrigger::OnTriggerEnter(eng::Collider* other) {
  if (!other || !other->gameObject() || other->gameObject()->tag != "Player") return;
  if (forwardTween) {
    tweenAnimation.PlayForward();
    eng::Log::Info("DoForwardTween");
  } else if (backwardTween) {
    tweenAnimation.PlayBackwards();
    eng::Log::Info("DoBackwardTween");
  }
  // The speed and light changes do not depend on a tween: both direction flags may be off.
  if (!changeVehicleSpeed) return;
  if (platform::CarController* car = platform::CarController::Current())
    car->maxSpeed = kPlazaSpeed;
  if (eng::GameObject* g = cityDirectionalLight.get()) g->SetActive(false);
  if (eng::GameObject* g = plazaDirectionalLight.get()) g->SetActive(true);
}

}  // namespace driving
