#pragma once
// What the 3D pass draws: shapes in a colour, seen from the active camera under a gradient sky,
// lit by the sun (with its shadows) and by spot lights such as headlights. Headless nothing is
// drawn, but cameras, lights and shapes keep their state so the game's logic does not depend on
// a window.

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
  // The surface: 0 glossy (a sharp highlight), 1 matte (none).
  float roughness = 0.6f;
  // Light of its own added to the lit colour (a lamp); scaled by the sun's lampGlow.
  glm::vec3 emission{0.0f};
  // Markings painted on the top face, in `paintColor`: road lane lines along the longer side, or
  // a parking bay's outline (open at its -Z end, the entry; `paintOpenFront` opens the +Z end).
  enum class Paint { None, Lanes, Bay };
  Paint paint = Paint::None;
  glm::vec4 paintColor{0.95f, 0.95f, 0.9f, 1.0f};
  bool paintOpenFront = false;
};

class Camera : public Component {
 public:
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClip = 0.1f;
  float farClip = 1000.0f;
  int depth = 0;  // the enabled camera with the highest depth renders
  // The sky at the horizon (and what the distance fades into).
  glm::vec4 clearColor{0.45f, 0.62f, 0.82f, 1.0f};
  // The sky overhead; alpha 0: a deeper shade of the horizon colour.
  glm::vec4 skyTop{0.0f};
  bool drawSky = true;  // false: a flat clear colour behind the world
  // The camera that renders now: enabled, active, highest depth.
  static Camera* Main();
};

class Light : public Component {
 public:
  glm::vec3 direction{-0.4f, -1.0f, -0.3f};
  glm::vec3 color{1.0f};
  float ambient = 0.35f;
  glm::vec3 ambientColor{1.0f};  // the tint of the sky light (a night's blue)
  float lampGlow = 1.0f;         // how strongly lamps (emission) shine: more by night
  bool castShadows = true;
};

// A cone of light from its object along the object's forward axis (+Z), e.g. a headlight; it
// shines while its object is active. The renderer takes the few nearest the camera.
class SpotLight : public Component {
 public:
  glm::vec3 color{1.0f, 0.95f, 0.8f};
  float intensity = 1.0f;
  float range = 25.0f;  // metres to where it fades out
  float angle = 30.0f;  // degrees from the axis to the cone's edge
};

}  // namespace eng
