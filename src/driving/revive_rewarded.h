#pragma once
// The revive offer (HUD panel 10): shown when the level clock runs out (the game frozen at time
// scale 0, the vehicle silenced) or when the health bar empties with the remote ShowRevivePanel
// at 1, in a driving level or a boss level. A rewarded video plays on with full health and the
// level's whole timer; declining, or no video and its notice's ok, fails the level once.
// "bossMode" chooses the boss manager or the gameplay controller. The buttons: `ShowRewarded`
// (revive), `Cancel` (decline), `okbtn` on NoRewardedPanel.

#include "engine/component.h"
#include "engine/instance_slot.h"
#include "engine/object.h"

namespace eng {
class GameObject;
}

namespace driving {

class ReviveRewarded : public eng::Behaviour {
 public:
  static inline eng::InstanceSlot<ReviveRewarded> Instance;

  eng::Ref<eng::GameObject> NoRewardedPanel;  // "no video available"
  eng::Ref<eng::GameObject> RewardedPanel;    // the offer (HUD panel 10)

  void ShowRewarded();
  void HealthReward();
  void RegainHealth();
  void NoHealthReward();
  void okbtn();
  void Cancel();
  void LevelFail();

 protected:
  void Awake() override;
  void OnEnable() override;

 private:
  // One answer per showing: a second tap (or a video that pays after the decline) does nothing.
  bool answered_ = false;
};

}  // namespace driving
