#pragma once
// The minimap: a top-down view of the shapes around a target (the player's vehicle), drawn by
// the front end in a corner of the screen, or in the minimap object's own rect when it sits on
// a canvas. The game only points it at a target and shows or hides its object; markers with a
// MinimapItem stand out on it in their own colour.

#include <glm/glm.hpp>

#include <vector>

#include "engine/component.h"
#include "engine/object.h"

namespace eng {
class GameObject;
class Shape;
}  // namespace eng

namespace platform {

// Puts an object on the minimap as a marker (a check point, a bay, the goal) instead of as a
// plain shape. `target` is the object it stands for when that is another one.
class MinimapItem : public eng::Behaviour {
 public:
  glm::vec4 color{1.0f, 0.85f, 0.2f, 1.0f};
  float radius = 3.0f;  // metres, drawn as a dot of at least a few pixels
  eng::Ref<eng::GameObject> target;
};

class Minimap : public eng::Behaviour {
 public:
  eng::Ref<eng::GameObject> target;  // the map is centred on it; none: the map is not drawn
  float range = 60.0f;               // metres from the centre to the map's edge
  bool rotateWithTarget = true;      // the target's heading points up
  float sizeFraction = 0.30f;        // of the screen height, when not on a canvas
  glm::vec4 background{0.10f, 0.13f, 0.18f, 0.85f};

  // One thing to draw, in map units: -1..1 across the map, +y up on the map (ahead).
  struct Blip {
    enum class Kind { Rect, Disc, Target };
    Kind kind = Kind::Rect;
    glm::vec2 center{0.0f};
    glm::vec2 halfSize{0.0f};  // map units; Disc uses x as radius
    float angle = 0.0f;        // radians, counter-clockwise on the map
    glm::vec4 color{1.0f};
    float height = 0.0f;  // world height of the top, for draw order (lower first)
  };
  // What the map shows now: shapes and markers near the target, lowest first, the target last.
  std::vector<Blip> Blips() const;

  // The active, enabled minimap of the loaded scenes that has a target, or null.
  static Minimap* Active();
};

}  // namespace platform
