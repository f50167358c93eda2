#pragma once
// Plain value types of the driving content files (metres, degrees, colours in 0..1).

namespace driving {

struct Vec3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct Color {
  float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
};

}  // namespace driving
