#pragma once
// The driver of one crane-slider machine: while its task is current, the HUD slider sets its
// speed, each frame it drives the machine's animator float "multiplier" with it, and the frame
// its moving part comes within reach of the target it ends the task (the next task check runs
// at once) and stops the animator.

#include "driving/model/task_flow.h"
#include "engine/animator.h"
#include "engine/component.h"
#include "engine/object.h"

namespace eng {
class GameObject;
}

namespace driving {

class VendingMachine : public eng::Behaviour {
 public:
  eng::Ref<eng::GameObject> distObject;  // the target point
  eng::Ref<eng::GameObject> segment;     // the moving part, from the current task
  eng::Ref<eng::Animator> animator;
  float speed = 0;  // written by the HUD crane slider (minus its value)
  bool isReach = false;

  // The slider's value as the machine's speed.
  void SetSliderValue(float value);

 protected:
  void OnEnable() override;
  void Update() override;

 private:
  void TakeSegment();
  CraneDriver driver_;
};

}  // namespace driving
