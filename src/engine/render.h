#pragma once
// What the 3D pass draws: shapes in a colour, seen from the active camera. Headless nothing is
// drawn, but cameras and shapes keep their state so the game's logic does not depend on a window.

#include <glm/glm.hpp>

#include <string>

#include "engine/component.h"

namespace eng {

class Shape : public Component {
 public:
  enum class Kind { Box, Cylinder, Plane, Ring, Wheel };
  Kind kind = Kind::Box;
  glm::vec3 size{1.0f};  // box extents; cylinder/ring/wheel: x diameter, y height
  glm::vec4 color{0.8f, 0.8f, 0.8f, 1.0f};
  bool visible = true;
  bool emissive = false;  // drawn unlit (markers, rings)
};

class Camera : public Component {
 public:
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClip = 0.1f;
  float farClip = 1000.0f;
  int depth = 0;  // the enabled camera with the highest depth renders
  glm::vec4 clearColor{0.45f, 0.62f, 0.82f, 1.0f};
  // The camera that renders now: enabled, active, highest depth.
  static Camera* Main();
};

class Light : public Component {
 public:
  glm::vec3 direction{-0.4f, -1.0f, -0.3f};
  glm::vec3 color{1.0f};
  float ambient = 0.35f;
};

}  // namespace eng
