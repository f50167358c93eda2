#include "puzzle/game/timer.h"

#include <memory>

#include "engine/game_object.h"
#include "engine/routine.h"

namespace {

// The task is held by value in the coroutine frame, so nothing dangles when the caller's
// lambda goes away.
eng::Routine RunLater(float delay, std::function<void()> task) {
  co_await eng::WaitForSeconds(delay);
  if (task) task();
}

}  // namespace

void Timer::Schedule(eng::Component* behaviour, float delay, std::function<void()> task) {
  if (!behaviour || behaviour->destroyed()) return;
  eng::GameObject* go = behaviour->gameObject();
  if (!go || !go->activeInHierarchy()) return;
  behaviour->StartRoutine(RunLater(delay, std::move(task)));
}

void Timer::StopSchedule(eng::Component* behaviour) {
  if (behaviour) behaviour->StopAllRoutines();
}

bool Timer::Tick(float time) {
  currentTime += time;
  if (currentTime > alarmTime) {
    currentTime = 0.0f;
    return true;
  }
  return false;
}
