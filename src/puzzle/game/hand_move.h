#pragma once
// The pointing hand of the hint demonstration: it slides from the hinted block to the hint
// shadow again and again until it is parked far outside the board. Positions are board units.

#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/instance_slot.h"

class PlayingManager;

class HandMove : public eng::Behaviour {
 public:
  static inline eng::InstanceSlot<HandMove> instance;

  glm::vec3 from{0.0f};
  glm::vec3 to{0.0f};
  bool isUpdate = false;
  float smoothSpeed = 1.0f;
  glm::vec3 velocity{0.0f};
  PlayingManager* board = nullptr;  // converts board units to the widget's place

  void ActiveHandMove(glm::vec3 from, glm::vec3 to);
  void DeActiveHandMove();
  glm::vec3 position() const { return position_; }
  void SetPosition(glm::vec3 p);
  static constexpr float kParked = 9999.0f;

 protected:
  void Awake() override;
  void Update() override;

 private:
  glm::vec3 position_{kParked, kParked, 0.0f};
};
