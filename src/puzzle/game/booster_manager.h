#pragma once
// The helps beside the board: the hint stock (kept under "Hint", refilled by a rewarded ad when
// empty) and the handlers of the hint, undo and replay buttons.

#include <cstdint>

#include "engine/instance_slot.h"
#include "puzzle/game/screen_fit.h"

namespace eng {
class Text;
}

class BoosterManager : public MonoHandler {
 public:
  static inline eng::InstanceSlot<BoosterManager> instance;

  eng::Text* hintText = nullptr;
  bool testMode = false;  // the first-run stock is 300 instead of 2
  int32_t hintNumber = 0;

  void AddHint(int number);
  void AddHint() { AddHint(2); }  // a watched ad's reward
  void UpdateTextHint();
  void OnEventHint();
  void NoReward();
  void OnEventUndo();
  void OnEventReplay();

 protected:
  void Awake() override;
};
