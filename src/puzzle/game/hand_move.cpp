/*
 * Moves a hand widget from one board position to another in a loop. ActiveHandMove sets the two
 * ends and starts it, Update eases it along each frame, and DeActiveHandMove parks it and stops
 * the updates.
 */
#include "puzzle/game/hand_move.h"

#include "engine/game_object.h"
#include "engine/time.h"
#include "engine/ui.h"
#include "puzzle/game/block_obj.h"
#include "puzzle/game/playing_manager.h"

void HandMove::Awake() {
  instance.Register(this);
  SetPosition(position_);
}

void HandMove::SetPosition(glm::vec3 p) {
  position_ = p;
  auto* rt = gameObject()->GetComponent<eng::RectTransform>();
  if (!rt) return;
  // The fingertip points at the middle of the block's first cell.
  float cell = 100.0f;
  // The container is six cells wide: at 600 units a cell is 100, and board position (2, 3) puts
  // the hand at (250, 350).
  if (board && board->blockContainer)
    if (auto* c = board->blockContainer->GetComponent<eng::RectTransform>())
      cell = c->RectSize().x / 6.0f;
  rt->anchoredPosition = {(p.x + 0.5f) * cell, (p.y + 0.5f) * cell};
}

void HandMove::ActiveHandMove(glm::vec3 start, glm::vec3 end) {
  from = start;
  to = end;
  velocity = glm::vec3(0.0f);
  SetPosition(start);
  isUpdate = true;
}

void HandMove::DeActiveHandMove() {
  SetPosition({kParked, kParked, 0.0f});
  isUpdate = false;
}

void HandMove::Update() {
  if (!isUpdate) return;
  SetPosition(puzzle::SmoothDamp(position_, to, velocity, smoothSpeed, eng::Time::deltaTime()));
  // Smoothing only creeps up on its target, so half a cell away counts as arrived. Velocity is
  // cleared so the next pass starts from rest.
  if (glm::distance(position_, to) <= 0.5f) {
    velocity = glm::vec3(0.0f);
    SetPosition(from);
  }
}
