/*
 * Turns the slider's value into the machine's movement: each frame the crane driver takes the
 * speed and the distance left, and gives back either a multiplier for the animator or the news
 * that the segment has arrived. On arrival the machine switches itself off, moves the task count
 * on and has the controller check the tasks.
 */
#include "driving/vending_machine.h"

#include <glm/glm.hpp>

#include "driving/game_manager.h"
#include "engine/game_object.h"

namespace driving {

void VendingMachine::SetSliderValue(float value) {
  driver_.SetSliderValue(value);
  speed = driver_.speed;
}

void VendingMachine::OnEnable() {
  driver_.Enable();
  isReach = false;
  if (eng::Animator* a = animator.get()) a->SetEnabled(true);
  TakeSegment();
}

void VendingMachine::TakeSegment() {
  GameManager* gm = GameManager::Instance.get();
  if (!gm) return;
  if (GMTaskObjects* t = gm->currentTaskRecord(); t && t->segment.get()) segment = t->segment;
}

void VendingMachine::Update() {
  if (isReach) return;
  eng::GameObject* seg = segment.get();
  eng::GameObject* target = distObject.get();
  if (!seg || !target) return;
  driver_.speed = speed;
  const float d = glm::distance(seg->transform.position(), target->transform.position());
  CraneDriver::Frame f = driver_.Step(d);
  eng::Animator* a = animator.get();
  if (f.reached) {
    isReach = true;
    speed = 0;
    if (a) {
      a->SetFloat("multiplier", 0.0f);
      a->SetEnabled(false);
    }
    // Disabled before the task check, so a check that enables this machine again for the next task
    // is not undone here.
    SetEnabled(false);
    if (GameManager* gm = GameManager::Instance.get()) {
      gm->currentTask += 1;
      gm->levelTaskCheck();
    }
    return;
  }
  if (a) a->SetFloat("multiplier", f.multiplier);
  TakeSegment();
}

}  // namespace driving
