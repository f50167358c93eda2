#pragma once
// A task's check point chain: CheckPointManager on the task's checkPointContainer, one
// CheckPoints per child (a trigger volume). The children are taken strictly in child order, one
// shown at a time (the next one is the container's only active child), and the task's bay opens
// after the last one. The order is driving/model/contact_rules.h's CheckPointRun.

#include "driving/model/contact_rules.h"
#include "engine/component.h"
#include "engine/object.h"

namespace driving {

class DirectionArrow;

class CheckPointManager : public eng::Behaviour {
 public:
  static constexpr float kFirstPointDelay = 0.2f;  // real seconds after the run starts

  eng::Ref<DirectionArrow> currentArrowObject;  // not read

  int totalCheckPoints() const { return run_.totalCheckPoints; }
  int currentCheckPoint() const { return run_.currentCheckPoint; }
  // Shows the next check point, or, once every one is taken, the current bay with its Parking
  // enabled. Sends the event of the points taken so far.
  void setCurrentCheckPoint();
  // The child at `index` was entered by the vehicle: taken when it is the next one.
  bool TakeCheckPoint(int index);
  // The point to drive through next, or null when every one is taken.
  eng::GameObject* nextPoint() const;

 protected:
  void OnEnable() override;

 private:
  CheckPointRun run_;
};

class CheckPoints : public eng::Behaviour {
 protected:
  void OnTriggerEnter(eng::Collider* other) override;
};

}  // namespace driving
