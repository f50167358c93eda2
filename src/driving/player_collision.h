#pragma once
// On every player vehicle: turns its solid contacts into health loss (the HUD's health bar is
// the health, 1 full to 0) and, when the bar is empty, into the revive offer or the level's
// failure a second later. The rules are driving/model/contact_rules.h. Pedestrians carry
// AnimatorControl, which plays their death and takes their own share of the health.

#include "driving/model/contact_rules.h"
#include "engine/component.h"
#include "engine/instance_slot.h"
#include "engine/object.h"

namespace eng {
class Animator;
class GameObject;
class ParticleSystem;
}  // namespace eng
namespace platform {
class CarController;
class FollowCamera;
}  // namespace platform

namespace driving {

class DirectionArrow;

class PlayerCollision : public eng::Behaviour {
 public:
  // The most recently created one.
  static inline eng::InstanceSlot<PlayerCollision> instance;

  // Authored.
  eng::Ref<eng::GameObject> ArrowOld, ArrowNew;  // optional direction arrows of the vehicle
  bool checkSpecificCollision = true;            // not read
  float reduceHealth = kDefaultReduceHealth;     // as authored; the share in force is loss()
  float minSpeedForCollision = kDefaultMinSpeedForCollision;  // km/h; at or below: no cost

  // The knock of a contact that costs health: sparks where it hit (a world-space effect) and a
  // short shake of the camera that follows the vehicle. Either may be unset.
  eng::Ref<eng::ParticleSystem> sparks;
  eng::Ref<platform::FollowCamera> followCamera;
  int sparkCount = 30;
  float shakeStrength = 0.22f;  // metres
  float shakeSeconds = 0.35f;

  // Run time.
  eng::Ref<DirectionArrow> oldDirectionArrow, newDirectionArrow;
  eng::Ref<platform::CarController> vehicleScript;

  // The contact guard: while closed, contacts are ignored.
  bool CanCollid() const;
  // Closes the guard for 4 seconds of game time from now.
  void CanCollids();
  // The health lost per counted contact (the authored loss over the remote hit count).
  float loss() const { return loss_; }
  void SetArrowtransform();

  // The health: the HUD bar's fill when there is a HUD, else the vehicle's own value.
  static float Health();
  static void SetHealth(float health);
  // A revive: the bar is full again and the next empty bar fails (or offers a revive) again.
  void Revived();

 protected:
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const eng::Collision& c) override;

 private:
  void Knock(const eng::Collision& c);
  void ArmFailure(FailureKind kind);
  void RunFailure(FailureKind kind);

  ContactGuard guard_;
  float loss_ = kDefaultReduceHealth;
  float lastSpeed_ = 0.0f;  // km/h before the last physics step (the speed going into a contact)
  bool failurePending_ = false;
};

class AnimatorControl : public eng::Behaviour {
 public:
  eng::Ref<eng::Animator> anim;

  // The pedestrian was run over: its share of the health, then the trigger "dead".
  void HumanDead();
  void SetAnimatorTriggerOn(std::string_view flag);
  void SetAnimatorTriggerOff(std::string_view flag);
  bool dead() const { return dead_; }

 private:
  bool dead_ = false;
};

}  // namespace driving
