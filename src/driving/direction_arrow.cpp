#include "driving/direction_arrow.h"

#include <glm/glm.hpp>

#include "engine/game_object.h"

namespace driving {

void DirectionArrow::ArrowVisibility(bool on) {
  if (eng::GameObject* g = meshBody.get()) g->SetActive(on);
}

void DirectionArrow::LateUpdate() {
  eng::GameObject* t = targetPoint.get();
  if (!t) return;
  glm::vec3 from = transform().position();
  glm::vec3 to = t->transform.position();
  // Level with the arrow: it points across the ground, not down into it.
  to.y = from.y;
  if (glm::length(to - from) < 1e-3f) return;
  transform().LookAt(to);
}

}  // namespace driving
